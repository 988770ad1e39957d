/*
 * Checks the data behind the pie and day charts without drawing anything. The chart tests write a
 * log with LogBuilder, load it through readerOf() and hand the reader with a period of whole days,
 * both ends included, to buildPieData or buildDayChartData; the results are compared mainly as
 * text, slices by their labels and day series by pointsOf(). The other tests check percent texts,
 * axis units, colours and the rules for picked dates on their own. Qt Test runs a _data function
 * before the test of the same name and repeats the test for each row it adds.
 */
#include "LogBuilder.h"
#include "evaluation/ChartData.h"
#include "log/LogReader.h"

#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// 09.12.2025, a Tuesday.
constexpr qint64 kDay = 46000;

// The format behind the expected labels: a decimal comma and, for money, the given number of
// decimals. The percentages keep their own rounding whatever is passed here.
EvaluationFormat german(int decimals = 2)
{
    EvaluationFormat f;
    f.point = QStringLiteral(",");
    f.decimals = decimals;
    return f;
}

// The separator has to match the comma that LogBuilder writes into starts, durations and costs.
LogReader readerOf(const QByteArray& bytes)
{
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(bytes);
    return reader;
}

QStringList labelsOf(const PieData& pie)
{
    QStringList out;
    for (const PieSlice& s : pie.slices)
        out << s.label;
    return out;
}

