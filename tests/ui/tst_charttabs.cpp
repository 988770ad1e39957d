/*
 * Tests the charts and statistics of the log window by driving real widgets against a small log
 * file written for each test. Rig builds the window on a temporary directory and a fixed current
 * time, while Script stands in for message boxes and the print dialog, so that nothing waits for a
 * user. A test selects a tab, changes a picker or radio button, which makes the window rebuild
 * that chart, and then reads back labels, slices, bar values and recorded messages. Expected
 * values follow from the four records of chartLog() and the start times in fixtureSettings(), so a
 * change to either shifts numbers throughout the tests.
 */
#include "common/DayNumber.h"
#include "engine/Settings.h"
#include "evaluation/LogBuilder.h"
#include "log/LogFormat.h"
#include "support/TestFiles.h"
#include "ui/Contrast.h"
#include "ui/MessageBoxes.h"
#include "ui/showlog/ChartTabs.h"
#include "ui/showlog/PrintDialogs.h"
#include "ui/showlog/TFShowLog.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

using namespace tallix;
using namespace tallix::test;

namespace {

// Sunday 14.12.2025, 09:36.
constexpr double kNow = 46005.4;
// Day numbers count whole days, and the fraction is the time of day: kFriday + 0.5 is Friday
// 12:00. Together with kNow they fix the weekday of each record, which the statistics rows depend
// on.
constexpr qint64 kFriday = 46003;
constexpr qint64 kSaturday = 46004;
constexpr qint64 kSunday = 46005;

Settings fixtureSettings()
{
    Settings s;
    // The three starts become the begins of their tabs' periods. Only whole days are subtracted
    // from kNow's 46005: 46005 - 45991 = 14 days for users, 13 for providers and 12 for the
    // statistics. The fractions differ on purpose of the check: 46005.4 - 45992.75 is only 12.65,
    // yet 13 is expected.
    s.StartUser = 45991.25;
    s.StartProvider = 45992.75;
    s.StartStatistic = 45993.5;
    // Turns up again in the title of the cost axis and in the amounts of the statistics table.
    s.Einheit = QStringLiteral("DM");
    return s;
}

// Friday: Anna over Eintrag 1, Bernd without a connection entry; Saturday:
// Frei, free, over the entry named "Unbekannt"; Sunday: Anna over Eintrag 2.
// Only Friday's two connections have a data volume.
QByteArray chartLog()
{
    // Anna's 2 000 000 + 400 000 bytes and Bernd's 600 000 make 3 MB on Friday, which gives the
    // volume shares of 80 % and 20 %.
    tallix::test::LogEntry anna{kFriday + 0.5, 30 * kMinute, 1.5, QStringLiteral("Anna"),
                                QStringLiteral("Eintrag 1")};
    anna.received = 2000000;
    anna.sent = 400000;
    // Without an entry this record is counted under "Unbekannt", the same name as Saturday's real
    // entry. Both fall into one provider slice: 15 + 15 minutes = 30 of 75, or 40 %.
    tallix::test::LogEntry bernd{kFriday + 0.75, 15 * kMinute, 0.5, QStringLiteral("Bernd"),
                                 std::nullopt};
    bernd.received = 600000;
    bernd.sent = 0;
    return LogBuilder()
        .add(anna)
        .add(bernd)
        .add(kSaturday + 0.5, 15 * kMinute, 0, QStringLiteral("Frei"), QStringLiteral("Unbekannt"))
        .add(kSunday + 0.25, 15 * kMinute, 0.75, QStringLiteral("Anna"),
             QStringLiteral("Eintrag 2"))
        .bytes();
}

// Answers the dialogs for as long as it lives. The answerers are set through static functions and
// so are shared by the whole process; two Scripts at once would replace each other's.
struct Script
{
    // Messages in the order they were shown. Tests count them to prove that a step reported
    // something or stayed silent.
    QList<MessageBox> boxes;
    // Returning false means the dialog was cancelled, so a test prints only after it has put its
    // own function here.
    std::function<bool(QPrinter&)> printer = [](QPrinter&) { return false; };

    Script()
    {
        // Both lambdas capture this, so a Script must stay where it was constructed; a copy would
        // leave them writing to the first object.
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            boxes << box;
            return MessageAnswer::Ok;
        });
        // Looks up the printer member on each call, so a test can exchange the function between
        // two clicks without setting the answerer again.
        PrintDialogs::setAnswerer([this](QPrinter& p) { return printer(p); });
    }
    ~Script()
    {
        // The lambdas point into this object, so they have to be taken out before it is gone.
        MessageBoxes::setAnswerer({});
        PrintDialogs::setAnswerer({});
    }
};

// One window with its surroundings. The order of the members matters: log needs dir, and script
// must be in place before the window is created. Destruction runs the other way round, so the
// window goes first, while the dialogs are still answered and the directory still exists.
struct Rig
{
    QTemporaryDir dir;
    Settings settings = fixtureSettings();
    QString log = dir.filePath(QStringLiteral("Tallix.LOG"));
    Script script;
    std::unique_ptr<TFShowLog> window;

