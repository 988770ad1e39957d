/*
 * Runs a ChargeEngine against a settable clock, a fake front end, a fake online probe and a fake
 * dial-up service, and checks what it charges, shows, logs and saves. A test sets tariffs and
 * settings, moves the clock and calls the engine's tick by hand; the tick that finds the line up
 * opens the connection, later ones charge the time passed, and the one that finds it down closes
 * it. Expected amounts are in euro, while tariff rates are in cents per minute. Log and
 * configuration are written aside, so a test has to flush before it reads them.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "log/LogReader.h"
#include "support/FakeDialUp.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <stdexcept>

using namespace tallix;
using namespace tallix::test;

namespace {

// One engine with its fakes, charging connection entry 0.
struct Rig
{
    // The engine is built from the clock, the front end, the probe and the folder, so those
    // members have to stand before it: C++ constructs members in the order of declaration and
    // destroys them in reverse, which also ends the engine before its folder is removed.
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    FakeDialUp dialUp;
    QTemporaryDir dir;
    // The engine's files lie in the temporary folder, so a test can read, block or damage them
    // without touching another test's files.
    ChargeEngine engine{clock, front, &probe, engineFilesIn(dir.path())};

    // Noon on a Wednesday by default, far from midnight and from a weekend, so a test that doesn't
    // set the time meets no change of day in its first hours.
    explicit Rig(QDateTime start = QDateTime(QDate(2024, 3, 6), QTime(12, 0)))
    {
        engine.setDialUpApi(&dialUp);
        clock.set(start);
        // The reset comes before the entry and the settings below are filled in, since it would
        // put defaults over them.
        engine.ResetToDefaults();
        dialUp.addEntry(QStringLiteral("Arcor"), QStringLiteral("0191"), QStringLiteral("011"));
        engine.connections.entries[0].Number = QStringLiteral("490191011");
        engine.connections.count = 1;
        engine.settings.AutoSave = false;
        // 0 asks the system through the probe, 1 goes by the dial-up connection. The tests start
        // from 0 with no set-up allowance, so the start of a connection is the moment of the tick
        // that sees it.
        engine.settings.GetOnline = 0;
        engine.settings.DFUConnect = 0;
    }

    // A reference into the engine's own table, so a change takes effect on the next tick. The
    // weekend table counts only where SpecialforWeekend is set for the entry.
    TariffTable& weekday() { return engine.connections.entries[0].weekday; }
    TariffTable& weekend() { return engine.connections.entries[0].weekend; }

    // Hour holds the end of each band. With 24 in the first place that band covers the whole day,
    // and only the first rate is ever used. A rate of 6.0 cents per minute comes to 0.001 euro for
    // one second.
    void flatRate(double rate, int timeIndex)
    {
        weekday().Hour = {24, 24, 24, 24, 24};
        weekday().HourCost = {rate, 0, 0, 0, 0};
        weekday().TimeIndex = timeIndex;
    }

    // The clock is set first because the tick reads its time from it. Time between two calls
    // doesn't exist for the engine: a jump of an hour is one late tick, not 3600 ticks.
    void tickAt(const QDateTime& t)
    {
        clock.set(t);
        engine.TimerTimer();
    }
    void tickAfter(double seconds)
    {
        clock.advanceSeconds(seconds);
        engine.TimerTimer();
    }
    // Online both ways: the system's answer and a dial-up connection of entry 0.
    void goOnline()
    {
        // Both sources are set, so the same call works for either value of GetOnline. A connection
        // that is already there is kept, and a second call doesn't dial again.
        probe.online = true;
        if (dialUp.connections.isEmpty())
            dialUp.dial(QStringLiteral("Arcor"));
        engine.TimerTimer();
    }
    // The clock isn't moved here. A test that advances it first gets the remaining time charged by
    // this one closing tick.
    void goOffline()
    {
        probe.online = false;
        dialUp.dropAll();
        engine.TimerTimer();
    }
    const UserAccount& user(int i = 0) const { return engine.users[static_cast<std::size_t>(i)]; }
};

// Turns a duration in days into whole seconds. Going through rounded milliseconds matters: 90
// seconds stored as a fraction of a day may come out a hair below 90, and plain truncation would
// then give 89.
int secondsOf(double d)
{
    return static_cast<int>(roundedMilliseconds(d) / 1000);
}

// Amounts are sums of binary fractions, so they are compared with an absolute tolerance, far below
// the 0.001 euro of the smallest interval used. Qt's own comparison of doubles is relative and
// would reject a tiny remainder where 0 is expected.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// A macro and not a function, so that a failed check returns from the test itself and is reported
// at the line that used it. Arguments may be evaluated more than once and must have no side
// effects.
#define QCOMPARE_MONEY(actual, expected)                                                           \
    QVERIFY2(near(actual, expected),                                                               \
             qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 17).arg(expected)))

} // namespace

// Qt Test calls the private slots in the order of declaration, and a slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. Each test builds its own
// Rig, so no counters, files or clock carry over from one to the next.
class TestChargeEngine : public QObject
{
    Q_OBJECT

private slots:
    void billing_data();
    void billing();
    void setUpAllowance_data();
    void setUpAllowance();
    void connectionShorterThanAllowance();
    void bandChangeCommitsWithCarriedSeconds_data();
    void bandChangeCommitsWithCarriedSeconds();
    void allowanceBeforeBandBoundary();
    void chargedBeforeFirstIntervalIsLogged_data();
    void chargedBeforeFirstIntervalIsLogged();
    void allowanceIntoAnotherInterval();
    void unchangedRateAtFullHourDoesNotCommit();
    void weekendAtMidnight();
    void billingIntervalChangesAtMidnight_data();
    void billingIntervalChangesAtMidnight();
    void autoSaveTickCount_data();
    void autoSaveTickCount();
    void checkIntervall_data();
    void checkIntervall();
    void timeString_data();
    void timeString();
    void moneyText_data();
    void moneyText();
    void encTime_data();
    void encTime();
    void onlineSecsCountMagnitudeAndCarry();
    void checkStartTimeReportsOncePerLock();
    void stateMachineThroughOneConnection();
    void endOfConnectionSummary_data();
    void endOfConnectionSummary();
    void nestedTickDuringUserQuestion();
    void trayTip_data();
    void trayTip();
    void trayTipIsCut();
    void unexpectedFailureIsReported();
    void quitAsksFirst_data();
    void quitAsksFirst();
    void timePeriodText_data();
    void timePeriodText();
    void statusTexts();
    void shutdownWhileOnline();
    void savedWhenConnectionEnds();
    void logPathThatCannotBeCreated_data();
    void logPathThatCannotBeCreated();
    void logPathNamingAnotherFile();
};

// Every begun interval is charged at its beginning.
void TestChargeEngine::billing_data()
{
    // The index picks the length of the billing interval: 0 is one second, 1 ten seconds, 2 a
    // minute and 3 three minutes. The gauge columns give the length of the interval and the
    // seconds gone in the current one.
    QTest::addColumn<int>("timeIndex");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("cost");
    QTest::addColumn<int>("gaugeMax");
    QTest::addColumn<int>("gaugePosition");

    // One minute at 3.9 cents is due at once: 0.039 euro with no time passed. The gauge limit is
    // still -1, as the interval's length is only expected there after a tick of a running
    // connection.
    QTest::newRow("per minute, first tick") << 2 << 3.9 << 0 << 0.039 << -1 << 0;
    QTest::newRow("per minute, 59 s") << 2 << 3.9 << 59 << 0.039 << 60 << 59;
    // At exactly 60 seconds the second minute has begun, so the cost doubles and the gauge falls
    // back to 0.
    QTest::newRow("per minute, 60 s") << 2 << 3.9 << 60 << 0.078 << 60 << 0;
    QTest::newRow("per second, first tick") << 0 << 6.0 << 0 << 0.001 << -1 << 0;
    // 100 seconds passed and one more begun make 101 intervals of 0.001.
    QTest::newRow("per second, 100 s") << 0 << 6.0 << 100 << 0.101 << 1 << 0;
    QTest::newRow("10 seconds, 9 s") << 1 << 6.0 << 9 << 0.01 << 10 << 9;
    // 25 seconds touch three intervals of ten seconds at 0.01 each, and the third is 5 seconds
    // old.
    QTest::newRow("10 seconds, 25 s") << 1 << 6.0 << 25 << 0.03 << 10 << 5;
    QTest::newRow("three minutes, first tick") << 3 << 2.0 << 0 << 0.06 << -1 << 0;
    QTest::newRow("three minutes, 179 s") << 3 << 2.0 << 179 << 0.06 << 180 << 179;
    // An interval of three minutes at 2.0 cents per minute costs 0.06, and at 180 seconds the
    // second one begins.
    QTest::newRow("three minutes, 180 s") << 3 << 2.0 << 180 << 0.12 << 180 << 0;
    QTest::newRow("unknown interval charges nothing") << 7 << 2.0 << 30 << 0.0 << -1 << 0;
}

void TestChargeEngine::billing()
{
    QFETCH(int, timeIndex);
    QFETCH(double, rate);
    QFETCH(int, seconds);
    QFETCH(double, cost);
    QFETCH(int, gaugeMax);
    QFETCH(int, gaugePosition);

    Rig rig;
    rig.flatRate(rate, timeIndex);
    rig.goOnline();
    // The rows with 0 seconds look at the opening tick alone. Another tick at the same time would
    // already take the path of a running connection and set the gauge.
    if (seconds > 0)
        rig.tickAfter(seconds);

    QCOMPARE_MONEY(rig.user().ActualCost, cost);
    QCOMPARE_MONEY(rig.user().AllCost, cost);
    QCOMPARE_MONEY(rig.engine.st.LastCost, cost);
    // Index 7 has no interval and counts no online time, so the row's seconds can't be expected in
    // the durations.
    if (timeIndex <= 3) {
        QCOMPARE(secondsOf(rig.user().ActualTime), seconds);
        QCOMPARE(secondsOf(rig.engine.st.LastDuration), seconds);
    }
    QCOMPARE(rig.front.gaugeMax, gaugeMax);
    QCOMPARE(rig.front.gaugePosition, gaugePosition);
    // Other accounts are untouched.
    QCOMPARE(rig.user(1).ActualCost, 0.0);
}

void TestChargeEngine::setUpAllowance_data()
{
    QTest::addColumn<int>("getOnline");
    QTest::addColumn<int>("allowance");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<double>("cost");
    QTest::addColumn<int>("onlineSeconds");

    // Asking the system: the allowance lies before the detected start.
    QTest::newRow("system, 10 s, first tick") << 0 << 10 << 0 << 0.001 << 0;
    // The start lies 10 seconds back, so after one second 11 have passed and the twelfth has
    // begun: 0.012. The opening tick before it charged a single interval; the seconds of the
    // allowance are caught up by the next tick.
    QTest::newRow("system, 10 s, one second on") << 0 << 10 << 1 << 0.012 << 11;
    QTest::newRow("system, 60 s, first tick") << 0 << 60 << 0 << 0.001 << 0;
    // 61 seconds passed plus one begun give 62 times 0.001.
    QTest::newRow("system, 60 s, one second on") << 0 << 60 << 1 << 0.062 << 61;
    // Dial-up: charging starts after the allowance; nothing moves before.
    QTest::newRow("dial-up, 10 s, within allowance") << 1 << 10 << 9 << 0.001 << 0;
    // Ten of the 15 seconds are allowance. Five count as online time, and with the one begun they
    // make six intervals.
    QTest::newRow("dial-up, 10 s, 15 s on") << 1 << 10 << 15 << 0.006 << 5;
}

void TestChargeEngine::setUpAllowance()
{
    QFETCH(int, getOnline);
    QFETCH(int, allowance);
    QFETCH(int, secondsLater);
    QFETCH(double, cost);
    QFETCH(int, onlineSeconds);

    Rig rig;
    rig.engine.settings.GetOnline = getOnline;
    rig.engine.settings.DFUConnect = allowance;
    rig.flatRate(6.0, 0);
    // Read before the connection opens. The clock stands still until a test moves it, so the
    // opening tick sees this same time.
    const double detected = rig.clock.now();
    rig.goOnline();
    // The sign follows the mode: the system reports a line that has been up for a while, so the
    // start moves back, while a dial-up connection is seen before it is set up, so the start moves
    // ahead.
    const double expectedStart = detected + (getOnline == 0 ? -allowance : allowance) * kSecond;
    // Times are in days here, so the tolerance is about a tenth of a millisecond.
    QVERIFY(std::abs(rig.engine.st.LastStart - expectedStart) < 1e-9);
    if (secondsLater > 0)
        rig.tickAfter(secondsLater);
    QCOMPARE_MONEY(rig.user().ActualCost, cost);
    QCOMPARE(secondsOf(rig.user().ActualTime), onlineSeconds);
}

void TestChargeEngine::connectionShorterThanAllowance()
{
    Rig rig;
    rig.engine.settings.GetOnline = 1;
    rig.engine.settings.DFUConnect = 10;
    rig.engine.settings.ShowEndMessage = true;
    rig.flatRate(6.0, 2);
    rig.goOnline();
    // The line drops after 5 of the 10 seconds, while the start of charging still lies 5 seconds
    // ahead. The first minute was charged when the connection was seen and stays charged: one
    // minute at 6.0 cents is 0.06.
    rig.clock.advanceSeconds(5);
    rig.goOffline();

    QCOMPARE_MONEY(rig.user().ActualCost, 0.06);
    // The base has the amount too, so it has been committed and a later connection adds to it.
    QCOMPARE_MONEY(rig.user().ActualCostBase, 0.06);
    QVERIFY2(rig.front.messages.isEmpty(), "no summary for a connection that never started");
    // A start time of 0 means that no segment is open.
    QCOMPARE(rig.engine.st.StartTime, 0.0);
    QVERIFY(!rig.engine.st.WasOnline);
}

// A band boundary: the segment is committed at the old rate with the seconds
// of the begun interval carried into the new segment. Hour 1 commits too.
void TestChargeEngine::bandChangeCommitsWithCarriedSeconds_data()
{
    QTest::addColumn<int>("boundary");
    QTest::newRow("18 h") << 18;
    QTest::newRow("1 h") << 1;
    QTest::newRow("midnight") << 0;
}

void TestChargeEngine::bandChangeCommitsWithCarriedSeconds()
{
    QFETCH(int, boundary);
    Rig rig;
    // A band can't end at hour 0, so the change at midnight is made by the wrap from the last band
    // to the first: 4.0 from 23:00 on, 2.0 from 00:00. In the other rows the first band simply
    // ends at the boundary. Either way the rate falls from 4.0 to 2.0.
    if (boundary == 0) {
        rig.weekday().Hour = {23, 24, 24, 24, 24};
        rig.weekday().HourCost = {2.0, 4.0, 0, 0, 0};
    } else {
        rig.weekday().Hour = {boundary, 24, 24, 24, 24};
        rig.weekday().HourCost = {4.0, 2.0, 0, 0, 0};
    }
    rig.weekday().TimeIndex = 2;
    const QDateTime at(QDate(2024, 3, 6), QTime(boundary, 0));
    // Ninety seconds before the boundary leave the second minute half used when the rate changes.
    rig.clock.set(at.addSecs(-90));
    rig.goOnline();
    QCOMPARE_MONEY(rig.user().ActualCost, 0.04);
    rig.tickAt(at.addSecs(-30));
    QCOMPARE_MONEY(rig.user().ActualCost, 0.08);

    rig.tickAt(at);
    QCOMPARE_MONEY(rig.user().ActualCostBase, 0.08);
    // 90 seconds are one full minute and 30 seconds of the next, which is already paid at the old
    // rate. Without the carry the new segment would begin a fresh minute and charge those 30
    // seconds twice.
    QCOMPARE(rig.engine.st.CarrySeconds, 30);
    QCOMPARE(rig.engine.st.StartTime, dayNumberFrom(at));
    QCOMPARE(secondsOf(rig.user().ActualTimeBase), 90);

    // 29 seconds and the 30 carried make 59, so nothing new is due. One second later the minute is
    // full and the next begins at the new rate: 0.08 + 0.02.
    rig.tickAt(at.addSecs(29));
    QCOMPARE_MONEY(rig.user().ActualCost, 0.08);
    rig.tickAt(at.addSecs(30));
    QCOMPARE_MONEY(rig.user().ActualCost, 0.10);
    QCOMPARE_MONEY(rig.engine.st.LastCost, 0.10);
    // The carry only shifts the billing and isn't counted as time again: 90 seconds before the
    // boundary and 30 after it.
    QCOMPARE(secondsOf(rig.user().ActualTime), 120);
}

// The set-up allowance moves the start back into the hour before a band
// boundary; the band of the hour the connection was seen in charges it, and
// the next full hour with the same rate commits nothing.
void TestChargeEngine::allowanceBeforeBandBoundary()
{
    Rig rig;
    rig.engine.settings.DFUConnect = 10;
    rig.weekday().Hour = {18, 24, 24, 24, 24};
    rig.weekday().HourCost = {4.0, 2.0, 0, 0, 0};
    rig.weekday().TimeIndex = 2;
    // Seen at 18:00:05 with 10 seconds of allowance, the connection starts at 17:59:55, in the
    // band of 4.0 cents. The expected first charge is 0.02, the rate of hour 18.
    const QDateTime at(QDate(2024, 3, 6), QTime(18, 0, 5));
    rig.clock.set(at);
    rig.goOnline();
    QCOMPARE_MONEY(rig.user().ActualCost, 0.02);
    const double start = rig.engine.st.StartTime;
    // 3604 seconds after the start, 60 minutes are full and one is begun, 61 in all.
    rig.tickAt(at.addSecs(3594)); // 18:59:59
    QCOMPARE_MONEY(rig.user().ActualCost, 0.02 + 60 * 0.02);
    rig.tickAt(at.addSecs(3595)); // 19:00:00
    // At 19:00:10 the connection is 3615 seconds old and the next minute begins at 3660. A commit
    // at 19:00 would have moved the start and could have charged a minute too early.
    rig.tickAt(at.addSecs(3605));
    QCOMPARE(rig.engine.st.StartTime, start);
    QCOMPARE_MONEY(rig.user().ActualCost, 0.02 + 60 * 0.02);
}

// A reset before every connection, with the start moved back by the set-up
// allowance, or a user question open while the line is up: what is charged
// before the first interval is the connection's, in the log as in the totals.
void TestChargeEngine::chargedBeforeFirstIntervalIsLogged_data()
{
    // Rule 3 resets before each connection, rule 1 never does.
    QTest::addColumn<int>("resetRule");
    QTest::addColumn<int>("allowance");
    QTest::newRow("reset each connection, allowance 10 s") << 3 << 10;
    QTest::newRow("reset each connection, allowance 60 s") << 3 << 60;
    QTest::newRow("never reset, allowance 10 s") << 1 << 10;
}

void TestChargeEngine::chargedBeforeFirstIntervalIsLogged()
{
    QFETCH(int, resetRule);
    QFETCH(int, allowance);
    Rig rig;
    rig.flatRate(6.0, 0); // 0,001 a second
    rig.engine.settings.DeleteDayCounter = resetRule;
    rig.engine.settings.DFUConnect = allowance;
    // The charge is measured as a difference in the overall total, so it doesn't depend on what
    // the reset rule does to the other counter.
    const double before = rig.user().AllCost;
    rig.goOnline();
    rig.tickAfter(50);
    // Half a second past the last tick no further interval has begun, so the closing tick must add
    // nothing.
    rig.clock.advanceSeconds(0.5);
    rig.goOffline();
    const double charged = rig.user().AllCost - before;
    // With an allowance of 10 seconds, 60 full seconds and one begun make 61 intervals, or 0.061.
    QCOMPARE_MONEY(charged, (1 + allowance + 50) * 0.001);
    QCOMPARE_MONEY(rig.engine.st.LastCost, charged);
    // The records are written aside; without waiting, the reader could find an incomplete log.
    rig.engine.flushLog();
    LogReader reader;
    QCOMPARE(reader.load(rig.engine.settings.LogPath), LogReader::Status::Loaded);
    // The connection may be spread over several records, for example when a commit splits it, so
    // the costs of all days are added up. The tolerance is wider than for amounts in memory, as
    // the log keeps its costs as text.
    double logged = 0;
    for (const qint64 day : reader.days())
        for (const LogRecord& r : reader.records(day))
            logged += r.cost;
    QVERIFY2(std::abs(logged - charged) < 1e-6, qPrintable(QString::number(logged)));
}

// In dial-up mode the set-up allowance moves the start past midnight into a
// day billed by three minutes: the first interval is that day's, charged when
// the connection is seen, and the next one three minutes after the start.
void TestChargeEngine::allowanceIntoAnotherInterval()
{
    const QDateTime midnight(QDate(2024, 3, 9), QTime(0, 0));
    // Seen on Friday at 23:59:50 with 30 seconds of allowance, the connection starts on Saturday
    // at 00:00:20.
    Rig rig(midnight.addSecs(-10));
    rig.engine.settings.GetOnline = 1;
    rig.engine.settings.DFUConnect = 30;
    rig.engine.connections.entries[0].SpecialforWeekend = true;
    // The fields of a table are given in the order band ends, rates, interval index.
    rig.weekday() = TariffTable{{24, 24, 24, 24, 24}, {6.0, 0, 0, 0, 0}, 0};
    rig.weekend() = TariffTable{{24, 24, 24, 24, 24}, {3.0, 0, 0, 0, 0}, 3};
    rig.goOnline();
    QCOMPARE_MONEY(rig.user().ActualCost, 0.09);
    // One tick a second takes the engine over midnight before the start is reached, where a change
    // of day could wrongly commit or charge. The last tick is at 00:04:50, and the second interval
    // began at 00:03:20, so two times 0.09 is due.
    for (int s = 1; s <= 300; ++s)
        rig.tickAt(midnight.addSecs(-10 + s));
    QCOMPARE_MONEY(rig.user().ActualCost, 0.18);
    QCOMPARE_MONEY(rig.engine.st.LastCost, 0.18);
}

void TestChargeEngine::unchangedRateAtFullHourDoesNotCommit()
{
    Rig rig;
    rig.weekday().Hour = {8, 18, 24, 24, 24};
    // Neighbouring bands with the same rate: passing 8:00 changes the band but not the price, and
    // only a change in price or interval may end a segment.
    rig.weekday().HourCost = {3.0, 3.0, 3.0, 0, 0};
    const QDateTime at(QDate(2024, 3, 6), QTime(8, 0));
    rig.clock.set(at.addSecs(-90));
    rig.goOnline();
    const double start = rig.engine.st.StartTime;
    rig.tickAt(at.addSecs(5));
    QCOMPARE(rig.engine.st.StartTime, start);
    QCOMPARE(rig.engine.st.CarrySeconds, 0);
    // 95 seconds are two begun minutes at 3.0 cents, just as if no boundary had been passed.
    QCOMPARE_MONEY(rig.user().ActualCost, 0.06);
}

// Friday 23:59 to Saturday 00:01 with a weekend table.
void TestChargeEngine::weekendAtMidnight()
{
    const QDateTime friday(QDate(2024, 3, 8), QTime(23, 59));
    // The test rests on this date being a Friday, so it checks that first.
    QCOMPARE(friday.date().dayOfWeek(), 5);
    Rig rig(friday);
    rig.engine.connections.entries[0].SpecialforWeekend = true;
    rig.weekday().Hour = {23, 24, 24, 24, 24};
    rig.weekday().HourCost = {3.0, 4.0, 0, 0, 0};
    rig.weekend().Hour = {1, 24, 24, 24, 24};
    rig.weekend().HourCost = {1.0, 2.0, 0, 0, 0};
    rig.goOnline();
    QCOMPARE_MONEY(rig.user().ActualCost, 0.04);
    QVERIFY(!rig.engine.st.WeekendTariff);

    // The tick comes one second late. At midnight Friday's second minute had begun at 4.0 cents,
    // which makes 0.08, and one second of it is used up, hence the carry of 1.
    rig.tickAt(friday.addSecs(61)); // 00:00:01 Saturday
    QCOMPARE_MONEY(rig.user().ActualCostBase, 0.08);
    QCOMPARE(rig.engine.st.CarrySeconds, 1);
    QVERIFY(rig.engine.st.WeekendTariff);
    // 59 seconds since the last tick and the carried one fill that minute. The next is charged
    // from the weekend table's first band: 1.0 cent, so 0.09.
    rig.tickAt(friday.addSecs(120)); // 00:01:00
    QCOMPARE_MONEY(rig.user().ActualCost, 0.09);
    QVERIFY(rig.front.status.ratePanel.startsWith(QStringLiteral("Wochenende: 1 Cent/Min.")));
}

// Friday and Saturday bill in different intervals: the segment ends at
// midnight with Friday's interval, and Saturday's begins where the interval
// begun last on Friday ends, charged at its beginning. No second is paid
// twice, and a tick that comes late changes nothing.
void TestChargeEngine::billingIntervalChangesAtMidnight_data()
{
    QTest::addColumn<double>("fridayRate");
    QTest::addColumn<int>("fridayIndex");
    QTest::addColumn<double>("saturdayRate");
    QTest::addColumn<int>("saturdayIndex");
    QTest::addColumn<int>("startBefore"); // seconds before midnight
    QTest::addColumn<int>("tickAfter");   // the first tick, seconds after midnight
    QTest::addColumn<double>("atMidnight");
    QTest::addColumn<int>("later"); // seconds after midnight
    QTest::addColumn<double>("atLater");

    // The three minutes begun at 23:59 are paid to 00:02; the seconds are
    // charged from then on.
    QTest::newRow("3 min to 1 s, other rate")
        << 3.0 << 3 << 6.0 << 0 << 60 << 0 << 0.09 << 10 << 0.09;
    // From 23:59 the three minutes run to 00:02:00. At that very second the first single second
    // begins and adds 0.001.
    QTest::newRow("3 min to 1 s, at the end of the paid interval")
        << 3.0 << 3 << 6.0 << 0 << 60 << 0 << 0.09 << 120 << 0.091;
    // Ten seconds past the paid interval, eleven have begun: 0.09 + 0.011.
    QTest::newRow("3 min to 1 s, later") << 3.0 << 3 << 6.0 << 0 << 60 << 0 << 0.09 << 130 << 0.101;
    // Here the rates are equal, so it is the differing interval alone that ends the segment.
    QTest::newRow("3 min to 1 s, same rate") << 3.0 << 3 << 3.0 << 0 << 60 << 0 << 0.09 << 10 << 0.09;
    // Begun at 23:59:10, the three minutes are paid to 00:02:10. Exactly then the first ten
    // seconds begin for 0.01.
    QTest::newRow("3 min to 10 s, paid interval ends inside one")
        << 3.0 << 3 << 6.0 << 1 << 50 << 0 << 0.09 << 130 << 0.10;
    // 120 seconds before midnight, then three minutes from 00:00.
    QTest::newRow("1 s to 3 min, same rate")
        << 6.0 << 0 << 6.0 << 3 << 120 << 0 << 0.12 + 0.18 << 179 << 0.30;
    // Friday's 120 seconds cost 0.12 and not 0.121, as the second beginning at midnight is already
    // Saturday's. The first three minutes add 0.18 and the next, at 00:03:00, another 0.18.
    QTest::newRow("1 s to 3 min, second interval")
        << 6.0 << 0 << 6.0 << 3 << 120 << 0 << 0.30 << 180 << 0.48;
    // A weekday billed by the second and a holiday by three minutes:
    // 23:59:00 to 00:02:30 costs 60 seconds and one interval.
    QTest::newRow("1 s to 3 min, other rate")
        << 6.0 << 0 << 3.0 << 3 << 60 << 0 << 0.15 << 150 << 0.15;
    // Friday is still charged for 60 seconds and not for 64: 0.06 + 0.09.
    QTest::newRow("1 s to 3 min, tick 4 s late")
        << 6.0 << 0 << 3.0 << 3 << 60 << 4 << 0.15 << 150 << 0.15;
    // The late tick must not shift the end of the paid interval, so at 00:02:10 the amount is the
    // same as with a punctual tick.
    QTest::newRow("3 min to 1 s, tick 4 s late")
        << 3.0 << 3 << 6.0 << 0 << 60 << 4 << 0.09 << 130 << 0.101;
    // An interval index that charges nothing, then three minutes from 00:00.
    QTest::newRow("nothing to 3 min") << 3.0 << 7 << 3.0 << 3 << 60 << 0 << 0.09 << 180 << 0.18;
}

void TestChargeEngine::billingIntervalChangesAtMidnight()
{
    QFETCH(double, fridayRate);
    QFETCH(int, fridayIndex);
    QFETCH(double, saturdayRate);
    QFETCH(int, saturdayIndex);
    QFETCH(int, startBefore);
    QFETCH(int, tickAfter);
    QFETCH(double, atMidnight);
    QFETCH(int, later);
    QFETCH(double, atLater);
    const QDateTime midnight(QDate(2024, 3, 9), QTime(0, 0));
    Rig rig(midnight.addSecs(-startBefore));
    rig.engine.connections.entries[0].SpecialforWeekend = true;
    rig.weekday() = TariffTable{{24, 24, 24, 24, 24}, {fridayRate, 0, 0, 0, 0}, fridayIndex};
    rig.weekend() = TariffTable{{24, 24, 24, 24, 24}, {saturdayRate, 0, 0, 0, 0}, saturdayIndex};
    rig.goOnline();
    // Brings Friday's charges up to its last second, so that the next tick has only the change of
    // day to deal with.
    rig.tickAt(midnight.addSecs(-1));
    rig.tickAt(midnight.addSecs(tickAfter));
    // Midnight itself is the new start, even where the tick came 4 seconds late.
    QCOMPARE(rig.engine.st.StartTime, dayNumberFrom(midnight));
    // An index that charges nothing counts no time either.
    const int friday = billingInterval(fridayIndex) ? startBefore : 0;
    QCOMPARE(secondsOf(rig.user().ActualTimeBase), friday);
    QCOMPARE_MONEY(rig.user().ActualCost, atMidnight);
    QCOMPARE_MONEY(rig.engine.st.LastCost, atMidnight);
    rig.tickAt(midnight.addSecs(later));
    QCOMPARE_MONEY(rig.user().ActualCost, atLater);
    QCOMPARE_MONEY(rig.engine.st.LastCost, atLater);
    // The time counted after midnight is the real one, whether or not its seconds were already
    // paid for by Friday's interval.
    QCOMPARE(secondsOf(rig.user().ActualTime), friday + later);
}

void TestChargeEngine::autoSaveTickCount_data()
{
    QTest::addColumn<int>("intervall");
    QTest::addColumn<int>("saveTick");
    // Saving comes after five minutes of ticks, and their number depends on the timer period: 300
    // ticks of one second pass, and the 301st saves and sets the counter to 0. With 5000 ms it is
    // the 61st, with 500 ms the 601st.
    QTest::newRow("1000 ms") << 2 << 301;
    QTest::newRow("5000 ms") << 10 << 61;
    QTest::newRow("500 ms") << 1 << 601;
}

void TestChargeEngine::autoSaveTickCount()
{
    QFETCH(int, intervall);
    QFETCH(int, saveTick);
    Rig rig;
    rig.engine.settings.AutoSave = true;
    rig.engine.CheckIntervall(intervall);
    // The clock moves one second per tick in each row, whatever the timer period, so the test
    // shows that ticks are counted and not elapsed time.
    for (int tick = 1; tick < saveTick; ++tick)
        rig.tickAfter(1);
    QCOMPARE(rig.engine.st.AutoSaveTicks, saveTick - 1);
    rig.tickAfter(1);
    QCOMPARE(rig.engine.st.AutoSaveTicks, 0);

    // With automatic saving switched off the counter must stay at 0, so that switching it on later
    // begins a full period.
    rig.engine.settings.AutoSave = false;
    rig.tickAfter(1);
    QCOMPARE(rig.engine.st.AutoSaveTicks, 0);
}

void TestChargeEngine::checkIntervall_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("period");
    // The setting counts half seconds and is valid from 1 to 10. Anything outside falls back to
    // 1000 ms, so 11 gives 1000 and not 5500, and neither 0 nor a negative value can reach the
    // timer.
    QTest::newRow("0") << 0 << 1000;
    QTest::newRow("1") << 1 << 500;
    QTest::newRow("2") << 2 << 1000;
    QTest::newRow("7") << 7 << 3500;
    QTest::newRow("10") << 10 << 5000;
    QTest::newRow("11") << 11 << 1000;
    QTest::newRow("1000") << 1000 << 1000;
    QTest::newRow("-3") << -3 << 1000;
}

void TestChargeEngine::checkIntervall()
{
    QFETCH(int, value);
    QFETCH(int, period);
    Rig rig;
    rig.engine.CheckIntervall(value);
    QCOMPARE(rig.engine.st.timerPeriodMs, period);
    QCOMPARE(rig.engine.timer().interval(), period);
}

void TestChargeEngine::timeString_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00:00";
    QTest::newRow("59 s") << 59 * kSecond << "00:00:59";
    QTest::newRow("1:02:03") << 3723 * kSecond << "01:02:03";
    // Hours run on past 24 and no days are split off: a day and a half is 36 hours. From 100 hours
    // on the field simply gets wider.
    QTest::newRow("a day and a half") << 1.5 << "36:00:00";
    QTest::newRow("100 hours") << 100.0 / 24 << "100:00:00";
    QTest::newRow("rounded to the millisecond") << 0.9996 / 86400 << "00:00:01";
    // What a damaged log may hold: shown by its magnitude, capped, never
    // wrapped into negative numbers.
    QTest::newRow("negative") << -3723 * kSecond << "01:02:03";
    // 24 thousand million hours are too many for a 32-bit integer, so the hours need a wider type.
    QTest::newRow("a billion days") << 1e9 << "24000000000:00:00";
    QTest::newRow("beyond, capped") << 1e15 << "24000000000:00:00";
    QTest::newRow("infinite, capped") << -std::numeric_limits<double>::infinity()
                                      << "24000000000:00:00";
    // A value that is not a number compares false with any limit, so a cap alone wouldn't catch
    // it.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "00:00:00";
}

void TestChargeEngine::timeString()
{
    QFETCH(double, duration);
    QFETCH(QString, text);
    Rig rig;
    QCOMPARE(rig.engine.GetTimeString(duration), text);
}

void TestChargeEngine::moneyText_data()
{
    QTest::addColumn<int>("round");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << 2 << 0.039 << "####0.00"
                                  << "0,04 Euro";
    QTest::newRow("no thousands separator") << 2 << 12345.5 << "####0.00"
                                            << "12345,50 Euro";
    // A half is rounded away from zero, not to the even neighbour, so 2.5 gives 3. The pattern
    // keeps its point even with no decimals, while the text shows no comma.
    QTest::newRow("no decimals") << 0 << 2.5 << "####0."
                                 << "3 Euro";
    QTest::newRow("five decimals") << 5 << 0.1 + 0.2 << "####0.00000"
                                   << "0,30000 Euro";
    // The double nearest to 1.005 lies slightly below it and would give 1,00 if rounded directly.
    // Rounding to 15 significant digits first restores 1.005, and the half then goes up.
    QTest::newRow("half up after 15 digits") << 2 << 1.005 << "####0.00"
                                             << "1,01 Euro";
    QTest::newRow("zero") << 3 << 0.0 << "####0.000"
                          << "0,000 Euro";
    QTest::newRow("carry into integer") << 1 << 9.96 << "####0.0"
                                        << "10,0 Euro";
}

void TestChargeEngine::moneyText()
{
    QFETCH(int, round);
    QFETCH(double, amount);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    Rig rig;
    rig.engine.settings.Round = round;
    QCOMPARE(rig.engine.GetFormatString(), pattern);
    QCOMPARE(rig.engine.MoneyText(amount), text);
}

void TestChargeEngine::encTime_data()
{
    // The input is in hours and the result in days, like other durations: 0.25 hours is 900
    // seconds. Values over 24 hours must not wrap at a day.
    QTest::addColumn<double>("hours");
    QTest::addColumn<int>("seconds");
    QTest::newRow("quarter hour") << 0.25 << 900;
    QTest::newRow("an hour and a half") << 1.5 << 5400;
    QTest::newRow("25.5 h") << 25.5 << 91800;
    QTest::newRow("two days") << 48.0 << 172800;
}

void TestChargeEngine::encTime()
{
    QFETCH(double, hours);
    QFETCH(int, seconds);
    Rig rig;
    QCOMPARE(secondsOf(rig.engine.EncTime(hours)), seconds);
}

void TestChargeEngine::onlineSecsCountMagnitudeAndCarry()
{
    Rig rig;
    // A start that lies ahead, as with the dial-up allowance, gives a negative duration, and its
    // size alone is counted.
    QCOMPARE(rig.engine.GetOnlineSecs(-10 * kSecond), 10);
    // The whole day counts as well: 86400 + 61.
    QCOMPARE(rig.engine.GetOnlineSecs(1.0 + 61 * kSecond), 86461);
    rig.engine.st.CarrySeconds = 30;
    // Seconds carried over from the previous segment are added: 15 + 30.
    QCOMPARE(rig.engine.GetOnlineSecs(15 * kSecond), 45);
}

void TestChargeEngine::checkStartTimeReportsOncePerLock()
{
    Rig rig;
    rig.engine.settings.DFUConnect = 10;
    // The argument is in milliseconds and matches the allowance of 10 seconds, so the start is as
    // far from the clock as the check permits.
    rig.engine.StartSegment(10000);
    QVERIFY(rig.engine.CheckStartTime());

    // The allowance was made shorter meanwhile.
    rig.engine.settings.DFUConnect = 9;
    // With 9 seconds allowed the same start is out of range. The check then reports it, puts the
    // start to the present time and returns false.
    QVERIFY(!rig.engine.CheckStartTime());
    QCOMPARE(rig.engine.st.StartTime, rig.clock.now());
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.front.messages[0].title, QStringLiteral("Tallix - Fehlercode 4500"));
    // Day 45357 is 6 March 2024. Only the part up to the decimal comma is compared, as the time of
    // day follows as a long fraction.
    QVERIFY(rig.front.messages[0].text.startsWith(
        QStringLiteral("Die Variable \"StartTime\" enthielt den ungültigen Wert \"45357,")));
    rig.engine.settings.DFUConnect = 10;
    QVERIFY(rig.engine.st.ErrorLock);

    // The allowance fits again, so it is the zero alone that fails here. The lock left by the
    // first report holds back a second message, but the start is still repaired.
    rig.engine.st.StartTime = 0;
    QVERIFY(!rig.engine.CheckStartTime());
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.engine.st.StartTime, rig.clock.now());
}

void TestChargeEngine::stateMachineThroughOneConnection()
{
    Rig rig;
    rig.engine.settings.TrayIconIndex = 1;
    rig.flatRate(3.9, 2);
    // A tick with no connection must leave the state closed.
    rig.engine.TimerTimer();
    QVERIFY(!rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.StartTime, 0.0);

    const QDateTime start(QDate(2024, 3, 6), QTime(12, 0, 1));
    rig.clock.set(start);
    rig.goOnline();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.front.trayPicture, 3);
    QVERIFY(rig.front.status.online);
    QCOMPARE(rig.front.lastStartText, QStringLiteral("06.03.2024 um 12:00:01 Uhr"));
    QCOMPARE(rig.engine.st.LastStart, dayNumberFrom(start));
    QCOMPARE(rig.engine.st.LastHour, std::optional<int>(12));

    // 130 seconds are two full minutes and one begun.
    rig.tickAfter(130);
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE_MONEY(rig.user().ActualCost, 3 * 0.039);
    // The base holds just the interval charged at the opening. A running tick works out the total
    // from this base and the time passed and doesn't add to the previous total, so repeated ticks
    // can't count an interval twice.
    QCOMPARE(rig.user().ActualCostBase, 0.039);

    const int labelUpdates = rig.front.labelUpdates;
    rig.clock.advanceSeconds(10);
    rig.goOffline();
    QVERIFY(!rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.StartTime, 0.0);
    // No value at all stands for "no hour seen", since 0 is a real hour.
    QCOMPARE(rig.engine.st.LastHour, std::nullopt);
    QCOMPARE(rig.engine.st.CarrySeconds, 0);
    QCOMPARE(rig.front.trayPicture, 4);
    QVERIFY(!rig.front.status.online);
    QCOMPARE(rig.front.gaugePosition, 0);
    // The closing tick refreshes the labels exactly once.
    QCOMPARE(rig.front.labelUpdates, labelUpdates + 1);
    // Committed: the bases now hold the connection.
    QCOMPARE_MONEY(rig.user().ActualCostBase, 3 * 0.039);
    // The ten seconds since the last tick are counted by the closing tick, but 140 seconds still
    // lie in the third minute, so the cost stays.
    QCOMPARE(secondsOf(rig.user().AllTimeBase), 140);
    QCOMPARE(secondsOf(rig.engine.st.LastDurationBase), 140);
    QVERIFY(rig.front.messages.isEmpty()); // no summary unless asked for

    // The next connection continues the counters and restarts the last one.
    rig.clock.advanceSeconds(100);
    rig.goOnline();
    // The account goes on from the committed amount, while the values for the last connection
    // begin again from one interval.
    QCOMPARE_MONEY(rig.user().ActualCost, 4 * 0.039);
    QCOMPARE_MONEY(rig.engine.st.LastCost, 0.039);
    QCOMPARE(rig.engine.st.LastDuration, 0.0);
}

void TestChargeEngine::endOfConnectionSummary_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("duration");
    QTest::newRow("under a day") << 3723 << "01:02:03";
    // The duration is shown as a date and time counted from 30.12.1899, day 0. One day and
    // 01:02:03 therefore reads as 31.12.1899 with the time, and exactly two days as 01.01.1900
    // with none.
    QTest::newRow("a day and more") << 86400 + 3723 << "31.12.1899 01:02:03";
    QTest::newRow("whole days show the date alone") << 2 * 86400 << "01.01.1900";
}

void TestChargeEngine::endOfConnectionSummary()
{
    QFETCH(int, seconds);
    QFETCH(QString, duration);
    Rig rig;
    rig.engine.settings.ShowEndMessage = true;
    rig.flatRate(6.0, 0);
    rig.goOnline();
    // No tick runs in between, so the closing tick charges the whole time at once, up to two days.
    rig.clock.advanceSeconds(seconds);
    rig.goOffline();

    QCOMPARE(rig.front.messages.size(), 1);
    const MessageBox& box = rig.front.messages[0];
    QCOMPARE(box.title, QStringLiteral("Tallix - Verbindung beendet"));
    QCOMPARE(box.icon, MessageIcon::Information);
    QVERIFY(box.systemModal);
    // One-second intervals: as many as seconds have passed, plus the one begun.
    const QString cost = rig.engine.MoneyText(0.001 * (seconds + 1));
    QCOMPARE(box.text, QStringLiteral("   VERBINDUNGS-ZUSAMMENFASSUNG\n"
                                      "====================================\n\n"
                                      "Aktiver Benutzer:     Nutzer 1\n"
                                      "Verbindungsdauer:  %1 (hh:mm:ss)\n"
                                      "Verbindungskosten: %2")
                           .arg(duration, cost));
}

// A tick that runs inside the user question charges the old account; the
// outer tick then charges the first interval afresh.
void TestChargeEngine::nestedTickDuringUserQuestion()
{
    Rig rig;
    rig.engine.settings.AskUser = 2;
    rig.flatRate(6.0, 0);
    // Total and base are set together. The running path starts from the base, so an amount in the
    // total alone would be lost on the next tick.
    rig.engine.users[0].ActualCost = rig.engine.users[0].ActualCostBase = 1.0;
    rig.engine.users[0].AllCost = rig.engine.users[0].AllCostBase = 1.0;
    bool askingSeen = false;
    rig.front.onSelector = [&] {
        askingSeen = rig.engine.st.AskingAtOnline;
        rig.clock.advanceSeconds(5);
        rig.engine.TimerTimer(); // nested: takes the running path
        // Inside the lambda a failed check returns from the lambda only. The failure is recorded,
        // but the outer test runs on.
        QVERIFY(rig.engine.st.WasOnline);
        // Five intervals on the base of 1.0. The usual one for the opening is missing, as the
        // outer tick charges it only after the question is closed.
        QCOMPARE_MONEY(rig.user().ActualCost, 1.005);
    };
    rig.goOnline();
    QCOMPARE(rig.front.selectorOpened, 1);
    QVERIFY(askingSeen);
    QVERIFY(!rig.engine.st.AskingAtOnline);
    // The five intervals of the nested tick are gone: the outer tick starts again from the base,
    // so the account has 1.0 and one interval.
    QCOMPARE_MONEY(rig.user().ActualCost, 1.001);
    QCOMPARE_MONEY(rig.user().AllCost, 1.001);
    QCOMPARE_MONEY(rig.engine.st.LastCost, 0.001);
    QVERIFY(rig.front.messages.isEmpty());

    // With the selector unavailable the connection goes on for the same account.
    Rig other;
    other.engine.settings.AskUser = 2;
    other.front.selectorOutcome = DialogOutcome::NotCreated;
    other.goOnline();
    QCOMPARE(other.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 7100")});
    QVERIFY(other.engine.st.WasOnline);
}

void TestChargeEngine::trayTip_data()
{
    QTest::addColumn<int>("hint");
    QTest::addColumn<QString>("tip");
    // The hint selects the counters shown: 0 the active account's resettable ones, 1 its overall
    // totals, 2 the totals of all accounts.
    QTest::newRow("adjustable") << 0 << "Benutzer: Nutzer 2; Kosten: 1,50 Euro; Zeit: 01:00:00";
    QTest::newRow("total") << 1 << "Benutzer: Nutzer 2; Kosten: 4,00 Euro; Zeit: 27:00:00";
    // 4.00 and 10.00 euro, 27 and 2 hours, added over the accounts.
    QTest::newRow("all users") << 2 << "Alle Benutzer: Kosten: 14,00 Euro; Zeit: 29:00:00";
}

void TestChargeEngine::trayTip()
{
    QFETCH(int, hint);
    QFETCH(QString, tip);
    Rig rig;
    rig.engine.settings.TrayHint = hint;
    // Accounts are counted from 0, while their default names begin at "Nutzer 1".
    rig.engine.st.ActualUser = 1;
    rig.engine.users[1].ActualCost = 1.5;
    rig.engine.users[1].ActualTime = 1.0 / 24;
    rig.engine.users[1].AllCost = 4.0;
    rig.engine.users[1].AllTime = 27.0 / 24;
    rig.engine.users[2].AllCost = 10.0;
    rig.engine.users[2].AllTime = 2.0 / 24;
    rig.engine.UpdateTray(1);
    QCOMPARE(rig.front.trayTip, tip);
    QCOMPARE(rig.front.trayPicture, 1);
}

void TestChargeEngine::trayTipIsCut()
{
    Rig rig;
    rig.engine.users[0].Name = QString(200, QLatin1Char('x'));
    rig.engine.UpdateTray(0);
    // The ten characters of "Benutzer: " leave room for 117 of the name, so the cost and time
    // after it are cut away entirely.
    QCOMPARE(rig.front.trayTip.size(), 127);
    QVERIFY(rig.front.trayTip.startsWith(QStringLiteral("Benutzer: xxx")));
}

void TestChargeEngine::unexpectedFailureIsReported()
{
    // A failure in the tick itself names the step it reached: here the gauge
    // reset of a starting connection.
    Rig rig;
    // The callback runs inside the tick, so the exception passes through the engine's own code
    // before it is caught and reported.
    rig.front.onSetUnitGauge = [] { throw std::runtime_error("boom"); };
    rig.goOnline();
    QCOMPARE(rig.front.messages.size(), 1);
    const MessageBox& box = rig.front.messages[0];
    QCOMPARE(box.title, QStringLiteral("Tallix - Fehler aufgetreten"));
    // The number is the step the tick had reached, not a line of source. If the steps of the tick
    // are renumbered, this text has to follow.
    QCOMPARE(box.text, QStringLiteral("Fehler bei der Ausführung von Tallix aufgetreten.\n\n"
                                      "Aufgezeichnete Fehlerwerte:\nBereich: Timer\n"
                                      "Fehlerzeile: 16"));
    QCOMPARE(box.icon, MessageIcon::Error);
    QCOMPARE(rig.front.terminationRequests, 1);

    // The refresh of the windows reports under its own area.
    Rig labels;
    labels.front.onUpdateLabels = [] { throw std::runtime_error("boom"); };
    // A tick without a connection is enough, as it refreshes the labels too.
    labels.engine.TimerTimer();
    QCOMPARE(labels.front.messages.size(), 1);
    QVERIFY(labels.front.messages[0].text.endsWith(
        QStringLiteral("Bereich: UpdateLabels\nFehlerzeile: 1")));
    QCOMPARE(labels.front.terminationRequests, 1);

    // An inner operation reports under its own area and step, and returns.
    Rig inner;
    inner.goOnline();
    inner.clock.advanceSeconds(5);
    // The error must not leave this call: it is turned into a message and a request to end the
    // program, and the test goes on behind it.
    inner.engine.UpdateDisplay(7); // no such account
    QCOMPARE(inner.front.messages.size(), 1);
    QVERIFY(inner.front.messages[0].text.endsWith(
        QStringLiteral("Bereich: UpdateDisplay\nFehlerzeile: 2")));
    QCOMPARE(inner.front.terminationRequests, 1);
}

void TestChargeEngine::quitAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestChargeEngine::quitAsksFirst()
{
    QFETCH(bool, yes);
    Rig rig;
    // The fake front end answers the question at once through this callback, so the call below
    // returns with the decision already made.
    rig.front.answer = [&](const MessageBox&) {
        return yes ? MessageAnswer::Yes : MessageAnswer::No;
    };
    rig.engine.PCloseClick();
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.front.messages[0].title, QStringLiteral("Tallix - Tallix beenden?"));
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Wenn Sie Tallix endgültig beenden, können die Online-Gebühren nicht "
                            "mehr überwacht werden.\n\nSoll Tallix trotzdem beendet werden?"));
    QCOMPARE(rig.front.messages[0].buttons, MessageButtons::YesNo);
    QCOMPARE(rig.front.messages[0].icon, MessageIcon::Question);
    QCOMPARE(rig.front.terminationRequests, yes ? 1 : 0);
    // After a yes the flag stays set while the program is closing. After a no it must be clear
    // again.
    QCOMPARE(rig.engine.st.Busy, yes);
}

void TestChargeEngine::timePeriodText_data()
{
    QTest::addColumn<QList<int>>("hours");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("text");
    // The values are the ends of the bands, not included in them, and -1 marks an unused one. Each
    // band begins where the previous one ends, the first at 0, so hour 8 belongs to 8-18 and not
    // to 0-8.
    QTest::newRow("band 0") << QList<int>{8, 18, 24, -1, -1} << 7 << "(0-8 Uhr)";
    QTest::newRow("band 1") << QList<int>{8, 18, 24, -1, -1} << 8 << "(8-18 Uhr)";
    QTest::newRow("band 2") << QList<int>{8, 18, 24, -1, -1} << 18 << "(18-24 Uhr)";
    QTest::newRow("band 4") << QList<int>{6, 9, 12, 18, 24} << 20 << "(18-24 Uhr)";
    // The zeros behind 24 must not be taken for bands.
    QTest::newRow("whole day") << QList<int>{24, 0, 0, 0, 0} << 13 << "(0-24 Uhr)";
    // No band reaches hour 20, and the answer is an empty text.
    QTest::newRow("no band") << QList<int>{18, -1, -1, -1, -1} << 20 << "";
}

void TestChargeEngine::timePeriodText()
{
    QFETCH(QList<int>, hours);
    QFETCH(int, hour);
    QFETCH(QString, text);
    Rig rig;
    for (int k = 0; k < 5; ++k)
        rig.weekday().Hour[static_cast<std::size_t>(k)] = hours[k];
    QCOMPARE(rig.engine.GetTimePeriodOf(hour), text);
}

void TestChargeEngine::statusTexts()
{
    Rig rig;
    rig.clock.set(QDateTime(QDate(2024, 3, 6), QTime(9, 30)));
    // At 9:30 the second band applies, 8-18 at 4.9 cents.
    rig.weekday().Hour = {8, 18, 24, -1, -1};
    rig.weekday().HourCost = {3.9, 4.9, 2.9, -1, -1};
    rig.engine.UpdateStatus(QStringLiteral("Online"));
    QVERIFY(rig.front.status.online);
    QCOMPARE(rig.front.status.hint, QStringLiteral("Online (4,9 Cent/Min.)"));
    // The caption is the hint followed by eight blanks, and they are part of the expected text.
    QCOMPARE(rig.front.status.caption, QStringLiteral("Online (4,9 Cent/Min.)        "));
    QCOMPARE(rig.front.status.ratePanel, QStringLiteral("4,9 Cent/Min. (8-18 Uhr)"));

    // In dial-up mode the name of the connection entry takes the place of the word "Online".
    rig.engine.settings.GetOnline = 1;
    rig.engine.connections.entries[0].Name = QStringLiteral("Arcor");
    rig.engine.UpdateStatus(QStringLiteral("Online"));
    QCOMPARE(rig.front.status.hint, QStringLiteral("Arcor (4,9 Cent/Min.)"));

    rig.engine.UpdateStatus(QStringLiteral("Offline"));
    QVERIFY(!rig.front.status.online);
    QCOMPARE(rig.front.status.caption, QStringLiteral("Offline"));
    QCOMPARE(rig.front.status.hint, QStringLiteral("Es besteht keine Internet-Verbindung"));
    QCOMPARE(rig.front.status.ratePanel, QStringLiteral("Keine Verbindung"));

    rig.engine.UpdateStatus(QStringLiteral("Online"));
    // Only the two known words change the display. Any other leaves it as it was, here online.
    rig.engine.UpdateStatus(QStringLiteral("something else"));
    QVERIFY(rig.front.status.online);
}

void TestChargeEngine::shutdownWhileOnline()
{
    Rig rig;
    rig.flatRate(6.0, 0);
    rig.engine.TimerTimer();
    rig.goOnline();
    rig.tickAfter(30);
    rig.engine.RunShutdown();
    QVERIFY(!rig.front.trayShown);
    QVERIFY(!rig.engine.timer().isActive());
    QVERIFY(rig.front.messages.isEmpty());
    // The live counters are saved as they are, without a commit.
    QCOMPARE_MONEY(rig.user().ActualCost, 0.031);
    // Only the opening interval is in the base, while the live total has 30 full seconds and one
    // begun.
    QCOMPARE(rig.user().ActualCostBase, 0.001);
    const QByteArray saved = readBytes(rig.engine.files().configFile);
    // The file uses Windows line ends and a decimal comma, and the comparison is byte for byte,
    // order of keys included.
    QVERIFY(saved.contains("[User 0]\r\nName=Nutzer 1\r\nActualCost=0,031\r\n"));
}

// The end of a connection reaches the configuration file right after its log
// record, so a crash afterwards loses nothing the log holds.
void TestChargeEngine::savedWhenConnectionEnds()
{
    Rig rig;
    rig.flatRate(6.0, 0);
    rig.engine.TimerTimer();
    rig.goOnline();
    rig.tickAfter(30);
    rig.goOffline();
    // Written aside, in order: wait for it.
    rig.engine.flushLog();
    QVERIFY(rig.front.messages.isEmpty());
    // 30 seconds passed and one begun, at 0.001 each.
    QCOMPARE_MONEY(rig.user().AllCost, 0.031);
    const QString config = rig.engine.files().configFile;
    QVERIFY(QFile::exists(rig.engine.settings.LogPath));
    QVERIFY(readBytes(config).contains("[User 0]\r\nName=Nutzer 1\r\nActualCost=0,031\r\n"));
    QVERIFY(readBytes(config).contains("\r\nLastCost=0,031\r\n"));

    // A second connection: the file follows again, without any other save.
    rig.goOnline();
    rig.tickAfter(60);
    rig.goOffline();
    rig.engine.flushLog();
    // The second connection costs 61 intervals, and 0.031 + 0.061 is 0.092.
    QVERIFY(readBytes(config).contains("[User 0]\r\nName=Nutzer 1\r\nActualCost=0,092\r\n"));

    // A configuration that could not be read at start is never replaced.
    Rig broken;
    broken.flatRate(6.0, 0);
    broken.engine.st.ConfigReadFailed = true;
    broken.engine.TimerTimer();
    broken.goOnline();
    broken.tickAfter(30);
    broken.goOffline();
    // Waiting matters for a missing file too: without it the check could pass only because the
    // file wasn't written yet.
    broken.engine.flushLog();
    QVERIFY(!QFile::exists(broken.engine.files().configFile));
}

// A log path where no file can be created is reported, then the default log
// takes its place: the next record, and the next run, work again.
void TestChargeEngine::logPathThatCannotBeCreated_data()
{
    QTest::addColumn<QString>("name"); // below the data folder
    QTest::addColumn<bool>("folder");  // made a folder
    QTest::newRow("a folder") << "Protokolle" << true;
    QTest::newRow("a log that is a folder") << "alt/Tallix.LOG" << true;
    // Common file systems allow 255 characters in a name, so a file with this one can't be created
    // even though its folder exists.
    QTest::newRow("a name too long") << QString(300, QLatin1Char('x')) + ".LOG" << false;
}

void TestChargeEngine::logPathThatCannotBeCreated()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    Rig rig;
    const QString path = rig.dir.filePath(name);
    // In the rows with a folder, the log path itself is made a folder, so opening it as a file has
    // to fail.
    if (folder)
        QVERIFY(QDir().mkpath(path));
    rig.engine.settings.LogPath = path;
    const double now = rig.clock.now();
    // The start is given in days: 0.01 is 14 minutes 24 seconds ago. The result is false because
    // this record is not written anywhere; the default log only serves the calls after it.
    QVERIFY(!rig.engine.UpdateLog(QStringLiteral("Offline"), QStringLiteral("Nutzer 1"), now - 0.01,
                                  1.5));
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehler aufgetreten"});
    QVERIFY(rig.front.messages[0].text.endsWith("Bereich: CheckLogFileExist\nFehlerzeile: 0"));
    const QString fallback = rig.engine.files().defaultLogFile;
    QCOMPARE(rig.engine.settings.LogPath, fallback);

    QVERIFY(rig.engine.SaveFile());
    // The replaced path must be in the saved configuration, or the next run would begin with the
    // unusable one again.
    QVERIFY(readBytes(rig.engine.files().configFile)
                .contains("\r\nLogPath=" + fallback.toUtf8() + "\r\n"));
    QVERIFY(rig.engine.UpdateLog(QStringLiteral("Offline"), QStringLiteral("Nutzer 1"), now - 0.005,
                                 0.5));
    // Still the one message from before, so the second record went through silently.
    QCOMPARE(rig.front.messages.size(), 1);
    // Records are numbered from 0. That the cost of 0.5 has number 0 shows that the refused record
    // of 1.5 isn't in this log.
    QVERIFY(readBytes(fallback).contains("0_Cost=0,5"));
    // What stood at the old path was neither removed nor replaced.
    QCOMPARE(QFileInfo(path).isDir(), folder);

    // The settings dialog's check of the path falls back the same way.
    Rig dialog;
    dialog.engine.settings.LogPath = path;
    // Unlike the attempt to write a record, the check alone succeeds once the default path is in
    // place.
    QVERIFY(dialog.engine.CheckLogFileExist());
    QCOMPARE(dialog.engine.settings.LogPath, dialog.engine.files().defaultLogFile);
}

// A log path naming a file that is no log (an update file can set any path):
// the file stays as it was, the user is told, and the record goes to the
// default log.
void TestChargeEngine::logPathNamingAnotherFile()
{
    Rig rig;
    const QString letter = rig.dir.filePath(QStringLiteral("Brief.txt"));
    const QByteArray text = "Liebe Anna,\r\n\r\nbis bald!\r\n";
    QVERIFY(writeBytes(letter, text));
    rig.engine.settings.LogPath = letter;
    // Here the result is true: the path is exchanged before anything is written, so this same
    // record reaches the default log and isn't lost.
    QVERIFY(rig.engine.UpdateLog(QStringLiteral("Offline"), QStringLiteral("Nutzer 1"),
                                 rig.clock.now() - 0.01, 1.5));
    // Compared byte for byte, so not even an appended line would pass.
    QCOMPARE(readBytes(letter), text);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 7327"});
    QCOMPARE(rig.engine.settings.LogPath, rig.engine.files().defaultLogFile);
    QVERIFY(readBytes(rig.engine.settings.LogPath).contains("0_Cost=1,5"));
}

// Runs the tests with a core application and no windows, so no display is needed; the engine's
// timer is created under it. The include below is required because a class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestChargeEngine)
#include "tst_chargeengine.moc"