// A series' points as text: "-" for a null point.
QString pointsOf(const DaySeries& s)
{
    QStringList out;
    // Fifteen significant digits keep byte counts readable as whole numbers: 8589934592 prints as
    // such, where the default of six digits would give 8.58993e+09.
    for (const std::optional<double>& p : s.points)
        out << (p ? QString::number(*p, 'g', 15) : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestChartData : public QObject
{
    Q_OBJECT

private slots:
    void pieSlices_data();
    void pieSlices();
    void sliceColorsFollowTheTable();
    void namesBeyondThirtyJoinAsOthers();
    void percentText_data();
    void percentText();
    void emptyPeriod();
    void dayChartStacksUsersPerDay();
    void dayChartUserWithOnlyZeroCosts();
    void dayChartDrawsTwentyUsers();
    void dayChartOfThirtyOneDays();
    void dayChartMeasures_data();
    void dayChartMeasures();
    void volumeAxisUnit_data();
    void volumeAxisUnit();
    void seriesColors();
    void pickerRules_data();
    void pickerRules();
    void periodText();
};

void TestChartData::pieSlices_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("measure");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QStringList>("labels");

    // The enums pass through the table as int and are cast back in pieSlices(), so the columns
    // need no types beyond those Qt already knows.
    const int user = int(PieKey::User), connection = int(PieKey::Connection);
    const int duration = int(PieMeasure::Duration), cost = int(PieMeasure::Cost);
    const int volume = int(PieMeasure::Volume);

    // Nutzer 1 has 30 + 15 of 60 minutes and 1.5 + 0.25 of 2.25 in costs. His records lie on two
    // days, so the rows using this log also show that a name is added up across days.
    const QByteArray users = LogBuilder()
                                 .add(kDay + 0.5, 30 * kMinute, 1.5, QStringLiteral("Nutzer 1"))
                                 .add(kDay + 0.6, 15 * kMinute, 0.5, QStringLiteral("Nutzer 2"))
                                 .add(kDay + 1.5, 15 * kMinute, 0.25, QStringLiteral("Nutzer 1"))
                                 .bytes();
    QTest::newRow("durations: three quarters and one")
        << users << user << duration << 2
        << QStringList{"Nutzer 1 | 00:45:00 | 75 %", "Nutzer 2 | 00:15:00 | 25 %"};
    // 1.75 of 2.25 is 77.78 %.
    QTest::newRow("costs in the money pattern, no unit")
        << users << user << cost << 2
        << QStringList{"Nutzer 1 | 1,75 | 77,8 %", "Nutzer 2 | 0,50 | 22,2 %"};
    QTest::newRow("money pattern with three decimals")
        << users << user << cost << 3
        << QStringList{"Nutzer 1 | 1,750 | 77,8 %", "Nutzer 2 | 0,500 | 22,2 %"};
    // Without decimals 1.75 becomes 2 and 0.50 becomes 1, a half rounding up. The percentages
    // still come from the exact costs, 1.75 of 2.25, and not from 2 of 3.
    QTest::newRow("money pattern without decimals")
        << users << user << cost << 0
        << QStringList{"Nutzer 1 | 2 | 77,8 %", "Nutzer 2 | 1 | 22,2 %"};

    // Bytes received and sent together; a record without a volume adds
    // nothing, and a name with none has a slice of 0.
    tallix::test::LogEntry counted{kDay + 0.5, 30 * kMinute, 1.5, QStringLiteral("Nutzer 1")};
    // Nutzer 1 gets 2.4 MB here and 0.6 MB from his second record, together 3 of the 4 MB in the
    // log.
    counted.received = 2000000;
    counted.sent = 400000;
    tallix::test::LogEntry more{kDay + 1.5, 30 * kMinute, 1.5, QStringLiteral("Nutzer 1")};
    more.received = 500000;
    more.sent = 100000;
    tallix::test::LogEntry other{kDay + 0.7, 30 * kMinute, 1.5, QStringLiteral("Nutzer 3")};
    other.received = 1000000;
    other.sent = 0;
    QTest::newRow("volumes in decimal units")
        << LogBuilder()
               .add(counted)
               .add(kDay + 0.6, 15 * kMinute, 0.5, QStringLiteral("Nutzer 2"))
               .add(more)
               .add(other)
               .bytes()
        << user << volume << 2
        << QStringList{"Nutzer 1 | 3 MB | 75 %", "Nutzer 2 | 0 B | 0 %", "Nutzer 3 | 1 MB | 25 %"};

    QTest::newRow("names differing in case are two")
        << LogBuilder()
               .add(kDay + 0.5, 10 * kMinute, 1, QStringLiteral("nutzer 1"))
               .add(kDay + 0.6, 30 * kMinute, 1, QStringLiteral("Nutzer 1"))
               .bytes()
        << user << duration << 2
        << QStringList{"nutzer 1 | 00:10:00 | 25 %", "Nutzer 1 | 00:30:00 | 75 %"};

    // Days ascending, within a day by record number: the file's order of
    // sections does not count.
    QByteArray later = LogBuilder().add(kDay + 2.5, kMinute, 1, QStringLiteral("C")).bytes();
    // B is added before A though it starts later in the day, so B is record 0 and comes first: the
    // start time within a day plays no part. C is met on both days and keeps its first place with
    // 2 of 4 minutes.
    QByteArray earlier = LogBuilder()
                             .add(kDay + 0.9, kMinute, 1, QStringLiteral("B"))
                             .add(kDay + 0.1, kMinute, 1, QStringLiteral("A"))
                             .add(kDay + 0.2, kMinute, 1, QStringLiteral("C"))
                             .bytes();
    QTest::newRow("first appearance orders the names")
        << later + earlier << user << duration << 2
        << QStringList{"B | 00:01:00 | 25 %", "A | 00:01:00 | 25 %", "C | 00:02:00 | 50 %"};

    // The record without a user and the one whose user is literally called Unbekannt fall
    // together: 20 + 20 minutes in one slice.
    QTest::newRow("a missing user is Unbekannt")
        << LogBuilder()
               .add(kDay + 0.5, 20 * kMinute, 1, std::nullopt)
               .add(kDay + 0.6, 20 * kMinute, 1, QStringLiteral("Unbekannt"))
               .bytes()
        << user << duration << 2 << QStringList{"Unbekannt | 00:40:00 | 100 %"};

    QTest::newRow("no connection and the entry Unbekannt share a slice")
        << LogBuilder()
               .add(kDay + 0.4, 10 * kMinute, 1, QStringLiteral("A"), QStringLiteral("Eintrag 1"))
               .add(kDay + 0.5, 20 * kMinute, 1, QStringLiteral("A"), std::nullopt)
               .add(kDay + 0.6, 10 * kMinute, 1, QStringLiteral("A"), QStringLiteral("Unbekannt"))
               .bytes()
        << connection << duration << 2
        << QStringList{"Eintrag 1 | 00:10:00 | 25 %", "Unbekannt | 00:30:00 | 75 %"};

    // The last day counts in full: 3.99 still belongs to day kDay + 3, where the period ends,
    // while 4.01 is the next day. With both 60-minute records left out, 10 + 10 minutes are the
    // whole.
    QTest::newRow("records outside the period do not count")
        << LogBuilder()
               .add(kDay - 1 + 0.5, 60 * kMinute, 1, QStringLiteral("Vorher"))
               .add(kDay + 0.5, 10 * kMinute, 1, QStringLiteral("Drin"))
               .add(kDay + 3.99, 10 * kMinute, 1, QStringLiteral("Drin"))
               .add(kDay + 4.01, 60 * kMinute, 1, QStringLiteral("Danach"))
               .bytes()
        << user << duration << 2 << QStringList{"Drin | 00:20:00 | 100 %"};

    // Hours do not wrap at 24: 1.5 days are shown as 36:00:00, and they are 75 % of the 2 days in
    // the log.
    QTest::newRow("durations over a day keep their hours")
        << LogBuilder()
               .add(kDay + 0.1, 1.5, 1, QStringLiteral("A"))
               .add(kDay + 1.1, 0.5, 1, QStringLiteral("B"))
               .bytes()
        << user << duration << 2 << QStringList{"A | 36:00:00 | 75 %", "B | 12:00:00 | 25 %"};
}

void TestChartData::pieSlices()
{
    QFETCH(QByteArray, log);
    QFETCH(int, key);
    QFETCH(int, measure);
    QFETCH(int, decimals);
    QFETCH(QStringList, labels);
    const LogReader reader = readerOf(log);
    LogProgress progress;
    const PieData pie = buildPieData(reader, kDay, kDay + 3, PieKey(key), PieMeasure(measure),
                                     german(decimals), &progress);
    QCOMPARE(labelsOf(pie), labels);
    // The maximum is last minus first, 3 for the four days kDay to kDay + 3, and the position ends
    // one past it, at 4. The rows expect this whatever their log holds.
    QCOMPARE(progress.maximum.load(), 3);
    QCOMPARE(progress.position.load(), 4);
}

void TestChartData::sliceColorsFollowTheTable()
{
    const QList<Rgb> ten{0xFF0000, 0x0000FF, 0x008000, 0x000080, 0x800080,
                         0x008080, 0x808000, 0x000000, 0xFFFF00, 0x808080};
    // The table of 30 colours is the same ten three times over, so slices 0, 10 and 20 look alike.
    for (size_t j = 0; j < 30; ++j)
        QCOMPARE(sliceColors()[j], ten[qsizetype(j % 10)]);

    LogBuilder log;
    // Twelve names run past the first ten colours, so slices 10 and 11 take those of slices 0 and
    // 1 again. The starts go up to 0.12, which keeps the records on one day.
    for (int i = 0; i < 12; ++i)
        log.add(kDay + 0.01 * (i + 1), kMinute, 1, QStringLiteral("U%1").arg(i));
    const PieData pie =
        buildPieData(readerOf(log.bytes()), kDay, kDay, PieKey::User, PieMeasure::Cost, german());
    QCOMPARE(pie.slices.size(), size_t(12));
    for (size_t j = 0; j < pie.slices.size(); ++j)
        QCOMPARE(pie.slices[j].color, sliceColors()[j]);
}

void TestChartData::namesBeyondThirtyJoinAsOthers()
{
    // 35 names, the n-th with n minutes; the last five also come back.
    LogBuilder log;
    // At most 35 * 0.001 is added to the day, so these records share one section and the n-th name
    // is also the n-th to appear.
    for (int n = 1; n <= 35; ++n)
        log.add(kDay + n * 0.001, n * kMinute, n, QStringLiteral("Name %1").arg(n));
    // On the second day the names past the thirtieth have to find their way into the joined slice
    // again and must neither open slices of their own nor get lost.
    for (int n = 31; n <= 35; ++n)
        log.add(kDay + 1 + n * 0.001, kMinute, 0, QStringLiteral("Name %1").arg(n));
    const LogReader reader = readerOf(log.bytes());

    const PieData pie =
        buildPieData(reader, kDay, kDay + 1, PieKey::User, PieMeasure::Duration, german());
    // Thirty slices with their own names, in order of appearance, and the joined one behind them.
    QCOMPARE(pie.slices.size(), size_t(31));
    for (int n = 1; n <= 30; ++n) {
        QCOMPARE(pie.slices[size_t(n - 1)].name, QStringLiteral("Name %1").arg(n));
        QCOMPARE(pie.slices[size_t(n - 1)].value, n * kMinute);
    }
    const PieSlice& others = pie.slices.back();
    QCOMPARE(others.name, QStringLiteral("Sonstige"));
    QCOMPARE(others.color, kOtherSliceColor);
    // 31 + … + 35 minutes and five more; of 630 + 5 in all.
    QCOMPARE(qRound(others.value / kMinute), 31 + 32 + 33 + 34 + 35 + 5);
    // The 165 + 5 = 170 minutes are 2:50 hours, and 170 of 635 is 26.77 %, shown with one decimal.
    QCOMPARE(others.label, QStringLiteral("Sonstige | 02:50:00 | 26,8 %"));

    // Thirty names exactly: no such slice.
    const PieData thirty = buildPieData(readerOf(LogBuilder().bytes()), kDay, kDay, PieKey::User,
                                        PieMeasure::Duration, german());
    // A log with nothing but its header line gives no slices at all, not even an empty joined one.
    QVERIFY(thirty.slices.empty());
    LogBuilder exact;
    for (int n = 1; n <= 30; ++n)
        exact.add(kDay + n * 0.001, kMinute, 1, QStringLiteral("Name %1").arg(n));
    const PieData full = buildPieData(readerOf(exact.bytes()), kDay, kDay, PieKey::User,
                                      PieMeasure::Duration, german());
    QCOMPARE(full.slices.size(), size_t(30));
    QCOMPARE(full.slices.back().name, QStringLiteral("Name 30"));

    ChartNames names;
    for (int n = 0; n < 30; ++n)
        QCOMPARE(names.add(QStringLiteral("N%1").arg(n), 1), n);
    // add() returns the index of the name, or -1 when thirty others are already taken. X comes
    // twice but counts as one further name, while both its values go in: 2 + 3 + 4 = 9. A name
    // among the thirty is still found when the list is full, so N29 gives 29 at the end.
    QCOMPARE(names.add(QStringLiteral("X"), 2), -1);
    QCOMPARE(names.add(QStringLiteral("Y"), 3), -1);
    QCOMPARE(names.add(QStringLiteral("X"), 4), -1);
    QCOMPARE(names.otherNames(), 2);
    QCOMPARE(names.othersValue(), 9.0);
    QCOMPARE(names.add(QStringLiteral("N29"), 1), 29);
}

void TestChartData::percentText_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 0.75 << QStringLiteral("75 %");
    QTest::newRow("a third") << 1.0 / 3 << QStringLiteral("33,3 %");
    QTest::newRow("all") << 1.0 << QStringLiteral("100 %");
    // 99.996 % becomes 100,0 at one decimal, and a decimal of zero is dropped, so the text is the
    // same as for the whole.
    QTest::newRow("rounded up to all") << 0.99996 << QStringLiteral("100 %");
    QTest::newRow("nothing") << 0.0 << QStringLiteral("0 %");
    // 0.04 % rounds to 0,0 and reads like nothing, although the slice has a value.
    QTest::newRow("below a twentieth of a percent") << 0.0004 << QStringLiteral("0 %");
    QTest::newRow("under one percent") << 0.006 << QStringLiteral("0,6 %");
    QTest::newRow("decimal zero dropped") << 0.12 << QStringLiteral("12 %");
}