    // The default log is chartLog(). A null array leaves the log file out altogether, whereas an
    // empty but non-null one would write an empty file.
    explicit Rig(const QByteArray& bytes = chartLog())
    {
        // The file has to be there before the window is made and opened, as the table is already
        // built from it on opening.
        if (!bytes.isNull())
            writeBytes(log, bytes);
        // kNow is passed in as the current time, so the periods and the latest date do not depend
        // on the day the tests run.
        window = std::make_unique<TFShowLog>(settings, log, kNow);
        window->show();
        window->FormShow();
        // The log's records without a user or connection are reported once
        // at opening; that message is not the charts' business.
        for (qsizetype i = script.boxes.size() - 1; i >= 0; --i) {
            // Running backwards keeps the indexes still to be visited valid when takeAt() closes
            // the gap, and prepend() restores the original order. Afterwards script.boxes holds
            // only what the tests care about.
            if (script.boxes[i].title == kLogDamageTitle)
                damageBoxes.prepend(script.boxes.takeAt(i));
        }
    }
    QList<MessageBox> damageBoxes;
    // Also within the charts, which are not the window's children.
    template <typename T> T* child(const QString& name) const
    {
        // The window's own children are searched first, then the chart of each view until one has
        // the name. Series, bar sets and axes are found in this second step.
        T* found = window->findChild<T*>(name);
        for (const QChartView* view : window->findChildren<QChartView*>()) {
            if (!found)
                found = view->chart()->findChild<T*>(name);
        }
        // Puts the wrong name into the test output before the null pointer is returned to the
        // caller.
        if (!found)
            qWarning("no %s", qPrintable(name));
        return found;
    }
    ChartTabs& charts() const { return *window->findChild<ChartTabs*>(); }
    // Changing the current tab is what starts the first build of its chart, so tests call this
    // before they read any slices or bars.
    void select(int tab) { child<QTabWidget>(QStringLiteral("PCLog"))->setCurrentIndex(tab); }
    QDateTimeEdit* picker(const QString& name) const { return child<QDateTimeEdit>(name); }
    // Acts like a user's change: the picker's signal reaches the window, which may correct the
    // other picker of the pair and then rebuilds the chart.
    void pick(const QString& name, double value) { picker(name)->setDateTime(dateTimeOf(value)); }
    double value(const QString& name) const { return dayNumberFrom(picker(name)->dateTime()); }
    // Sets a picker as if the window had, without a rebuild.
    void setQuietly(const QString& name, double value)
    {
        // Blocks the picker's signals until the end of the function, so the pair can be brought
        // into a state that pick() would have corrected at once.
        const QSignalBlocker quiet(picker(name));
        picker(name)->setDateTime(dateTimeOf(value));
    }
    QString label(const QString& name) const { return child<QLabel>(name)->text(); }
    QStringList slices(const QString& pie) const
    {
        QStringList out;
        for (const QPieSlice* s : child<QPieSeries>(pie)->slices())
            out << s->label();
        return out;
    }
    // The labels of a pie that are shown.
    QStringList labelledSlices(const QString& pie) const
    {
        QStringList out;
        for (const QPieSlice* s : child<QPieSeries>(pie)->slices()) {
            if (s->isLabelVisible())
                out << s->label();
        }
        return out;
    }
    // Counts from 0 while the object names count from 1: set(0) is "User1" and set(19) is
    // "User20".
    QBarSet* set(int i) const { return child<QBarSet>(QStringLiteral("User%1").arg(i + 1)); }
    QList<QLegendMarker*> markers() const
    {
        // The legend has one marker for each bar set of the series, in the order of the sets, so
        // markers()[i] belongs to set(i).
        auto* view = child<QChartView>(QStringLiteral("DayChart"));
        return view->chart()->legend()->markers(child<QStackedBarSeries>("DayBars"));
    }
    // Screen row r of the statistics grid.
    QStringList statisticRow(int r) const
    {
        QStringList out;
        // The names put the column before the row. The column has a single digit, so
        // "Statistic110" can only be column 1 of row 10.
        for (int c = 0; c < 6; ++c)
            out << label(QStringLiteral("Statistic%1%2").arg(c).arg(r));
        return out;
    }
};

// The slices of a pie whose share is not 0 %.
QStringList withoutZeroSlices(const QStringList& slices)
{
    QStringList out;
    for (const QString& slice : slices) {
        // The separator belongs to the pattern: "Bernd | 600 kB | 20 %" also ends in "0 %" but has
        // to stay.
        if (!slice.endsWith(QLatin1String(" | 0 %")))
            out << slice;
    }
    return out;
}

