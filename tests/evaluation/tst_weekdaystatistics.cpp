/*
 * Checks how logged connections are summed by weekday and shown as a grid of texts. The tests that
 * sum build a small log in memory, read it through readerOf(), total it with buildWeekdayTotals()
 * over a period of days, and compare either the totals or the lines statisticGrid() makes of them.
 * The two are ordered differently: totals begin with Sunday at row 0, while the grid has a heading
 * line and then begins with Monday. No state is shared between the tests.
 */
#include "LogBuilder.h"
#include "evaluation/WeekdayStatistics.h"
#include "log/LogReader.h"

#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// 08.12.2025 is a Monday; 12.12. Friday, 13.12. Saturday, 14.12. Sunday.
constexpr qint64 kMonday = 45999;
constexpr qint64 kFriday = kMonday + 4;
constexpr qint64 kSaturday = kMonday + 5;
constexpr qint64 kSunday = kMonday + 6;

EvaluationFormat german()
{
    // Only the decimal point is set, so that amounts read like "0,40 Euro"; the other settings
    // keep their defaults.
    EvaluationFormat f;
    f.point = QStringLiteral(",");
    return f;
}

LogReader readerOf(const QByteArray& bytes)
{
    // This comma is for the numbers inside the log bytes. The one in german() is for the texts of
    // the grid, and neither affects the other.
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(bytes);
    return reader;
}

// The screen line of a row name.
QStringList line(const StatisticGrid& grid, const QString& name)
{
    // Lines are looked up by name, so these checks do not depend on the order of the grid;
    // layoutAndEmptyPeriod() checks that separately.
    for (const StatisticLine& l : grid) {
        if (l[StatName] == name)
            return QStringList(l.begin(), l.end());
    }
    // An unknown name gives an empty list, which equals none of the expected lines, so the
    // comparison in the test fails instead of reading past the grid.
    return {};
}

QStringList zeros(const QString& name, const QString& unit = QStringLiteral("Euro"))
{
    // A zero amount is expected as a plain "0" without decimals, unlike "0,40". The averages are
    // zero too, although there is no connection to divide by.
    return {name, "0", "00:00:00", "00:00:00", "0 " + unit, "0 " + unit};
}

// The order is that of the grid below its heading: name i belongs to grid line i + 1.
const QStringList kNames{"Montag:",  "Dienstag:", "Mittwoch:",  "Donnerstag:", "Freitag:",
                         "Samstag:", "Sonntag:",  "Mo. - Fr.:", "Sa. + So.:",  "Gesamt:"};

} // namespace

class TestWeekdayStatistics : public QObject
{
    Q_OBJECT

private slots:
    void weekdayRows_data();
    void weekdayRows();
    void layoutAndEmptyPeriod();
    void nightConnectionCountsForItsStartDay();
    void sundayExample();
    void hoursAreNotWrapped();
    void everyRecordIsAConnection();
    void periodBounds();
};

void TestWeekdayStatistics::weekdayRows_data()
{
    // QtTest runs this function before weekdayRows(), which fetches the columns by these names.
    // The types must match exactly, hence the qint64 around the plain numbers below.
    QTest::addColumn<qint64>("day");
    QTest::addColumn<int>("row");
    // 14.03.2002 was a Thursday; day 0, 30.12.1899, a Saturday.
    QTest::newRow("Thursday 2002") << qint64(37329) << 4;
    // Day 0 falls in row 6, so the rows follow (day + 6) % 7: day 1 gives 0, and day 37329, with
    // remainder 5, gives 4.
    QTest::newRow("Saturday, day zero") << qint64(0) << 6;
    QTest::newRow("Sunday after day zero") << qint64(1) << 0;
    QTest::newRow("Monday") << kMonday << 1;
    QTest::newRow("Friday") << kFriday << 5;
    QTest::newRow("Saturday") << kSaturday << 6;
    QTest::newRow("Sunday") << kSunday << 0;
}

void TestWeekdayStatistics::weekdayRows()
{
    QFETCH(qint64, day);
    QFETCH(int, row);
    QCOMPARE(weekdayRow(day), row);
}

void TestWeekdayStatistics::layoutAndEmptyPeriod()
{
    // The only record starts at noon on the Sunday before the period. The log is thus not empty,
    // yet nothing of it may be counted.
    const LogReader reader = readerOf(LogBuilder().add(kMonday - 0.5, 0.1, 1).bytes());
    LogProgress progress;
    const WeekdayTotals totals = buildWeekdayTotals(reader, kMonday, kSunday, &progress);
    // The maximum is the last day minus the first, 6 for these seven days, while the position ends
    // one beyond it.
    QCOMPARE(progress.maximum.load(), 6);
    QCOMPARE(progress.position.load(), 7);
    for (const WeekdayRow& row : totals)
        QCOMPARE(row.count, 0);

    const StatisticGrid grid = statisticGrid(totals, german(), QStringLiteral("DM"));
    QCOMPARE(QStringList(grid[0].begin(), grid[0].end()),
             (QStringList{"", "Verbin- dungen", "Zeit gesamt", "Zeit / Verbindung", "Kosten gesamt",
                          "Kosten / Verbindung"}));
    for (int r = 1; r <= 10; ++r)
        QCOMPARE(QStringList(grid[size_t(r)].begin(), grid[size_t(r)].end()),
                 zeros(kNames[r - 1], QStringLiteral("DM")));
}