void TestChartData::percentText()
{
    QFETCH(double, fraction);
    QFETCH(QString, text);
    // Inside the class the plain name means the test function itself, so the function under test
    // needs its namespace. volumeAxisUnit() does the same.
    QCOMPARE(tallix::percentText(fraction, QStringLiteral(",")), text);
}

void TestChartData::emptyPeriod()
{
    // Records before and after, none inside.
    const LogReader reader =
        readerOf(LogBuilder().add(kDay - 0.5, kMinute, 1).add(kDay + 3.5, kMinute, 1).bytes());
    for (PieKey key : {PieKey::User, PieKey::Connection}) {
        for (PieMeasure measure : {PieMeasure::Duration, PieMeasure::Cost})
            QVERIFY(buildPieData(reader, kDay, kDay + 2, key, measure, german()).slices.empty());
    }

    // The labels come from the period and not from the records, so all three days are there
    // although no record falls on them. The points stay null rather than 0, and a series without
    // anything to draw has neither title nor legend entry.
    const DayChartData day = buildDayChartData(reader, kDay, kDay + 2);
    QCOMPARE(day.labels, (std::vector<QString>{"09.12.2025", "10.12.2025", "11.12.2025"}));
    for (const DaySeries& s : day.series) {
        QCOMPARE(pointsOf(s), QStringLiteral("- - -"));
        QVERIFY(!s.inLegend);
        QVERIFY(s.title.isEmpty());
    }
}