// Copies the numbers out of the set, so a list taken before a rebuild can be compared with the set
// afterwards.
QList<qreal> valuesOf(const QBarSet* set)
{
    QList<qreal> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is no test
// itself but fills the table for the slot of the same name, which then runs once for each row.
// Tests that need a window make their own Rig, so no picker or tab setting carries over.
class TestChartTabs : public QObject
{
    Q_OBJECT

private slots:
    void look();
    void pies_data();
    void pies();
    void pieWithoutData_data();
    void pieWithoutData();
    void pickerRules();
    void invalidPeriodKeepsTheChart_data();
    void invalidPeriodKeepsTheChart();
    void unreadableLog_data();
    void unreadableLog();
    void dayChart();
    void dayChartPeriodOfThirtyOneDays();
    void dayChartShowsVolume();
    void printsLandscapeKeepingProportions();
    void fitKeepingProportions_data();
    void fitKeepingProportions();
    void statistics();
};

// Checks the state right after opening, before any chart tab was selected. The period labels
// therefore still say 0 days, although the settings would give 14, 13 and 12.
void TestChartTabs::look()
{
    Rig rig;
    for (const char* prefix : {"User", "Provider", "Day", "Statistic"})
        QCOMPARE(rig.label(QStringLiteral("L%1Period").arg(prefix)),
                 QStringLiteral("(Zeitraum: 0 Tage)"));
    for (const char* prefix : {"User", "Provider"}) {
        auto* noData = rig.child<QLabel>(QStringLiteral("LNo%1Data").arg(prefix));
        QCOMPARE(
            noData->text(),
            QStringLiteral("In diesem Zeitbereich sind keine Daten zur Auswertung vorhanden."));
        // isHidden() asks whether the label itself was hidden. isVisible() would also be false
        // merely because its tab is not the current one, and so would prove nothing here.
        QVERIFY(noData->isHidden());
        QVERIFY(noData->font().bold());
        // Red, in a shade that reads on the window.
        const QColor red = noData->palette().color(QPalette::WindowText);
        // A colour without saturation has the hue -1 in Qt, so hue 0 stands for red; the contrast
        // is measured against the window colour of the label's own palette.
        QCOMPARE(red.hue(), 0);
        QVERIFY(red.saturation() > 0);
        QVERIFY(contrastRatio(red, noData->palette().color(QPalette::Window)) >= kTextContrast);
        QVERIFY(noData->alignment() & Qt::AlignHCenter);
        auto* duration = rig.child<QRadioButton>(QStringLiteral("R%1Duration").arg(prefix));
        auto* cost = rig.child<QRadioButton>(QStringLiteral("R%1Cost").arg(prefix));
        QCOMPARE(duration->text(), QStringLiteral("Dauer vergleichen"));
        QCOMPARE(cost->text(), QStringLiteral("Kosten vergleichen"));
        QVERIFY(duration->isChecked());
        auto* view = rig.child<QChartView>(QStringLiteral("%1Chart").arg(prefix));
        QVERIFY(!view->chart()->legend()->isVisible());
        QVERIFY(view->chart()->axes().isEmpty());
        QVERIFY(view->chart()->title().isEmpty());
    }
    QCOMPARE(rig.child<QPushButton>(QStringLiteral("BPrint"))->text(),
             QStringLiteral("Grafik drucken..."));
    // Only the table was built on opening.
    QVERIFY(rig.child<QPieSeries>(QStringLiteral("UserPie"))->slices().isEmpty());
    // Row 0 holds the column headings, which are there without the statistics having been built.
    QCOMPARE(rig.statisticRow(0),
             (QStringList{"", "Verbin- dungen", "Zeit gesamt", "Zeit / Verbindung", "Kosten gesamt",
                          "Kosten / Verbindung"}));
}

// The first wait text belongs to the build on selecting the tab, the second to each rebuild after
// that. The slices keep the same order for all three comparisons: by cost, "Unbekannt" with 0,50
// still stands before "Eintrag 2" with 0,75.
void TestChartTabs::pies_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("remade");
    QTest::addColumn<QStringList>("durations");
    QTest::addColumn<QStringList>("costs");
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<QString>("period");

    // Anna's 30 + 15 minutes are 45 of 75, or 60 %. Her cost of 1.5 + 0.75 = 2.25 out of 2.75
    // gives 81,8 %. Frei paid nothing and moved no data but still keeps a slice of 0 %.
    QTest::newRow("users") << int(TFShowLog::UserTab) << "User"
                           << "(Benutzer-Grafik wird erzeugt...)"
                           << "(Benutzer-Grafik wird erstellt...)"
                           << QStringList{"Anna | 00:45:00 | 60 %", "Bernd | 00:15:00 | 20 %",
                                          "Frei | 00:15:00 | 20 %"}
                           << QStringList{"Anna | 2,25 | 81,8 %", "Bernd | 0,50 | 18,2 %",
                                          "Frei | 0,00 | 0 %"}
                           << QStringList{"Anna | 2,4 MB | 80 %", "Bernd | 600 kB | 20 %",
                                          "Frei | 0 B | 0 %"}
                           << "(Zeitraum: 14 Tage)";
    // Eintrag 1 has 1.5 of 2.75 in costs, or 54,5 %. "Unbekannt" costs only Bernd's 0.5, since
    // Saturday's connection was free, and its volume is Bernd's 600 kB as well.
    QTest::newRow("providers") << int(TFShowLog::ProviderTab) << "Provider"
                               << "(Provider-Grafik wird erzeugt...)"
                               << "(Provider-Grafik wird erstellt...)"
                               << QStringList{"Eintrag 1 | 00:30:00 | 40 %",
                                              "Unbekannt | 00:30:00 | 40 %",
                                              "Eintrag 2 | 00:15:00 | 20 %"}
                               << QStringList{"Eintrag 1 | 1,50 | 54,5 %",
                                              "Unbekannt | 0,50 | 18,2 %",
                                              "Eintrag 2 | 0,75 | 27,3 %"}
                               << QStringList{"Eintrag 1 | 2,4 MB | 80 %",
                                              "Unbekannt | 600 kB | 20 %", "Eintrag 2 | 0 B | 0 %"}
                               << "(Zeitraum: 13 Tage)";
}