void TestWeekdayStatistics::nightConnectionCountsForItsStartDay()
{
    // Friday 23:40 to Saturday 00:20.
    const double start = kFriday + (23 * 60 + 40) * kMinute;
    // Half of the 40 minutes lie on Saturday, but time and cost are expected undivided on Friday,
    // and so under the workdays and not the weekend.
    const LogReader reader = readerOf(LogBuilder().add(start, 40 * kMinute, 0.4).bytes());
    const WeekdayTotals totals = buildWeekdayTotals(reader, kMonday, kSunday);
    const StatisticGrid grid = statisticGrid(totals, german(), QStringLiteral("Euro"));
    const QStringList one{"1", "00:40:00", "00:40:00", "0,40 Euro", "0,40 Euro"};
    QCOMPARE(line(grid, "Freitag:"), QStringList{"Freitag:"} + one);
    QCOMPARE(line(grid, "Mo. - Fr.:"), QStringList{"Mo. - Fr.:"} + one);
    QCOMPARE(line(grid, "Gesamt:"), QStringList{"Gesamt:"} + one);
    QCOMPARE(line(grid, "Samstag:"), zeros("Samstag:"));
    QCOMPARE(line(grid, "Sa. + So.:"), zeros("Sa. + So.:"));
}

void TestWeekdayStatistics::sundayExample()
{
    const LogReader reader = readerOf(LogBuilder()
                                          .add(kSunday + 0.4, 60 * kMinute, 2.0)
                                          .add(kSunday + 0.7, 30 * kMinute, 1.0)
                                          .bytes());
    const WeekdayTotals totals = buildWeekdayTotals(reader, kMonday, kSunday);
    // Both the single day and the weekend row get the two records: 60 + 30 minutes make 01:30:00,
    // halved to 00:45:00, and 3,00 Euro halves to 1,50.
    QCOMPARE(totals[RowSunday].count, 2);
    const StatisticGrid grid = statisticGrid(totals, german(), QStringLiteral("Euro"));
    const QStringList values{"2", "01:30:00", "00:45:00", "3,00 Euro", "1,50 Euro"};
    QCOMPARE(line(grid, "Sonntag:"), QStringList{"Sonntag:"} + values);
    QCOMPARE(line(grid, "Sa. + So.:"), QStringList{"Sa. + So.:"} + values);
    QCOMPARE(line(grid, "Gesamt:"), QStringList{"Gesamt:"} + values);
    QCOMPARE(line(grid, "Mo. - Fr.:"), zeros("Mo. - Fr.:"));
    QCOMPARE(line(grid, "Samstag:"), zeros("Samstag:"));
}

void TestWeekdayStatistics::hoursAreNotWrapped()
{
    // 20:00:00 and 07:15:00 on a Tuesday.
    const LogReader reader = readerOf(
        LogBuilder().add(kMonday + 1.01, 20.0 / 24, 10).add(kMonday + 1.9, 7.25 / 24, 3).bytes());
    const StatisticGrid grid =
        statisticGrid(buildWeekdayTotals(reader, kMonday, kSunday), german(), "Euro");
    // 20 hours and 7:15 add up to 27:15:00, which must not turn into 03:15:00 with a day carried.
    // Half of it is 13:37:30.
    QCOMPARE(line(grid, "Dienstag:"),
             (QStringList{"Dienstag:", "2", "27:15:00", "13:37:30", "13,00 Euro", "6,50 Euro"}));
}

void TestWeekdayStatistics::everyRecordIsAConnection()
{
    // One connection logged as two records (a user change), on two days.
    const LogReader reader = readerOf(LogBuilder()
                                          .add(kSaturday + 0.98, 0.01, 1, QStringLiteral("A"))
                                          .add(kSunday + 0.01, 0.02, 2, QStringLiteral("B"))
                                          .add(kMonday + 7.5, 0.02, 4, QStringLiteral("B"))
                                          .bytes());
    // Eight days, so the period holds two Mondays. The record on the second one goes to the same
    // row 1 as the first Monday would.
    const WeekdayTotals totals = buildWeekdayTotals(reader, kMonday, kMonday + 7);
    QCOMPARE(totals[RowSaturday].count, 1);
    QCOMPARE(totals[RowSunday].count, 1);
    QCOMPARE(totals[1].count, 1);
    // The weekend row adds both records of the one connection: count 1 + 1 and cost 1 + 2 = 3.
    QCOMPARE(totals[RowWeekend].count, 2);
    QCOMPARE(totals[RowWeekend].cost, 3.0);
    QCOMPARE(totals[RowWorkdays].count, 1);
    QCOMPARE(totals[RowAll].count, 3);
    QCOMPARE(totals[RowAll].cost, 7.0);
    // QCOMPARE allows doubles a small relative difference, so the rounding in 0.01 + 0.02 + 0.02
    // does no harm.
    QCOMPARE(totals[RowAll].duration, 0.05);
}

void TestWeekdayStatistics::periodBounds()
{
    // One record lies just outside and one just inside each end of the period. The costs are
    // powers of two, so a sum tells which records went into it.
    const LogReader reader = readerOf(LogBuilder()
                                          .add(kMonday - 0.01, 0.01, 1)
                                          .add(kMonday + 0.01, 0.01, 2)
                                          .add(kFriday + 0.99, 0.01, 4)
                                          .add(kSaturday + 0.01, 0.01, 8)
                                          .bytes());
    const WeekdayTotals totals = buildWeekdayTotals(reader, kMonday, kFriday);
    QCOMPARE(totals[RowAll].count, 2);
    // 6 is 2 + 4: the early Monday and the late Friday record. The last day therefore belongs to
    // the period up to its midnight.
    QCOMPARE(totals[RowAll].cost, 6.0);
}

// The tests need no windows, so a main without the GUI will do. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWeekdayStatistics)
#include "tst_weekdaystatistics.moc"