void TestChartData::dayChartStacksUsersPerDay()
{
    const LogReader reader = readerOf(LogBuilder()
                                          .add(kDay + 0.2, kMinute, 1.0, QStringLiteral("Anna"))
                                          .add(kDay + 0.3, kMinute, 0.5, QStringLiteral("Bernd"))
                                          .add(kDay + 0.4, kMinute, 0.25, QStringLiteral("Anna"))
                                          .add(kDay + 1.3, kMinute, 2.0, QStringLiteral("Bernd"))
                                          .add(kDay + 3.3, kMinute, 3.0, std::nullopt)
                                          .bytes());
    LogProgress progress;
    const DayChartData day = buildDayChartData(reader, kDay, kDay + 3, DayMeasure::Cost, &progress);
    QCOMPARE(day.labels.size(), size_t(4));
    QCOMPARE(day.labels.back(), QStringLiteral("12.12.2025"));
    QCOMPARE(day.series[0].title, QStringLiteral("Anna"));
    // Anna's two records on the first day join to 1.0 + 0.25. Nobody has a record on the third
    // day, which still keeps its place as a null point, so that points and labels match by index.
    QCOMPARE(pointsOf(day.series[0]), QStringLiteral("1.25 - - -"));
    QCOMPARE(day.series[1].title, QStringLiteral("Bernd"));
    QCOMPARE(pointsOf(day.series[1]), QStringLiteral("0.5 2 - -"));
    // A record without a user takes a series of its own under the name Unbekannt, as it takes a
    // slice in the pie.
    QCOMPARE(day.series[2].title, QStringLiteral("Unbekannt"));
    QCOMPARE(pointsOf(day.series[2]), QStringLiteral("- - - 3"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(day.series[size_t(i)].inLegend);
    // The array of series keeps its full size however few users there are; the spare ones hold a
    // null point for each day and stay out of the legend.
    for (size_t i = 3; i < day.series.size(); ++i) {
        QVERIFY(!day.series[i].inLegend);
        QCOMPARE(pointsOf(day.series[i]), QStringLiteral("- - - -"));
    }
    QCOMPARE(progress.maximum.load(), 3);
    QCOMPARE(progress.position.load(), 4);
}

void TestChartData::dayChartUserWithOnlyZeroCosts()
{
    const LogReader reader = readerOf(LogBuilder()
                                          .add(kDay + 0.2, kMinute, 0, QStringLiteral("Frei"))
                                          .add(kDay + 0.3, kMinute, 1.5, QStringLiteral("Anna"))
                                          .add(kDay + 1.2, kMinute, 0, QStringLiteral("Frei"))
                                          .bytes());
    const DayChartData day = buildDayChartData(reader, kDay, kDay + 1);
    // "Frei" came first: series 0 is its, with nothing to show.
    QVERIFY(!day.series[0].inLegend);
    QVERIFY(day.series[0].title.isEmpty());
    QCOMPARE(pointsOf(day.series[0]), QStringLiteral("- -"));
    // Anna stays in series 1: the place goes by first appearance, even if the user before her has
    // nothing to draw. Closing the gap would move later users to other series.
    QVERIFY(day.series[1].inLegend);
    QCOMPARE(day.series[1].title, QStringLiteral("Anna"));
    QCOMPARE(pointsOf(day.series[1]), QStringLiteral("1.5 -"));
}

void TestChartData::dayChartDrawsTwentyUsers()
{
    LogBuilder log;
    for (int n = 1; n <= 23; ++n)
        log.add(kDay + n * 0.01, kMinute, n, QStringLiteral("U%1").arg(n));
    // User n costs n, so title and value together show that series i holds user i + 1. The 23
    // users are more than there are series, and the first to appear get them.
    const DayChartData day = buildDayChartData(readerOf(log.bytes()), kDay, kDay);
    for (int i = 0; i < DayChartData::kSeriesCount; ++i) {
        QCOMPARE(day.series[size_t(i)].title, QStringLiteral("U%1").arg(i + 1));
        QCOMPARE(pointsOf(day.series[size_t(i)]), QString::number(i + 1));
    }
}

void TestChartData::dayChartOfThirtyOneDays()
{
    const LogReader reader =
        readerOf(LogBuilder().add(kDay + 0.5, kMinute, 1).add(kDay + 31.5, kMinute, 2).bytes());
    // Begin and end 31 days apart make 32 days, since both ends count. The two records lie on the
    // first and the last day and so check both ends of the points.
    const DayChartData day = buildDayChartData(reader, kDay, kDay + 31);
    QCOMPARE(day.labels.size(), size_t(32));
    QCOMPARE(day.series[0].points.size(), size_t(32));
    QCOMPARE(*day.series[0].points.front(), 1.0);
    QCOMPARE(*day.series[0].points.back(), 2.0);
    QCOMPARE(day.labels.back(), QStringLiteral("09.01.2026"));
}

namespace {

// Passing no value leaves the volume key out of the record, which is not the same log as a key
// that says 0.
tallix::test::LogEntry withVolume(double start, double cost, const QString& user,
                                  std::optional<quint64> received, std::optional<quint64> sent)
{
    tallix::test::LogEntry e{start, kMinute, cost, user};
    e.received = received;
    e.sent = sent;
    return e;
}

} // namespace

// The same records stacked by cost or by volume. Each expected series is
// "title: points"; the series after them are empty.
void TestChartData::dayChartMeasures_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("measure");
    QTest::addColumn<QStringList>("series");

    const int cost = int(DayMeasure::Cost), volume = int(DayMeasure::Volume);
    // Anna twice on the first day, Bernd on the second; Carl's record on the
    // second day has no volume keys; Dora's says 0 bytes.
    const QByteArray mixed =
        LogBuilder()
            .add(withVolume(kDay + 0.2, 1.0, QStringLiteral("Anna"), 2000000, 400000))
            .add(withVolume(kDay + 0.3, 0.5, QStringLiteral("Anna"), 100000, 0))
            .add(withVolume(kDay + 1.1, 0.25, QStringLiteral("Carl"), std::nullopt, std::nullopt))
            .add(withVolume(kDay + 1.2, 2.0, QStringLiteral("Bernd"), 1000000, 1000))
            .add(withVolume(kDay + 2.2, 0.0, QStringLiteral("Dora"), 0, 0))
            .bytes();
    // Carl stands before Bernd in the section of the second day and so takes series 1. Dora costs
    // 0.0: she takes series 3, which shows as an empty title with null points.
    QTest::newRow("costs of records with volumes")
        << mixed << cost
        << QStringList{"Anna: 1.5 - -", "Carl: - 0.25 -", "Bernd: - 2 -", ": - - -"};
    // Received and sent together; Carl and Dora take their series but have
    // nothing to draw and stay out of the legend.
    QTest::newRow("bytes received and sent")
        << mixed << volume
        << QStringList{"Anna: 2500000 - -", ": - - -", "Bernd: - 1001000 -", ": - - -"};
    // The record on the third day leaves a null point and not 0, and the second one on the first
    // day leaves 5000 + 7 as it is.
    QTest::newRow("a record without volume adds nothing to its day")
        << LogBuilder()
               .add(withVolume(kDay + 0.2, 1.0, QStringLiteral("Anna"), 5000, 7))
               .add(withVolume(kDay + 0.4, 1.0, QStringLiteral("Anna"), std::nullopt, std::nullopt))
               .add(withVolume(kDay + 2.4, 1.0, QStringLiteral("Anna"), std::nullopt, std::nullopt))
               .bytes()
        << volume << QStringList{"Anna: 5007 - -"};
    // Counters beyond 2^32 bytes add up without loss.
    QTest::newRow("volumes beyond four gigabytes")
        << LogBuilder()
               .add(withVolume(kDay + 0.2, 1.0, QStringLiteral("Anna"), 5000000000, 1))
               .add(withVolume(kDay + 2.2, 1.0, QStringLiteral("Anna"), 4294967296, 4294967296))
               .bytes()
        << volume << QStringList{"Anna: 5000000001 - 8589934592"};
    // With an empty list the test demands that the series are empty from 0 on, although the
    // records have a user and costs.
    QTest::newRow("a log without volumes")
        << LogBuilder().add(kDay + 0.5, kMinute, 1.0).add(kDay + 1.5, kMinute, 2.0).bytes()
        << volume << QStringList{};
}

void TestChartData::dayChartMeasures()
{
    QFETCH(QByteArray, log);
    QFETCH(int, measure);
    QFETCH(QStringList, series);
    const DayChartData day = buildDayChartData(readerOf(log), kDay, kDay + 2, DayMeasure(measure));
    QCOMPARE(day.labels.size(), size_t(3));
    QStringList got;
    // Compares as many series as the row lists. A series must have a title exactly when it is in
    // the legend, which also covers those listed with an empty title.
    for (size_t i = 0; i < size_t(series.size()); ++i) {
        got << day.series[i].title + QStringLiteral(": ") + pointsOf(day.series[i]);
        QCOMPARE(day.series[i].inLegend, !day.series[i].title.isEmpty());
    }
    QCOMPARE(got, series);
    // The series a row does not list must be empty, otherwise a user too many would go unnoticed.
    for (size_t i = size_t(series.size()); i < day.series.size(); ++i) {
        QVERIFY(!day.series[i].inLegend);
        QCOMPARE(pointsOf(day.series[i]), QStringLiteral("- - -"));
    }
}

void TestChartData::volumeAxisUnit_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("bytes");
    // A top of 0 still gives a unit of 1 byte, so values can be divided by it on an empty axis
    // too.
    QTest::newRow("nothing") << 0.0 << "B" << 1.0;
    QTest::newRow("below a kilobyte") << 999.0 << "B" << 1.0;
    QTest::newRow("a kilobyte") << 1000.0 << "kB" << 1e3;
    // The plain value decides, not the rounded one: 999999 stays with kB although it is almost
    // 1000 of them. At exactly 1000 or 1e9 the larger unit takes over.
    QTest::newRow("just below a megabyte") << 999999.0 << "kB" << 1e3;
    QTest::newRow("megabytes") << 2.5e6 << "MB" << 1e6;
    QTest::newRow("gigabytes") << 1e9 << "GB" << 1e9;
    QTest::newRow("terabytes") << 5e12 << "TB" << 1e12;
    QTest::newRow("beyond: still terabytes") << 5e15 << "TB" << 1e12;
}