void TestChartTabs::pies()
{
    QFETCH(int, tab);
    QFETCH(QString, prefix);
    QFETCH(QString, made);
    QFETCH(QString, remade);
    QFETCH(QStringList, durations);
    QFETCH(QStringList, costs);
    QFETCH(QStringList, volumes);
    QFETCH(QString, period);
    Rig rig;
    const QString pie = prefix + QStringLiteral("Pie");

    rig.select(tab);
    // waitSteps() keeps the wait texts after they have been shown, so the last one can still be
    // checked once the build is over.
    QCOMPARE(rig.window->waitSteps().constLast(), made);
    QCOMPARE(rig.slices(pie), durations);
    QCOMPARE(rig.label(QStringLiteral("L%1Period").arg(prefix)), period);
    QVERIFY(rig.child<QLabel>(QStringLiteral("LNo%1Data").arg(prefix))->isHidden());
    const QList<QPieSlice*> slices = rig.child<QPieSeries>(pie)->slices();
    // The mask drops the alpha byte, which rgb() sets, as the table of colours is compared by red,
    // green and blue alone. Slice j takes colour j.
    for (qsizetype j = 0; j < slices.size(); ++j)
        QCOMPARE(slices[j]->color().rgb() & 0xFFFFFF, sliceColors()[size_t(j)]);
    // No duration share is 0 %, so here every slice must show its label.
    QCOMPARE(rig.labelledSlices(pie), durations);

    // The other comparison counts as a change of the end picker.
    rig.child<QRadioButton>(QStringLiteral("R%1Cost").arg(prefix))->click();
    QCOMPARE(rig.window->waitSteps().constLast(), remade);
    QCOMPARE(rig.slices(pie), costs);
    // A slice of nothing shows no label: it would lie on its neighbour's.
    QCOMPARE(rig.labelledSlices(pie), withoutZeroSlices(costs));
    // The wait state has to be left again after the rebuild, or the window would stay busy.
    QVERIFY(!rig.window->isBusy());
    auto* volume = rig.child<QRadioButton>(QStringLiteral("R%1Volume").arg(prefix));
    QCOMPARE(volume->text(), QStringLiteral("Volumen vergleichen"));
    volume->click();
    QCOMPARE(rig.slices(pie), volumes);
    QCOMPARE(rig.labelledSlices(pie), withoutZeroSlices(volumes));
    // Going back must give the first list again, which shows that the comparisons leave nothing
    // behind in one another.
    rig.child<QRadioButton>(QStringLiteral("R%1Duration").arg(prefix))->click();
    QCOMPARE(rig.slices(pie), durations);
    QVERIFY(rig.script.boxes.isEmpty());
}

void TestChartTabs::pieWithoutData_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("users") << int(TFShowLog::UserTab) << "User";
    QTest::newRow("providers") << int(TFShowLog::ProviderTab) << "Provider";
}

// Moves only the end picker. Both begins, 45991.25 and 45992.75, lie before the chosen end of
// 46002, so the begin is not corrected and the period is valid but empty.
void TestChartTabs::pieWithoutData()
{
    QFETCH(int, tab);
    QFETCH(QString, prefix);
    Rig rig;
    const QString begin = prefix + QStringLiteral("Begin");
    const QString end = prefix + QStringLiteral("End");
    auto* noData = rig.child<QLabel>(QStringLiteral("LNo%1Data").arg(prefix));
    rig.select(tab);
    QVERIFY(noData->isHidden());

    // A period before every record.
    rig.pick(end, kFriday - 1);
    QCOMPARE(rig.value(end), double(kFriday - 1));
    QVERIFY(rig.slices(prefix + QStringLiteral("Pie")).isEmpty());
    // isVisible() is the stronger check and works here because the tab has been selected.
    QVERIFY(noData->isVisible());

    // This end is Sunday 00:00, but Eintrag 2 has its only record at 06:00 that day and must still
    // appear among the three provider slices. The end day counts as a whole.
    rig.pick(end, kSunday);
    QCOMPARE(rig.slices(prefix + QStringLiteral("Pie")).size(), 3);
    QVERIFY(noData->isHidden());
}

// Picks are made one after another on the same window, so each expected value builds on the
// pickers as the step before left them.
void TestChartTabs::pickerRules()
{
    Rig rig;
    rig.select(TFShowLog::UserTab);
    // End before the begin: the begin a day before the end.
    rig.pick(QStringLiteral("UserEnd"), 45980.5);
    QCOMPARE(rig.value(QStringLiteral("UserBegin")), 45979.5);
    // Begin after the end: the end a day after the begin.
    rig.pick(QStringLiteral("UserBegin"), 45985.25);
    QCOMPARE(rig.value(QStringLiteral("UserEnd")), 45986.25);
    QCOMPARE(rig.label(QStringLiteral("LUserPeriod")), QStringLiteral("(Zeitraum: 1 Tage)"));

    // Up to today the end follows; beyond, it stays at its latest date.
    rig.pick(QStringLiteral("ProviderEnd"), double(kFriday));
    // A day after the begin would be 46006.5, past today. Only the whole day of the end is
    // compared, so the check leaves its time of day open.
    rig.pick(QStringLiteral("ProviderBegin"), double(kSunday) + 0.5);
    QCOMPARE(qint64(rig.value(QStringLiteral("ProviderEnd"))), kSunday);

    // The daily chart: 31 days at most.
    rig.select(TFShowLog::DayTab);
    const double dayEnd = rig.value(QStringLiteral("DayEnd"));
    QCOMPARE(dayEnd, kNow);
    // From 45965.25 to the end at 46005.4 would be more than 40 days, so the end is drawn in to
    // 45965.25 + 31 = 45996.25. The picker just changed keeps its value and the other one gives
    // way.
    rig.pick(QStringLiteral("DayBegin"), double(kSunday - 40) + 0.25);
    QCOMPARE(rig.value(QStringLiteral("DayEnd")), double(kSunday - 40) + 0.25 + 31);
    QCOMPARE(rig.label(QStringLiteral("LDayPeriod")), QStringLiteral("(Zeitraum: 31 Tage)"));
    QCOMPARE(rig.window->waitSteps().constLast(),
             QStringLiteral("(Tages-Grafik wird erstellt...)"));
    rig.pick(QStringLiteral("DayEnd"), kNow);
    QCOMPARE(rig.value(QStringLiteral("DayBegin")), kNow - 31);
    // Half a day beyond the limit is enough: 45973.9 + 31 = 46004.9, so the end drops back to
    // Saturday.
    rig.pick(QStringLiteral("DayBegin"), kNow - 31 - 0.5);
    QCOMPARE(qint64(rig.value(QStringLiteral("DayEnd"))), kSunday - 1);

    rig.select(TFShowLog::StatisticTab);
    QCOMPARE(rig.window->waitSteps().constLast(), QStringLiteral("(Statistik wird erzeugt...)"));
    // The begin from the settings, 45993.5, is now after the end and moves to 45989.5; the next
    // pick at 45995.5 then pushes the end to 45996.5.
    rig.pick(QStringLiteral("StatisticEnd"), 45990.5);
    QCOMPARE(rig.value(QStringLiteral("StatisticBegin")), 45989.5);
    QCOMPARE(rig.window->waitSteps().constLast(), QStringLiteral("(Statistik wird erstellt...)"));
    rig.pick(QStringLiteral("StatisticBegin"), 45995.5);
    QCOMPARE(rig.value(QStringLiteral("StatisticEnd")), 45996.5);
    QVERIFY(rig.script.boxes.isEmpty());
    QVERIFY(!rig.window->isBusy());
}

