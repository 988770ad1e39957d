/*
 * Checks how the engine foresees a counter's value at the end of its reset period, and which
 * warnings it sends before and at a limit. Tests that need an engine build their own Rig: a
 * ChargeEngine on a virtual clock, with files in a temporary directory and a notifier that records
 * instead of showing. They set counters and limits directly, call CheckLimits and compare the
 * recorded notices. What has already been told sits in the engine's warnings.latches, so a second
 * CheckLimits with the same figures must add nothing. Dates are day numbers, with the time of day
 * as a fraction, and account index 3 stands for all users together.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "engine/Forecast.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// Time counters and moments are counted in days, so an hour is 1/24 of the unit: a counter of 5
// hours is 5 * kHour, about 0.208.
constexpr double kHour = 1.0 / 24;

// Stands in for the desktop notifier. Notices pile up in the order they were sent until a test
// clears the list, so a test can check the number, the order and the absence of notices.
struct RecordingNotifier : Notifier
{
    QList<Notice> notices;
    void notify(const Notice& notice) override { notices << notice; }
    // Only the texts, in sending order, so that a whole run can be compared with one expected
    // list. An unexpected extra notice then fails the comparison too.
    QStringList bodies() const
    {
        QStringList out;
        for (const Notice& n : notices)
            out << n.body;
        return out;
    }
};

// Midnight of the date plus a number of hours, fractions allowed: day(2024, 12, 11, 0.5) is half
// past midnight on 11 December.
double day(int y, int m, int d, double hours = 0)
{
    return dayNumberFrom(QDate(y, m, d)) + hours * kHour;
}

// The standard scene: 11 December 2024, monthly reset on the 1st, three accounts last cleared on 1
// December. Members are constructed in the order declared and destroyed in reverse. The engine
// comes last because it takes the clock, the front end and the files, and so it also goes first,
// while the notifier it points to still exists.
struct Rig
{
    QTemporaryDir dir;
    // Midnight exactly, so that 10 whole days of December are gone and 21 remain. A counter then
    // grows by the factor 31 / 10 = 3.1 until the period ends, which many figures below rely on.
    VirtualClock clock{QDateTime({2024, 12, 11}, {0, 0})};
    FakeFrontEnd front;
    RecordingNotifier notifier;
    EngineFiles files = engineFilesIn(dir.path());
    ChargeEngine engine{clock, front, nullptr, files};

    // Without a path, each Rig works in its own temporary directory. Two Rigs given the same path
    // share their files, which is how the tests play a restart: the first saves, the second loads.
    // The initializer here replaces the default one of the member, and runs before the engine is
    // built from files.
    explicit Rig(const QString& path = {})
        : files(engineFilesIn(path.isEmpty() ? dir.path() : path))
    {
        engine.setNotifier(&notifier);
        engine.settings.LimitShowCost = false;
        engine.settings.LimitMessage = false;
        // Files are written only where a test calls SaveFile itself, so the moment of saving is
        // part of the test.
        engine.settings.AutoSave = false;
        // Monthly on the 1st: the period runs from 1 December to 1 January.
        engine.settings.DeleteDayCounter = 7;
        // For the monthly rules this is the date of the next clear and thus the end of the running
        // period, not its beginning.
        engine.settings.DelDay = day(2025, 1, 1);
        // One entry per account. A forecast counts its pace from the last clear if that lies
        // within the period, so these dates belong to the 10 elapsed days; a test that moves the
        // clock or the rule may have to move them too.
        engine.settings.LastDeleted = {day(2024, 12, 1), day(2024, 12, 1), day(2024, 12, 1)};
    }
    // Takes 0 to 2. The 3 used for all users elsewhere is not an account and must not be passed
    // here.
    UserAccount& user(int i) { return engine.users[static_cast<std::size_t>(i)]; }
    // Sets the limits of all three accounts and the one for all users, where -1 means no limit.
    // The index chooses the unit: 0 for money in Euro, 1 for time in hours. The limits are written
    // as plain fields, so UpdateLimitTimes has to follow once the index and all values are in
    // place.
    void setLimits(int index, std::array<double, 3> limits, double all)
    {
        engine.settings.LimitIndex = index;
        for (int i = 0; i < 3; ++i)
            user(i).Limit = limits[static_cast<std::size_t>(i)];
        engine.settings.AllUserLimit = all;
        engine.UpdateLimitTimes();
    }
    // The counter a limit watches: account 0's adjustable counter, or (3)
    // what the all-users limit compares.
    void setWatched(int watch, int limitIndex, double value)
    {
        if (watch == 3) {
            // Split over two accounts, so that the limit is only reached if the engine adds them
            // up: for 16.2 Euro each account holds 8.1. The cost and both time counters are set
            // together, whichever unit the limit has.
            user(0).ActualCost = user(1).ActualCost = value / 2;
            user(0).AllTime = user(1).AllTime = value / 2;
            user(0).ActualTime = user(1).ActualTime = value / 2;
        } else if (limitIndex == 0) {
            user(0).ActualCost = value;
        } else {
            user(0).ActualTime = value;
        }
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, then the
// slot of the same name runs once for each row. The values of a row must follow the order and the
// types of the columns, and QFETCH finds them by the column's name.
class TestForecast : public QObject
{
    Q_OBJECT

private slots:
    void periodOfRule_data();
    void periodOfRule();
    void projection_data();
    void projection();
    void allUsersAddUp();
    void thresholdsOnceEach_data();
    void thresholdsOnceEach();
    void severalThresholdsAtOnceGiveOneNotice();
    void emptyLevelsWarnNever();
    void notRepeatedAfterRestart();
    void oldFileLoadsWithDefaults();
    void periodResetClearsWarnings();
    void forecastWarning_data();
    void forecastWarning();
    void passedLimitIsCritical();
    void volumeWarnings_data();
    void volumeWarnings();
    void volumeWarningsKeptOnlyWhenTold();
    void forecastText();
    void forecastTextWithVolume();
    void trayTipKeepsWholeParts_data();
    void trayTipKeepsWholeParts();
    void wholeBytes_data();
    void wholeBytes();
};

// The span between two clears, for each reset rule.
void TestForecast::periodOfRule_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("delDay");
    QTest::addColumn<double>("now");
    // The -1 is a mark of the table only. The engine's function answers with an empty optional,
    // and the test turns the sign into the expected has_value().
    QTest::addColumn<double>("begin"); // -1: no period
    QTest::addColumn<double>("end");

    const double now = day(2024, 12, 11, 15);
    // Rules 1 to 3 have no date on which the next clear is due, so there is no span to project
    // over.
    QTest::newRow("never") << 1 << 0.0 << now << -1.0 << 0.0;
    QTest::newRow("each start") << 2 << 0.0 << now << -1.0 << 0.0;
    QTest::newRow("each connection") << 3 << 0.0 << now << -1.0 << 0.0;
    // A daily period needs no due date: it runs from the midnight before now to the next one, so
    // 15:00 on the 11th falls between the 11th and the 12th.
    QTest::newRow("daily") << 4 << 0.0 << now << day(2024, 12, 11) << day(2024, 12, 12);
    QTest::newRow("monthly on the 1st")
        << 7 << day(2025, 1, 1) << now << day(2024, 12, 1) << day(2025, 1, 1);
    // The monthly rules are numbered 6 + day of the month: 7 is the 1st, 21 the 15th, 37 the 31st.
    // The begin lies one month before the due date.
    QTest::newRow("monthly on the 15th")
        << 21 << day(2024, 12, 15) << now << day(2024, 11, 15) << day(2024, 12, 15);
    // March has a 31st, February none: the period began on its last day.
    QTest::newRow("monthly on the 31st")
        << 37 << day(2025, 3, 31) << day(2025, 3, 10) << day(2025, 2, 28) << day(2025, 3, 31);
    // A due date of 0 counts as not set. Without this case a period would be worked out from day
    // number 0.
    QTest::newRow("monthly, due date not set") << 7 << 0.0 << now << -1.0 << 0.0;
    // The due date has passed but the clear has not run yet, so the counters still hold the old
    // period's figures. A forecast from them would be wrong, hence no period.
    QTest::newRow("monthly, clear still to run") << 7 << day(2024, 12, 1) << now << -1.0 << 0.0;
}

void TestForecast::periodOfRule()
{
    QFETCH(int, rule);
    QFETCH(double, delDay);
    QFETCH(double, now);
    QFETCH(double, begin);
    QFETCH(double, end);
    const std::optional<ResetPeriod> period = resetPeriod(rule, delDay, now);
    // QCOMPARE leaves the function when it fails, so the lines below only see a period where the
    // row expects one.
    QCOMPARE(period.has_value(), begin >= 0);
    if (period) {
        QCOMPARE(period->begin, begin);
        QCOMPARE(period->end, end);
    }
}

// A virtual December (monthly on the 1st: 31 days) and a day; the figures
// are worked out by hand: current + current × remaining / elapsed.
void TestForecast::projection_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("delDay");
    // The pace is measured from the later of this date and the period's begin. Rows below put it
    // at the begin, inside the period and long before it.
    QTest::addColumn<double>("lastCleared");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("hours");
    // An expected 0 is still a forecast, as in the row with nothing spent; only a negative value
    // means that there must be none.
    QTest::addColumn<double>("expectedCost"); // -1: no forecast
    QTest::addColumn<double>("expectedHours");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint64>("expectedBytes");

    const double jan1 = day(2025, 1, 1);
    const double dec1 = day(2024, 12, 1);
    // 10 days gone, 21 to come: 10 + 10 × 2.1.
    QTest::newRow("month, a third gone")
        << 7 << jan1 << dec1 << day(2024, 12, 11) << 10.0 << 5.0 << 31.0 << 15.5
        << quint64(1000000000) << quint64(3100000000);
    // From 15 December to 15 January: 5.5 days gone, 25.5 to come.
    QTest::newRow("month on the 15th")
        << 21 << day(2025, 1, 15) << day(2024, 12, 15) << day(2024, 12, 20, 12) << 11.0 << 2.2
        << 62.0 << 12.4 << quint64(11000000) << quint64(62000000);
    // Cleared by hand on the 21st: its pace counts from there. 5 days gone, 6 to come.
    QTest::newRow("cleared by hand in the month")
        << 7 << jan1 << day(2024, 12, 21) << day(2024, 12, 26) << 5.0 << 1.0 << 11.0 << 2.2
        << quint64(5) << quint64(11);
    // Cleared last before the period began: the period's start counts.
    QTest::newRow("last cleared long before")
        << 7 << jan1 << day(2024, 10, 3) << day(2024, 12, 11) << 10.0 << 5.0 << 31.0 << 15.5
        << quint64(1000000000) << quint64(3100000000);
    // 18 hours gone, 6 to come.
    QTest::newRow("day at 18:00") << 4 << 0.0 << day(2024, 12, 11) << day(2024, 12, 11, 18) << 3.0
                                  << 1.5 << 4.0 << 2.0 << quint64(3000000) << quint64(4000000);
    // 7 + 7 × 2.1 = 21.7 bytes: whole bytes, rounded.
    QTest::newRow("a few bytes") << 7 << jan1 << dec1 << day(2024, 12, 11) << 0.0 << 0.0 << 0.0
                                 << 0.0 << quint64(7) << quint64(22);
    // Zero counters give a forecast of zero rather than no forecast: enough time has passed, and
    // the pace is simply nothing.
    QTest::newRow("nothing spent") << 7 << jan1 << dec1 << day(2024, 12, 11) << 0.0 << 0.0 << 0.0
                                   << 0.0 << quint64(0) << quint64(0);
    // Less than a twenty-fourth of the period gone: no pace yet.
    QTest::newRow("day at 00:30") << 4 << 0.0 << day(2024, 12, 11) << day(2024, 12, 11, 0.5) << 1.0
                                  << 0.1 << -1.0 << 0.0 << quint64(100) << quint64(0);
    // A twenty-fourth of 31 days is 31 hours, and only 20 have passed. One early expense would
    // otherwise be blown up to a huge monthly sum.
    QTest::newRow("month, first day") << 7 << jan1 << dec1 << day(2024, 12, 1, 20) << 1.0 << 0.1
                                      << -1.0 << 0.0 << quint64(100) << quint64(0);
    // Only 12 hours since the clear, again less than 31. The measure is the whole period: a
    // twenty-fourth of the 6 days from the clear to 1 January would be 6 hours, and a forecast
    // would appear.
    QTest::newRow("just cleared by hand")
        << 7 << jan1 << day(2024, 12, 26) << day(2024, 12, 26, 12) << 1.0 << 0.1 << -1.0 << 0.0
        << quint64(100) << quint64(0);
    QTest::newRow("never cleared automatically")
        << 1 << 0.0 << dec1 << day(2024, 12, 11) << 10.0 << 5.0 << -1.0 << 0.0 << quint64(100)
        << quint64(0);
    QTest::newRow("before every connection") << 3 << 0.0 << dec1 << day(2024, 12, 11) << 10.0 << 5.0
                                             << -1.0 << 0.0 << quint64(100) << quint64(0);
}

void TestForecast::projection()
{
    QFETCH(int, rule);
    QFETCH(double, delDay);
    QFETCH(double, lastCleared);
    QFETCH(double, now);
    QFETCH(double, cost);
    QFETCH(double, hours);
    QFETCH(double, expectedCost);
    QFETCH(double, expectedHours);
    QFETCH(quint64, bytes);
    QFETCH(quint64, expectedBytes);

    Rig rig;
    rig.clock.setDayNumber(now);
    rig.engine.settings.DeleteDayCounter = rule;
    rig.engine.settings.DelDay = delDay;
    // Account 1 is used throughout, not 0, so a forecast that took the clear date or the counters
    // of the first account would be noticed.
    rig.engine.settings.LastDeleted[1] = lastCleared;
    rig.user(1).ActualCost = cost;
    rig.user(1).ActualTime = hours * kHour;
    rig.user(1).ActualVolume = bytes;
    const std::optional<Forecast> f = rig.engine.CounterForecast(1);
    QCOMPARE(f.has_value(), expectedCost >= 0);
    if (!f)
        return;
    QCOMPARE(f->projected.cost, expectedCost);
    // The projected time comes in days like the counter, while the table holds hours: 15.5 hours
    // arrive as about 0.646.
    QCOMPARE(f->projected.time * 24, expectedHours);
    // The namespace has to be written out. Inside this class the plain name would find the test
    // slot wholeBytes first, which takes no argument.
    QCOMPARE(tallix::wholeBytes(f->projected.volume), expectedBytes);
}

// All users: the three adjustable counters together, from the earliest clear.
void TestForecast::allUsersAddUp()
{
    Rig rig;
    rig.user(0).ActualCost = 4;
    rig.user(1).ActualCost = 5;
    rig.user(2).ActualCost = 1;
    rig.user(0).ActualVolume = 600000;
    rig.user(2).ActualVolume = 400000;
    // A later clear of one account must not shorten the common elapsed time. From 1 December, 10
    // Euro in 10 days give 31. Counted from the 5th it would be 6 days gone and 21 to come, and
    // the result 45.
    rig.engine.settings.LastDeleted[2] = day(2024, 12, 5);
    const std::optional<Forecast> f = rig.engine.CounterForecast(3);
    QVERIFY(f);
    QCOMPARE(f->projected.cost, 31.0);
    QCOMPARE(tallix::wholeBytes(f->projected.volume), quint64(3100000));
    QCOMPARE(f->periodEnd, day(2025, 1, 1));
}

// Rule "never": no forecast, only the thresholds speak.
void TestForecast::thresholdsOnceEach_data()
{
    QTest::addColumn<int>("limitIndex");
    QTest::addColumn<int>("watch"); // 0: account 0; 3: all users
    QTest::addColumn<double>("limit");
    // Limits are given in Euro or hours, but the time counter runs in days. Multiplying by this
    // unit turns a share of the limit into a counter value: 81 % of 10 hours is 8.1 * kHour =
    // 0.3375.
    QTest::addColumn<double>("unit"); // of the watched counter: 1 Euro or 1 hour
    QTest::addColumn<QString>("summary80");
    QTest::addColumn<QString>("body80");

    QTest::newRow("account, money")
        << 0 << 0 << 20.0 << 1.0 << QStringLiteral("Tallix - 80 % des Limits erreicht")
        << QStringLiteral("Nutzer 1 hat 80 % seines/ihres Limits von 20,00 Euro erreicht.");
    QTest::newRow("account, time")
        << 1 << 0 << 10.0 << kHour << QStringLiteral("Tallix - 80 % des Limits erreicht")
        << QStringLiteral("Nutzer 1 hat 80 % seines/ihres Zeit-Limits von 10 Stunde(n), 0 "
                          "Minute(n) und 0 Sekunde(n) erreicht.");
    QTest::newRow("all users, money")
        << 0 << 3 << 20.0 << 1.0 << QStringLiteral("Tallix - 80 % des Gesamtlimits erreicht")
        << QStringLiteral("Die Kosten aller Benutzer haben 80 % des Gesamtlimits von 20,00 Euro "
                          "erreicht.");
    QTest::newRow("all users, time")
        << 1 << 3 << 10.0 << kHour << QStringLiteral("Tallix - 80 % des Gesamtlimits erreicht")
        << QStringLiteral("Die Zeit aller Benutzer hat 80 % des Gesamtlimits von 10 Stunde(n), 0 "
                          "Minute(n) und 0 Sekunde(n) erreicht.");
}

void TestForecast::thresholdsOnceEach()
{
    QFETCH(int, limitIndex);
    QFETCH(int, watch);
    QFETCH(double, limit);
    QFETCH(double, unit);
    QFETCH(QString, summary80);
    QFETCH(QString, body80);

    Rig rig;
    // Rule 1 has no period and therefore no forecast. With the monthly rule a forecast warning
    // would join the thresholds and upset the counts below.
    rig.engine.settings.DeleteDayCounter = 1;
    rig.engine.settings.DelDay = 0;
    if (watch == 3)
        rig.setLimits(limitIndex, {-1, -1, -1}, limit);
    else
        rig.setLimits(limitIndex, {limit, -1, -1}, -1);

    // Empties the recorder, sets the counter to a share of the limit and checks once, so the
    // result holds just the notices of this step. It is returned by value: at80 and at90 keep
    // their contents when the next call clears the list.
    const auto checkAt = [&](double share) {
        rig.notifier.notices.clear();
        rig.setWatched(watch, limitIndex, limit * share * unit);
        rig.engine.CheckLimits();
        return rig.notifier.notices;
    };
    QVERIFY(checkAt(0.5).isEmpty());
    QVERIFY(checkAt(0.79).isEmpty());
    const QList<Notice> at80 = checkAt(0.81);
    QCOMPARE(at80.size(), 1);
    QCOMPARE(at80[0].summary, summary80);
    QCOMPARE(at80[0].body, body80);
    QCOMPARE(at80[0].urgency, NoticeUrgency::Normal);
    // Still above 80 %, and already told: the latch keeps the notice from coming with each check
    // until the next threshold is crossed.
    QVERIFY(checkAt(0.85).isEmpty());
    QVERIFY(checkAt(0.89).isEmpty());
    const QList<Notice> at90 = checkAt(0.95);
    QCOMPARE(at90.size(), 1);
    QVERIFY(at90[0].summary.contains(QStringLiteral("90 %")));
    QVERIFY(checkAt(0.99).isEmpty());
    // Past the limit: only the limit's own notice.
    const QList<Notice> over = checkAt(1.1);
    QCOMPARE(over.size(), 1);
    QCOMPARE(over[0].urgency, NoticeUrgency::Critical);
    QVERIFY(checkAt(1.2).isEmpty());
}

void TestForecast::severalThresholdsAtOnceGiveOneNotice()
{
    Rig rig;
    rig.engine.settings.DeleteDayCounter = 1;
    // Spaces, a wrong order and an entry that is no number are all put up with. The valid levels
    // are 50, 80 and 90.
    rig.engine.settings.WarnLevels = QStringLiteral("50; 90;80;x");
    rig.setLimits(0, {20, -1, -1}, -1);
    // 19 of 20 Euro is 95 %, so all three levels are crossed in a single check.
    rig.user(0).ActualCost = 19;
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.bodies(),
             QStringList{
                 QStringLiteral("Nutzer 1 hat 90 % seines/ihres Limits von 20,00 Euro erreicht.")});
    // All crossed levels are latched, not only the one that was announced, and in ascending order.
    // If 50 and 80 were missing here, the next check would report a level lower than the one
    // already told.
    QCOMPARE(rig.engine.warnings.latches[0].levels, QStringLiteral("50;80;90"));
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 1);
}

void TestForecast::emptyLevelsWarnNever()
{
    Rig rig;
    rig.engine.settings.DeleteDayCounter = 1;
    rig.engine.settings.WarnLevels.clear();
    // An account limit and the limit for all users are both set, and 19.5 of 20 Euro is close to
    // each, so neither path may warn. Rule 1 rules out the forecast as a source of notices.
    rig.setLimits(0, {20, -1, -1}, 20);
    rig.user(0).ActualCost = 19.5;
    rig.engine.CheckLimits();
    QVERIFY(rig.notifier.notices.isEmpty());
}

// What was told is kept with the configuration: a restart does not repeat it.
void TestForecast::notRepeatedAfterRestart()
{
    // Declared outside the block so that the directory outlives the first Rig; the second one
    // reads the file left in it.
    QTemporaryDir dir;
    {
        Rig first(dir.path());
        first.setLimits(0, {20, -1, -1}, -1);
        first.user(0).ActualCost = 16.5; // 80 %, and at this pace 20 Euro on 13.12.
        first.engine.CheckLimits();
        // Two kinds of warning from one check: 16.5 of 20 Euro is 82.5 %, and at 1.65 Euro a day
        // the limit is reached after about 12.1 days, well before 1 January.
        QCOMPARE(first.notifier.notices.size(), 2);
        QVERIFY(first.engine.SaveFile());
    }
    Rig second(dir.path());
    QVERIFY(second.engine.OpenFile());
    QCOMPARE(second.engine.warnings.latches[0].levels, QStringLiteral("80"));
    QVERIFY(second.engine.warnings.latches[0].forecast);
    // The latches belong to a certain period, named by its end. It has to be saved with them, so
    // that the engine can tell warnings of the running period from those of an earlier one.
    QCOMPARE(second.engine.warnings.period, day(2025, 1, 1));
    second.engine.CheckLimits();
    QVERIFY(second.notifier.notices.isEmpty());
    // The next threshold still comes.
    second.user(0).ActualCost = 18.5;
    second.engine.CheckLimits();
    QCOMPARE(second.notifier.notices.size(), 1);
    QVERIFY(second.notifier.notices[0].summary.contains(QStringLiteral("90 %")));
}

// A configuration written before the warnings existed: thresholds 80 and 90,
// nothing told yet.
void TestForecast::oldFileLoadsWithDefaults()
{
    Rig rig;
    writeProfile(rig.files.configFile,
                 "[Limits]\r\nLimitIndex=0\r\nAllUserLimit=-1\r\n"
                 "[Kosten]\r\nDeleteDayCounter=7\r\nDelDay=45658\r\n"
                 "[User 0]\r\nName=Nutzer 1\r\nActualCost=17\r\nLimit=20\r\n");
    // A leftover in memory before loading. The file has no entry for it, so loading must empty the
    // latch and not leave it as it was; otherwise the 80 % warning below would not come.
    rig.engine.warnings.latches[0].levels = QStringLiteral("80");
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.settings.WarnLevels, QStringLiteral("80;90"));
    QVERIFY(rig.engine.warnings.latches[0].levels.isEmpty());
    QVERIFY(!rig.engine.warnings.latches[0].forecast);
    rig.engine.CheckLimits();
    // Asks only whether the threshold's text is among the notices, since the monthly rule leaves
    // room for a forecast warning beside it.
    QVERIFY(rig.notifier.bodies().contains(
        QStringLiteral("Nutzer 1 hat 80 % seines/ihres Limits von 20,00 Euro erreicht.")));
}

// The daily clear starts a new period: the warnings may come again.
void TestForecast::periodResetClearsWarnings()
{
    Rig rig;
    rig.engine.settings.DeleteDayCounter = 4;
    rig.engine.settings.DelDay = 0;
    // The engine's current day and the last clears are set to the clock's day, so that the 11th
    // starts as a day already begun.
    rig.engine.st.ThisDay = day(2024, 12, 11);
    rig.engine.settings.LastDeleted = {day(2024, 12, 11), day(2024, 12, 11), day(2024, 12, 11)};
    rig.setLimits(0, {20, -1, -1}, -1);
    const QStringList day11{
        QStringLiteral("Bei gleichbleibender Nutzung wird das Limit von 20,00 Euro am 11.12. "
                       "erreicht."),
        QStringLiteral("Nutzer 1 hat 80 % seines/ihres Limits von 20,00 Euro erreicht.")};
    const QStringList day12{
        QStringLiteral("Bei gleichbleibender Nutzung wird das Limit von 20,00 Euro am 12.12. "
                       "erreicht."),
        day11[1]};
    // 12 Euro by noon: 20 Euro at 20:00. At 23:00, 80 % of the limit.
    const auto spendTheDay = [&] {
        // Keeps the date and replaces the time of day, so the same steps serve both days.
        rig.clock.setDayNumber(dayOf(rig.clock.now()) + 12 * kHour);
        rig.engine.NewDayDelete();
        rig.user(0).ActualCost = 12;
        rig.engine.CheckLimits();
        rig.engine.CheckLimits();
        rig.clock.setDayNumber(dayOf(rig.clock.now()) + 23 * kHour);
        rig.user(0).ActualCost = 16.5;
        rig.engine.CheckLimits();
        rig.engine.CheckLimits();
    };
    rig.clock.setDayNumber(day(2024, 12, 11));
    spendTheDay();
    QCOMPARE(rig.notifier.bodies(), day11);

    // The next day's clear starts a new period: both come once more.
    rig.clock.setDayNumber(day(2024, 12, 12));
    spendTheDay();
    // The limit itself was never passed, so its own mark must still be unset; only the early
    // warnings were used up.
    QCOMPARE(rig.user(0).LimitReported, false);
    QCOMPARE(rig.notifier.bodies(), day11 + day12);
    // The period is named by its end: the daily period of the 12th ends at midnight of the 13th.
    QCOMPARE(rig.engine.warnings.period, day(2024, 12, 13));
}

// 10 December days gone in a month of 31, limit 20 Euro.
void TestForecast::forecastWarning_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("body"); // empty: no forecast warning

    // 8 Euro in 10 days: the 12 left take 15 more days.
    QTest::newRow("reached on the 26th")
        << 7 << day(2024, 12, 11) << 8.0
        << QStringLiteral("Bei gleichbleibender Nutzung wird das Limit von 20,00 Euro am 26.12. "
                          "erreicht.");
    // 6 Euro in 10 days: 20 Euro only on 3 January, after the clear.
    QTest::newRow("not within the month") << 7 << day(2024, 12, 11) << 6.0 << QString();
    // 10 Euro on the first day at 20:00: no pace yet.
    QTest::newRow("too early") << 7 << day(2024, 12, 1, 20) << 10.0 << QString();
    // Same figures as the first row but without a reset date: the limit would be reached some day,
    // yet there is no period in which to say so.
    QTest::newRow("no period") << 1 << day(2024, 12, 11) << 8.0 << QString();
    // 5 Euro in 12 hours of the day: 20 Euro at 12 + 36 hours, after midnight.
    QTest::newRow("daily, not today") << 4 << day(2024, 12, 11, 12) << 5.0 << QString();
    // 12 Euro in 12 hours: 20 Euro at 20:00.
    QTest::newRow("daily, tonight")
        << 4 << day(2024, 12, 11, 12) << 12.0
        << QStringLiteral("Bei gleichbleibender Nutzung wird das Limit von 20,00 Euro am 11.12. "
                          "erreicht.");
}

void TestForecast::forecastWarning()
{
    QFETCH(int, rule);
    QFETCH(double, now);
    QFETCH(double, cost);
    QFETCH(QString, body);

    Rig rig;
    // Without thresholds the forecast is the only early warning left, so the whole list of texts
    // can be compared.
    rig.engine.settings.WarnLevels.clear();
    rig.engine.settings.DeleteDayCounter = rule;
    // The due date of the Rig, 1 January, stays set but does not count for the daily rule. The row
    // that reaches 20 Euro after midnight would warn if it did.
    if (rule == 4)
        rig.engine.settings.LastDeleted[0] = day(2024, 12, 11);
    rig.clock.setDayNumber(now);
    rig.setLimits(0, {20, -1, -1}, -1);
    rig.user(0).ActualCost = cost;
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.bodies(), body.isEmpty() ? QStringList() : QStringList{body});
    if (body.isEmpty())
        return;
    QCOMPARE(rig.notifier.notices[0].summary, QStringLiteral("Tallix - Prognose für Nutzer 1"));
    // Once in the period, however the pace grows.
    rig.user(0).ActualCost = cost + 3;
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 1);
}

void TestForecast::passedLimitIsCritical()
{
    Rig rig;
    rig.engine.settings.WarnLevels.clear();
    rig.engine.settings.DeleteDayCounter = 1;
    rig.setLimits(0, {-1, -1, -1}, 20);
    // The amount over the limit is the sum of all accounts less the limit, 21 - 20 = 1 Euro. The
    // spending account has no limit of its own, so a single notice is expected.
    rig.user(1).ActualCost = 21;
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 1);
    QCOMPARE(rig.notifier.notices[0].summary, QStringLiteral("Tallix - Geldbetrag überschritten"));
    QCOMPARE(rig.notifier.notices[0].body,
             QStringLiteral("Das Gesamtlimit von 20,00 Euro wurde um 1,00 Euro überschritten."));
    QCOMPARE(rig.notifier.notices[0].urgency, NoticeUrgency::Critical);
}

// The volume limits warn as the others, beside them and whatever their
// unit: the thresholds once each, then the forecast (monthly, 10 days
// gone: 400 MB by 11 December reach 1000 MB on the 26th).
void TestForecast::volumeWarnings_data()
{
    QTest::addColumn<bool>("allUsers");
    QTest::addColumn<int>("limitIndex");
    QTest::addColumn<QString>("summary80");
    QTest::addColumn<QString>("body80");
    QTest::addColumn<QString>("forecast");
    const QString account80 =
        QStringLiteral("Nutzer 1 hat 80 % seines/ihres Volumen-Limits von 1000 MB erreicht.");
    const QString all80 = QStringLiteral(
        "Das Volumen aller Benutzer hat 80 % des Gesamt-Volumenlimits von 1000 MB erreicht.");
    QTest::newRow("account, money unit")
        << false << 0 << QStringLiteral("Tallix - 80 % des Volumen-Limits erreicht") << account80
        << QStringLiteral("Bei gleichbleibender Nutzung wird das Volumen-Limit von 1000 MB am "
                          "26.12. erreicht.");
    // The unit index concerns the money and time limits alone. With a value that is neither, the
    // volume limit must go on warning.
    QTest::newRow("account, unknown unit")
        << false << 5 << QStringLiteral("Tallix - 80 % des Volumen-Limits erreicht") << account80
        << QStringLiteral("Bei gleichbleibender Nutzung wird das Volumen-Limit von 1000 MB am "
                          "26.12. erreicht.");
    QTest::newRow("all users, time unit")
        << true << 1 << QStringLiteral("Tallix - 80 % des Gesamt-Volumenlimits erreicht") << all80
        << QStringLiteral("Bei gleichbleibender Nutzung wird das Gesamt-Volumenlimit von 1000 MB "
                          "am 26.12. erreicht.");
}

void TestForecast::volumeWarnings()
{
    QFETCH(bool, allUsers);
    QFETCH(int, limitIndex);
    QFETCH(QString, summary80);
    QFETCH(QString, body80);
    QFETCH(QString, forecast);

    Rig rig;
    // Money limits that are far away.
    rig.setLimits(limitIndex, {1000, 1000, 1000}, 1000);
    if (allUsers)
        rig.engine.settings.AllUserVolumeLimit = 1000000000;
    else
        rig.user(0).VolumeLimit = 1000000000;
    // Shared between two accounts in the case of all users, so the engine has to add them up. Only
    // even numbers survive the halving unchanged.
    const auto setVolume = [&](quint64 bytes) {
        if (allUsers)
            rig.user(0).ActualVolume = rig.user(1).ActualVolume = bytes / 2;
        else
            rig.user(0).ActualVolume = bytes;
    };
    // 40 MB a day leave 600 MB for 15 more days, hence the 26th. At 40 % no threshold is near, so
    // the forecast stands alone.
    setVolume(400000000);
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.bodies(), QStringList{forecast});
    QCOMPARE(rig.notifier.notices[0].summary,
             QStringLiteral("Tallix - Prognose für ") +
                 (allUsers ? QStringLiteral("alle Benutzer") : QStringLiteral("Nutzer 1")));
    rig.notifier.notices.clear();

    // The pace has nearly doubled, yet the forecast was already told, and 79 % is just short of
    // the first threshold.
    setVolume(790000000);
    rig.engine.CheckLimits();
    QVERIFY(rig.notifier.notices.isEmpty());
    setVolume(810000000);
    rig.engine.CheckLimits();
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 1);
    QCOMPARE(rig.notifier.notices[0].summary, summary80);
    QCOMPARE(rig.notifier.notices[0].body, body80);
    QCOMPARE(rig.notifier.notices[0].urgency, NoticeUrgency::Normal);
    setVolume(950000000);
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 2);
    QVERIFY(rig.notifier.notices[1].summary.contains(QStringLiteral("90 %")));
    // Past the limit: only its own notice, the critical one.
    setVolume(1000000002);
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 3);
    QCOMPARE(rig.notifier.notices[2].summary, QStringLiteral("Tallix - Volumen überschritten"));
    QCOMPARE(rig.notifier.notices[2].urgency, NoticeUrgency::Critical);
    rig.engine.CheckLimits();
    QCOMPARE(rig.notifier.notices.size(), 3);
}

// What was told of a volume limit is kept as the others are, and only
// then: a file without volume limits gains no keys.
void TestForecast::volumeWarningsKeptOnlyWhenTold()
{
    QTemporaryDir dir;
    {
        Rig first(dir.path());
        first.setLimits(0, {20, -1, -1}, -1);
        first.user(0).ActualCost = 16.5;
        first.engine.CheckLimits();
        QVERIFY(first.engine.SaveFile());
        const QByteArray saved = readBytes(first.files.configFile);
        QVERIFY(saved.contains("Warned 0=80"));
        // With money limits only, the keys for volumes must be absent from the file, while the
        // money warning is written.
        QVERIFY(!saved.contains("VolumeWarned"));
        QVERIFY(!saved.contains("VolumeForecastWarned"));

        first.user(1).VolumeLimit = 1000000;
        // 850000 of 1000000 bytes is 85 %. At 85000 a day the rest is used up in less than two
        // days, so the forecast is latched as well.
        first.user(1).ActualVolume = 850000; // 80 %, and the forecast
        first.engine.CheckLimits();
        QVERIFY(first.engine.SaveFile());
    }
    Rig second(dir.path());
    QVERIFY(second.engine.OpenFile());
    QCOMPARE(second.user(1).VolumeLimit, qint64(1000000));
    // Latch 5 belongs to the volume of account 1 and latch 0 to the money or time limit of account
    // 0. The two kinds are kept apart, so neither hides the other's warnings.
    QCOMPARE(second.engine.warnings.latches[5].levels, QStringLiteral("80"));
    QVERIFY(second.engine.warnings.latches[5].forecast);
    QCOMPARE(second.engine.warnings.latches[0].levels, QStringLiteral("80"));
    second.engine.CheckLimits();
    QVERIFY(second.notifier.notices.isEmpty());
}

void TestForecast::forecastText()
{
    Rig rig;
    rig.user(0).ActualCost = 10;
    rig.user(0).ActualTime = 5 * kHour;
    // The period ends at midnight on 1 January, and the text names the last day that belongs to
    // it, 31 December. 10 Euro and 5 hours times 3.1 give 31 Euro and 15:30.
    QCOMPARE(rig.engine.ForecastText(0),
             QStringLiteral("Prognose bis 31.12.: 31,00 Euro; 15:30:00"));
    rig.user(0).Name = QStringLiteral("Anna");
    QCOMPARE(rig.engine.TrayTipText(),
             QStringLiteral("Benutzer: Anna; Kosten: 10,00 Euro; Zeit: 05:00:00\n"
                            "Prognose bis 31.12.: 31,00 Euro; 15:30:00"));
    // All users' line with the all-users counters.
    rig.user(1).ActualCost = 20;
    // Switches the tooltip to all users. Its forecast must follow: 10 + 20 Euro become 93, while
    // the time stays at 15:30 since only account 0 was online.
    rig.engine.settings.TrayHint = 2;
    QVERIFY(rig.engine.TrayTipText().endsWith(
        QStringLiteral("\nPrognose bis 31.12.: 93,00 Euro; 15:30:00")));
    rig.engine.settings.DeleteDayCounter = 1;
    QCOMPARE(rig.engine.ForecastText(0), QString());
    // Without a forecast the line break goes too, so the tooltip does not end in an empty line.
    QVERIFY(!rig.engine.TrayTipText().contains(QLatin1Char('\n')));
}

// The volume joins the line where the period counted one: decimal units.
void TestForecast::forecastTextWithVolume()
{
    Rig rig;
    rig.user(0).ActualCost = 10;
    rig.user(0).ActualTime = 5 * kHour;
    rig.user(0).ActualVolume = 1000000000;
    QCOMPARE(rig.engine.ForecastText(0),
             QStringLiteral("Prognose bis 31.12.: 31,00 Euro; 15:30:00; 3,1 GB"));
    // The same line in pieces, joined by "; " in the text; the tooltip can thus leave out single
    // parts. The extra parentheses are needed because the commas inside the braces would otherwise
    // split the macro's arguments.
    QCOMPARE(rig.engine.ForecastParts(0),
             (QStringList{"Prognose bis 31.12.: 31,00 Euro", "15:30:00", "3,1 GB"}));
    // All users: 1 GB and 450 MB so far, 3,1 × as much by the end.
    rig.user(1).ActualVolume = 450000000;
    // 1.45 GB times 3.1 is 4.495 GB, shown with one decimal as 4,5.
    QCOMPARE(rig.engine.ForecastText(3),
             QStringLiteral("Prognose bis 31.12.: 31,00 Euro; 15:30:00; 4,5 GB"));
    // Nothing counted: no volume.
    rig.user(0).ActualVolume = 0;
    QCOMPARE(rig.engine.ForecastText(0),
             QStringLiteral("Prognose bis 31.12.: 31,00 Euro; 15:30:00"));
}

// The tooltip holds 127 characters: the counters come first; of the forecast
// line only whole parts, each left out when it does not fit.
void TestForecast::trayTipKeepsWholeParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("tip");

    QTest::newRow("offline: the whole line")
        << "Anna" << false
        << "Benutzer: Anna; Kosten: 10,00 Euro; Zeit: 05:00:00\n"
           "Prognose bis 31.12.: 31,00 Euro; 15:30:00; 3,1 GB";
    // 123 characters with the time; the volume would make 131.
    QTest::newRow("online: the volume left out")
        << "Anna" << true
        << "Benutzer: Anna; Kosten: 10,00 Euro; Zeit: 05:00:00; Volumen: 1,2 MB (Konto: 1 GB)\n"
           "Prognose bis 31.12.: 31,00 Euro; 15:30:00";
    // 118 characters up to the cost: the time does not fit, the volume does.
    QTest::newRow("online: the time left out")
        << "Anna Lena" << true
        << "Benutzer: Anna Lena; Kosten: 10,00 Euro; Zeit: 05:00:00; Volumen: 1,2 MB (Konto: 1 "
           "GB)\nPrognose bis 31.12.: 31,00 Euro; 3,1 GB";
    // The counters alone come to 137 characters. They are cut hard at 127, and no room is left for
    // a line break or a forecast.
    const QString longName(60, QLatin1Char('x'));
    QTest::newRow("a long name: the counters cut, no forecast")
        << longName << true
        << QString(QStringLiteral("Benutzer: ") + longName +
                   QStringLiteral("; Kosten: 10,00 Euro; Zeit: 05:00:00; Volumen: 1,2 MB (Konto: "
                                  "1 GB)"))
               .left(127);
}

void TestForecast::trayTipKeepsWholeParts()
{
    QFETCH(QString, name);
    QFETCH(bool, online);
    QFETCH(QString, tip);
    Rig rig;
    rig.user(0).Name = name;
    rig.user(0).ActualCost = 10;
    rig.user(0).ActualTime = 5 * kHour;
    rig.user(0).ActualVolume = 1000000000;
    rig.engine.st.WasOnline = online;
    rig.engine.st.LastVolumeKnown = online;
    // Both directions of the last connection are added for the tooltip: 1000000 + 200000 bytes
    // show as 1,2 MB. The account's own total appears beside it in brackets.
    rig.engine.st.LastVolume = {1000000, 200000};
    const QString got = rig.engine.TrayTipText();
    QCOMPARE(got, tip);
    QVERIFY(got.size() <= 127);
}

void TestForecast::wholeBytes_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<quint64>("whole");
    QTest::newRow("nothing") << 0.0 << quint64(0);
    QTest::newRow("below nothing") << -3.0 << quint64(0);
    QTest::newRow("half rounds up") << 2.5 << quint64(3);
    QTest::newRow("below half rounds down") << 2.49 << quint64(2);
    // Above 2^53 a double can hold only even whole numbers, and this is the first one. Rounding
    // must give it back unchanged.
    QTest::newRow("beyond 2^53") << 9007199254740994.0 << quint64(9007199254740994);
    // The value does not fit into 64 bits, and converting it directly would be undefined in C++.
    // The largest number is expected instead.
    QTest::newRow("2^64 and more") << 3e19 << ~quint64(0);
}

void TestForecast::wholeBytes()
{
    QFETCH(double, bytes);
    QFETCH(quint64, whole);
    QCOMPARE(tallix::wholeBytes(bytes), whole);
}

// Runs without a graphical application, so no display is needed. The moc file has to be included
// below, since the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestForecast)
#include "tst_forecast.moc"