void TestChartData::volumeAxisUnit()
{
    QFETCH(double, top);
    QFETCH(QString, name);
    QFETCH(double, bytes);
    const VolumeUnit unit = tallix::volumeAxisUnit(top);
    QCOMPARE(unit.name, name);
    QCOMPARE(unit.bytes, bytes);
}

void TestChartData::seriesColors()
{
    // The place in the list is the number of the series, so the order counts. Some colours come
    // back among the later series, such as 0xFF0000 at 0 and 15, and that is part of the
    // expectation.
    const std::array<Rgb, 20> expected{0xFF0000, 0x0000FF, 0x008000, 0x000080, 0x800080,
                                       0x008080, 0x808000, 0x000000, 0x800000, 0x808080,
                                       0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808000, 0x000000,
                                       0xFF0000, 0x000080, 0x008000, 0x00FF00, 0x008080};
    QVERIFY(daySeriesColors() == expected);
}

void TestChartData::pickerRules_data()
{
    // The date just picked stays and the other one may move; a moved date takes over the time of
    // day of the picked one. A maxDays of 0 means no limit.
    QTest::addColumn<bool>("beginPicked");
    QTest::addColumn<int>("maxDays");
    QTest::addColumn<double>("begin");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("newBegin");
    QTest::addColumn<double>("newEnd");

    const double d = kDay;
    QTest::newRow("begin after end: end a day after")
        << true << 0 << d + 5.25 << d + 2.5 << d + 5.25 << d + 6.25;
    // Whole days decide about the order: 2.75 and 2.5 share day 2, so a begin later than the end
    // is left alone here.
    QTest::newRow("begin later the same day: nothing moves")
        << true << 0 << d + 2.75 << d + 2.5 << d + 2.75 << d + 2.5;
    QTest::newRow("end before begin: begin a day before")
        << false << 0 << d + 5.25 << d + 2.5 << d + 1.5 << d + 2.5;
    QTest::newRow("end earlier the same day: nothing moves")
        << false << 0 << d + 2.75 << d + 2.5 << d + 2.75 << d + 2.5;
    QTest::newRow("long periods are fine without a limit")
        << true << 0 << d << d + 400.5 << d << d + 400.5;
    // Too long a period is cut to the limit and not refused: the end comes back from day 40 to day
    // 31 and takes the begin's time, midnight.
    QTest::newRow("day begin 40 days before the end") << true << 31 << d << d + 40.5 << d << d + 31;
    // From day 0 to day 31 is exactly the limit and still allowed, so the end keeps its own time
    // as well.
    QTest::newRow("day begin 31 days before the end stays")
        << true << 31 << d + 0.5 << d + 31.25 << d + 0.5 << d + 31.25;
    // The end was picked, so the begin gives way: 40.5 - 31 = 9.5, and its former time of day,
    // 0.25, is gone.
    QTest::newRow("day end 40 days after the begin")
        << false << 31 << d + 0.25 << d + 40.5 << d + 9.5 << d + 40.5;
    // With a limit too, an end before the begin goes just one day past it, 5.5 + 1 = 6.5: the 31
    // days are a maximum and not a distance to restore.
    QTest::newRow("day begin after the end")
        << true << 31 << d + 5.5 << d + 2.5 << d + 5.5 << d + 6.5;
}

void TestChartData::pickerRules()
{
    QFETCH(bool, beginPicked);
    QFETCH(int, maxDays);
    QFETCH(double, begin);
    QFETCH(double, end);
    QFETCH(double, newBegin);
    QFETCH(double, newEnd);
    const ChartPeriod p = beginPicked ? afterBeginPicked({begin, end}, maxDays)
                                      : afterEndPicked({begin, end}, maxDays);
    QCOMPARE(p.begin, newBegin);
    QCOMPARE(p.end, newEnd);
}

void TestChartData::periodText()
{
    // The text gives last minus first and not the number of days drawn: 28 for a chart of 29 days,
    // and 0 for a single day.
    QCOMPARE(chartPeriod(kDay, kDay + 28), QStringLiteral("(Zeitraum: 28 Tage)"));
    QCOMPARE(chartPeriod(kDay, kDay), QStringLiteral("(Zeitraum: 0 Tage)"));
}

QTEST_GUILESS_MAIN(TestChartData)
#include "tst_chartdata.moc"