void TestChartTabs::invalidPeriodKeepsTheChart_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("users") << int(TFShowLog::UserTab) << "User";
    QTest::newRow("providers") << int(TFShowLog::ProviderTab) << "Provider";
    QTest::newRow("days") << int(TFShowLog::DayTab) << "Day";
    QTest::newRow("statistics") << int(TFShowLog::StatisticTab) << "Statistic";
}

// A build that finds the end before the begin must report it once and leave everything shown as it
// was. Bars and the total row are compared for each tab, so a build that touches another tab's
// display is noticed too.
void TestChartTabs::invalidPeriodKeepsTheChart()
{
    QFETCH(int, tab);
    QFETCH(QString, prefix);
    Rig rig;
    rig.select(tab);
    const QString period = rig.label(QStringLiteral("L%1Period").arg(prefix));
    // The comparison with ProviderTab picks out the two pie tabs, so it relies on the day and
    // statistics tabs having higher numbers.
    const QStringList slices =
        tab <= TFShowLog::ProviderTab ? rig.slices(prefix + QStringLiteral("Pie")) : QStringList();
    const QList<qreal> bars = valuesOf(rig.set(0));
    const QStringList total = rig.statisticRow(10);

    // Whole days count: the end a day before the begin.
    rig.setQuietly(prefix + QStringLiteral("Begin"), kFriday + 0.25);
    rig.setQuietly(prefix + QStringLiteral("End"), kFriday - 1 + 0.75);
    ChartTabs& charts = rig.charts();
    if (tab == TFShowLog::DayTab)
        charts.BuildDayChart();
    else if (tab == TFShowLog::StatisticTab)
        charts.BuildStatistics();
    else
        charts.BuildPieChart(tab);
    QCOMPARE(rig.script.boxes.size(), 1);
    QCOMPARE(rig.script.boxes[0].title, QStringLiteral("Tallix - Zeitraum ungültig"));
    QCOMPARE(rig.script.boxes[0].text,
             QStringLiteral("Der Zeitraum, den Sie angegeben haben, ist ungültig. Bitte "
                            "überprüfen Sie nochmals ihre Angaben."));
    QCOMPARE(rig.script.boxes[0].icon, MessageIcon::Information);
    QCOMPARE(rig.label(QStringLiteral("L%1Period").arg(prefix)), period);
    if (tab <= TFShowLog::ProviderTab)
        QCOMPARE(rig.slices(prefix + QStringLiteral("Pie")), slices);
    QCOMPARE(valuesOf(rig.set(0)), bars);
    QCOMPARE(rig.statisticRow(10), total);

    // The same day is a valid period of 0 days.
    rig.setQuietly(prefix + QStringLiteral("End"), kFriday + 0.1);
    if (tab == TFShowLog::DayTab)
        charts.BuildDayChart();
    else if (tab == TFShowLog::StatisticTab)
        charts.BuildStatistics();
    else
        charts.BuildPieChart(tab);
    QCOMPARE(rig.script.boxes.size(), 1);
    QCOMPARE(rig.label(QStringLiteral("L%1Period").arg(prefix)),
             QStringLiteral("(Zeitraum: 0 Tage)"));
}

// Each tab reports a code of its own when the log cannot be opened, so the number in the title
// tells which build failed.
void TestChartTabs::unreadableLog_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("code");
    QTest::newRow("users") << int(TFShowLog::UserTab) << "User" << 8878;
    QTest::newRow("providers") << int(TFShowLog::ProviderTab) << "Provider" << 1058;
    QTest::newRow("days") << int(TFShowLog::DayTab) << "Day" << 106;
    QTest::newRow("statistics") << int(TFShowLog::StatisticTab) << "Statistic" << 678;
}

// Tells two cases apart: a log that exists but cannot be opened gives an error and keeps the old
// chart, while a missing log counts as empty and clears the pies.
void TestChartTabs::unreadableLog()
{
    QFETCH(int, tab);
    QFETCH(QString, prefix);
    QFETCH(int, code);
    Rig rig;
    rig.select(tab);
    const QStringList total = rig.statisticRow(10);
    const QList<qreal> bars = valuesOf(rig.set(0));
    // Drops anything recorded so far, so the counts below cover only the rebuilds with the changed
    // log.
    rig.script.boxes.clear();

    // A directory where the file should be.
    QVERIFY(QFile::remove(rig.log));
    QVERIFY(QDir().mkdir(rig.log));
    // Moving the begin back a day is just a way to start a rebuild. On the daily chart the period
    // grows from 28 to 29 and later to 30 days, within the limit of 31, so the end picker stays
    // put.
    rig.pick(prefix + QStringLiteral("Begin"), rig.value(prefix + QStringLiteral("Begin")) - 1);
    QCOMPARE(rig.script.boxes.size(), 1);
    QCOMPARE(rig.script.boxes[0].title, QStringLiteral("Tallix - Fehlercode %1").arg(code));
    QCOMPARE(rig.script.boxes[0].text, messages::kLogNotOpened);
    QCOMPARE(rig.script.boxes[0].icon, MessageIcon::Error);
    if (tab <= TFShowLog::ProviderTab)
        QCOMPARE(rig.slices(prefix + QStringLiteral("Pie")).size(), 3);
    QCOMPARE(valuesOf(rig.set(0)), bars);
    QCOMPARE(rig.statisticRow(10), total);
    QVERIFY(!rig.window->isBusy());

    // No file at all is an empty log, without a word.
    QVERIFY(QDir().rmdir(rig.log));
    rig.pick(prefix + QStringLiteral("Begin"), rig.value(prefix + QStringLiteral("Begin")) - 1);
    // Still the one box from before: the rebuild without a file added none.
    QCOMPARE(rig.script.boxes.size(), 1);
    if (tab <= TFShowLog::ProviderTab)
        QVERIFY(rig.slices(prefix + QStringLiteral("Pie")).isEmpty());
}

void TestChartTabs::dayChart()
{
    Rig rig;
    auto* view = rig.child<QChartView>(QStringLiteral("DayChart"));
    auto* axisY = rig.child<QValueAxis>(QStringLiteral("CostAxis"));
    QCOMPARE(axisY->titleText(), QStringLiteral("Kosten in DM"));
    QCOMPARE(view->chart()->legend()->alignment(), Qt::AlignBottom);

    rig.select(TFShowLog::DayTab);
    QCOMPARE(rig.window->waitSteps().constLast(), QStringLiteral("(Tages-Grafik wird erzeugt...)"));
    QCOMPARE(rig.label(QStringLiteral("LDayPeriod")), QStringLiteral("(Zeitraum: 28 Tage)"));
    // All 20 series exist whatever the number of users. Each has 29 values, since a period of 28
    // days includes both its first and its last day.
    for (int i = 0; i < 20; ++i) {
        QBarSet* set = rig.set(i);
        QVERIFY(set);
        QCOMPARE(set->color().rgb() & 0xFFFFFF, daySeriesColors()[size_t(i)]);
        QCOMPARE(set->count(), 29);
    }
    // Friday and Sunday are the last days but one and two.
    QList<qreal> anna(29, 0.0), bernd(29, 0.0);
    anna[26] = 1.5;
    anna[28] = 0.75;
    bernd[26] = 0.5;
    QCOMPARE(valuesOf(rig.set(0)), anna);
    QCOMPARE(rig.set(0)->label(), QStringLiteral("Anna"));
    QCOMPARE(valuesOf(rig.set(1)), bernd);
    QCOMPARE(rig.set(1)->label(), QStringLiteral("Bernd"));
    // Frei paid nothing: the third series is Frei's, empty and not listed.
    QCOMPARE(valuesOf(rig.set(2)), QList<qreal>(29, 0.0));
    QVERIFY(rig.set(2)->label().isEmpty());
    const QList<QLegendMarker*> markers = rig.markers();
    QCOMPARE(markers.size(), 20);
    // Only Anna and Bernd have costs, so only the first two markers show; the other 18 are hidden,
    // not removed.
    for (int i = 0; i < 20; ++i)
        QCOMPARE(markers[i]->isVisible(), i < 2);

    auto* axisX = rig.child<QBarCategoryAxis>(QStringLiteral("DayAxis"));
    // The axis has 32 places even for 29 dates, enough for the longest period of 31 days; the last
    // three are blank.
    QCOMPARE(axisX->count(), 32);
    QCOMPARE(axisX->at(0), QStringLiteral("16.11.2025"));
    QCOMPARE(axisX->at(28), QStringLiteral("14.12.2025"));
    // Trimmed because the fillers may consist of blanks: a category axis does not take the same
    // label twice, so the blank labels have to differ.
    QVERIFY(axisX->at(29).trimmed().isEmpty());
    QCOMPARE(axisX->min(), axisX->at(0));
    QCOMPARE(axisX->max(), axisX->at(31));
    QCOMPARE(axisX->labelsAngle(), -90);
    QVERIFY(!axisX->isGridLineVisible());
    // The dates are written out, not cut to dots.
    view->grab();
    QVERIFY(!axisX->labelsTruncated());
    // The stacks fit, the ticks a cent apart at least.
    QVERIFY(axisY->max() >= 2.0);
    QVERIFY(axisY->tickInterval() >= 0.01);
    QCOMPARE(axisY->min(), 0.0);

    // A period without records: empty points, no legend.
    rig.pick(QStringLiteral("DayEnd"), kFriday - 2);
    QCOMPARE(rig.set(0)->count(), int(kFriday - 2 - (kSunday - 28)) + 1);
    QCOMPARE(valuesOf(rig.set(0)), QList<qreal>(rig.set(0)->count(), 0.0));
    for (QLegendMarker* marker : rig.markers())
        QVERIFY(!marker->isVisible());
}

// The longest period allowed: 31 days make 32 bars, which use every place on the axis, so index 31
// holds today's date and no blank.
void TestChartTabs::dayChartPeriodOfThirtyOneDays()
{
    Rig rig;
    rig.select(TFShowLog::DayTab);
    rig.pick(QStringLiteral("DayBegin"), kNow - 31);
    QCOMPARE(rig.set(0)->count(), 32);
    auto* axisX = rig.child<QBarCategoryAxis>(QStringLiteral("DayAxis"));
    QCOMPARE(axisX->count(), 32);
    QCOMPARE(axisX->at(31), QStringLiteral("14.12.2025"));
}

// The bars stack the bytes received and sent, on an axis in the unit of the
// highest stack; the choice counts as a change of the end picker.
void TestChartTabs::dayChartShowsVolume()
{
    Rig rig;
    auto* costs = rig.child<QRadioButton>(QStringLiteral("RDayCost"));
    auto* volumes = rig.child<QRadioButton>(QStringLiteral("RDayVolume"));
    QCOMPARE(costs->text(), QStringLiteral("Kosten anzeigen"));
    QCOMPARE(volumes->text(), QStringLiteral("Volumen anzeigen"));
    QVERIFY(costs->isChecked());
    auto* axisY = rig.child<QValueAxis>(QStringLiteral("CostAxis"));
    rig.select(TFShowLog::DayTab);
    // Costs are shown first; the same place holds 2.4 once the volume is chosen.
    QCOMPARE(rig.set(0)->at(26), 1.5);

    volumes->click();
    QCOMPARE(rig.window->waitSteps().constLast(),
             QStringLiteral("(Tages-Grafik wird erstellt...)"));
    QVERIFY(!rig.window->isBusy());
    QCOMPARE(rig.label(QStringLiteral("LDayPeriod")), QStringLiteral("(Zeitraum: 28 Tage)"));
    // Friday: Anna 2,4 MB, Bernd 600 kB; Sunday's record has no volume.
    QList<qreal> anna(29, 0.0), bernd(29, 0.0);
    // Friday's stack of 3 000 000 bytes sets the unit to MB for the whole axis, counted in steps
    // of 1000. Bernd's 600 kB therefore appears as 0.6.
    anna[26] = 2.4;
    bernd[26] = 0.6;
    QCOMPARE(valuesOf(rig.set(0)), anna);
    QCOMPARE(rig.set(0)->label(), QStringLiteral("Anna"));
    QCOMPARE(valuesOf(rig.set(1)), bernd);
    QCOMPARE(rig.set(1)->label(), QStringLiteral("Bernd"));
    QCOMPARE(valuesOf(rig.set(2)), QList<qreal>(29, 0.0));
    const QList<QLegendMarker*> markers = rig.markers();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(markers[i]->isVisible(), i < 2);
    QCOMPARE(axisY->titleText(), QStringLiteral("Volumen in MB"));
    QVERIFY(axisY->max() >= 3.0);
    QCOMPARE(axisY->min(), 0.0);
    QCOMPARE(rig.child<QChartView>(QStringLiteral("DayChart"))->accessibleName(),
             QStringLiteral("Balkendiagramm des Volumens je Tag"));

    // A picker keeps the choice.
    rig.pick(QStringLiteral("DayBegin"), kFriday);
    QCOMPARE(valuesOf(rig.set(0)), (QList<qreal>{2.4, 0, 0}));
    QCOMPARE(valuesOf(rig.set(1)), (QList<qreal>{0.6, 0, 0}));
    QCOMPARE(axisY->titleText(), QStringLiteral("Volumen in MB"));

    costs->click();
    // Sunday's 0.75 comes back, which was zero as a volume, and the period chosen in between is
    // kept.
    QCOMPARE(valuesOf(rig.set(0)), (QList<qreal>{1.5, 0, 0.75}));
    QCOMPARE(valuesOf(rig.set(1)), (QList<qreal>{0.5, 0, 0}));
    QCOMPARE(axisY->titleText(), QStringLiteral("Kosten in DM"));
    QVERIFY(rig.script.boxes.isEmpty());
}

void TestChartTabs::printsLandscapeKeepingProportions()
{
    Rig rig;
    rig.select(TFShowLog::DayTab);
    const QString pdf = rig.dir.filePath(QStringLiteral("chart.pdf"));
    // Both variables start with the value that would fail the test, so the checks below also prove
    // that the dialog was opened.
    bool busyInDialog = false;
    QPageLayout::Orientation offered = QPageLayout::Portrait;

    // Cancelled: nothing printed.
    rig.script.printer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    };
    rig.child<QPushButton>(QStringLiteral("BPrint"))->click();
    QVERIFY(!QFile::exists(pdf));

    rig.script.printer = [&](QPrinter& printer) {
        // Read inside the dialog, as the busy state is over again by the time click() returns.
        busyInDialog = rig.window->isBusy();
        offered = printer.pageLayout().orientation();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The user picks portrait; the chart still prints across.
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
    rig.child<QPushButton>(QStringLiteral("BPrint"))->click();
    QVERIFY(busyInDialog);
    QVERIFY(!rig.window->isBusy());
    QCOMPARE(offered, QPageLayout::Landscape);
    const QByteArray bytes = readBytes(pdf);
    // Passing the size as the message shows the actual number of bytes when the check fails.
    QVERIFY2(bytes.size() > 4000, QByteArray::number(bytes.size()));
    // MediaBox gives the page size as left, bottom, right and top, so the two captures are width
    // and height when the corner is 0 0. Latin-1 maps each byte to one character, which lets the
    // pattern search binary PDF data.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
            .match(QString::fromLatin1(bytes));
    QVERIFY(box.hasMatch());
    QVERIFY(box.captured(1).toDouble() > box.captured(2).toDouble());
}

void TestChartTabs::fitKeepingProportions_data()
{
    QTest::addColumn<QSizeF>("source");
    QTest::addColumn<QRectF>("page");
    QTest::addColumn<QRectF>("fit");
    // The smaller factor decides: 1000/600 against 1000/300 gives a width of 1000 and a height of
    // 500, with (1000 - 500) / 2 = 250 left above.
    QTest::newRow("wide into square")
        << QSizeF(600, 300) << QRectF(0, 0, 1000, 1000) << QRectF(0, 250, 1000, 500);
    // Here the height decides: 500/200 = 2.5 gives 250 by 500, centred at (1000 - 250) / 2 = 375.
    QTest::newRow("tall into wide")
        << QSizeF(100, 200) << QRectF(0, 0, 1000, 500) << QRectF(375, 0, 250, 500);
    // A factor of 2 fills the page exactly, so the result must keep the page's own corner at 50,
    // 20 and not start at 0, 0.
    QTest::newRow("same shape, margins kept")
        << QSizeF(640, 320) << QRectF(50, 20, 1280, 640) << QRectF(50, 20, 1280, 640);
}

void TestChartTabs::fitKeepingProportions()
{
    QFETCH(QSizeF, source);
    QFETCH(QRectF, page);
    QFETCH(QRectF, fit);
    // The namespace is needed because the test slot of the same name hides the function.
    QCOMPARE(tallix::fitKeepingProportions(source, page), fit);
}

// Rows 1 to 7 are the weekdays from Monday, 8 and 9 sum up working days and weekend, and 10 is the
// total. Averages divide by the number of connections, not by days.
void TestChartTabs::statistics()
{
    Rig rig;
    rig.select(TFShowLog::StatisticTab);
    QCOMPARE(rig.label(QStringLiteral("LStatisticPeriod")), QStringLiteral("(Zeitraum: 12 Tage)"));
    // A day without connections shows "0 DM", while Saturday's free connection shows "0,00 DM";
    // the two must not be mixed up.
    QCOMPARE(rig.statisticRow(1),
             (QStringList{"Montag:", "0", "00:00:00", "00:00:00", "0 DM", "0 DM"}));
    // Anna's 30 and Bernd's 15 minutes are 45, or 22:30 for each of the two; 1.5 + 0.5 = 2.00 is
    // 1.00 each.
    QCOMPARE(rig.statisticRow(5),
             (QStringList{"Freitag:", "2", "00:45:00", "00:22:30", "2,00 DM", "1,00 DM"}));
    QCOMPARE(rig.statisticRow(6),
             (QStringList{"Samstag:", "1", "00:15:00", "00:15:00", "0,00 DM", "0,00 DM"}));
    QCOMPARE(rig.statisticRow(7),
             (QStringList{"Sonntag:", "1", "00:15:00", "00:15:00", "0,75 DM", "0,75 DM"}));
    QCOMPARE(rig.statisticRow(8),
             (QStringList{"Mo. - Fr.:", "2", "00:45:00", "00:22:30", "2,00 DM", "1,00 DM"}));
    // 0.75 / 2 = 0.375 is rounded to 0,38.
    QCOMPARE(rig.statisticRow(9),
             (QStringList{"Sa. + So.:", "2", "00:30:00", "00:15:00", "0,75 DM", "0,38 DM"}));
    // 75 minutes / 4 = 18:45, and 2.75 / 4 = 0.6875 is rounded to 0,69.
    QCOMPARE(rig.statisticRow(10),
             (QStringList{"Gesamt:", "4", "01:15:00", "00:18:45", "2,75 DM", "0,69 DM"}));
    for (int c = 0; c < 6; ++c)
        QVERIFY(!rig.child<QLabel>(QStringLiteral("Statistic%1").arg(c) + QLatin1Char('0'))
                     ->font()
                     .bold());
    // Bold type is for the row names in column 0 only; the headings of row 0 were checked above to
    // be plain.
    for (int r = 1; r <= 10; ++r) {
        QVERIFY(rig.child<QLabel>(QStringLiteral("Statistic0%1").arg(r))->font().bold());
        QVERIFY(!rig.child<QLabel>(QStringLiteral("Statistic1%1").arg(r))->font().bold());
        QVERIFY(rig.child<QLabel>(QStringLiteral("Statistic3%1").arg(r))->alignment() &
                Qt::AlignHCenter);
    }

    // Saturday on: the rows of the days before go back to zeros.
    rig.pick(QStringLiteral("StatisticBegin"), kSaturday + 0.5);
    QCOMPARE(rig.statisticRow(5),
             (QStringList{"Freitag:", "0", "00:00:00", "00:00:00", "0 DM", "0 DM"}));
    QCOMPARE(rig.statisticRow(10),
             (QStringList{"Gesamt:", "2", "00:30:00", "00:15:00", "0,75 DM", "0,38 DM"}));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestChartTabs)
#include "tst_charttabs.moc"
