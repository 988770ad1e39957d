// Money when the wall clock jumps: the change to and from summer time, and a
// user who sets the clock while a connection runs. What is charged follows
// the time that really passed; the wall clock only chooses bands and days.
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "log/LogReader.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>

using namespace tallix;
using namespace tallix::test;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

constexpr int kRuleDaily = 4;

// One engine in Berlin, charging entry 0 with the online state asked directly.
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    QTemporaryDir dir;
    ChargeEngine engine{clock, front, &probe, engineFilesIn(dir.path())};

    explicit Rig(const QDateTime& start) : clock(VirtualClock::inZone(kBerlin, start))
    {
        engine.ResetToDefaults();
        engine.connections.count = 1;
        engine.connections.entries[0].Name = QStringLiteral("Test");
        engine.settings.AutoSave = false;
        engine.settings.GetOnline = 0;
        engine.settings.DFUConnect = 0;
    }

    TariffTable& weekday() { return engine.connections.entries[0].weekday; }

    // Ticks every `period` seconds of real time for `seconds`.
    void runFor(int seconds, int period = 1)
    {
        for (int passed = 0; passed < seconds;) {
            const int step = std::min(period, seconds - passed);
            clock.advanceSeconds(step);
            passed += step;
            engine.TimerTimer();
        }
    }
    void goOnline()
    {
        probe.online = true;
        engine.TimerTimer();
    }
    void goOffline()
    {
        probe.online = false;
        engine.TimerTimer();
    }
    std::vector<LogRecord> records()
    {
        engine.flushLog();
        LogReader reader;
        if (reader.load(engine.settings.LogPath) != LogReader::Status::Loaded)
            return {};
        std::vector<LogRecord> all;
        for (const qint64 day : reader.days())
            for (const LogRecord& r : reader.records(day))
                all.push_back(r);
        return all;
    }
    const UserAccount& user() const { return engine.users[0]; }
};

int secondsOf(double d)
{
    return static_cast<int>(std::llround(d * 86400));
}

QDateTime berlin(QDate date, QTime time)
{
    return QDateTime(date, time, kBerlin);
}

bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) < tolerance;
}

#define QCOMPARE_MONEY(actual, expected)                                                           \
    QVERIFY2(near(actual, expected),                                                               \
             qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 17).arg(expected)))

// The log keeps costs as floats.
#define QCOMPARE_LOGGED(actual, expected)                                                          \
    QVERIFY2(near(actual, expected, 1e-6 * std::max(1.0, std::abs(expected))),                    \
             qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 17).arg(expected)))

} // namespace

class TestClockChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void daylightSaving_data();
    void daylightSaving();
    void clockSetWhileOnline_data();
    void clockSetWhileOnline();
    void bandsFollowTheWallClock();
};

void TestClockChanges::initTestCase()
{
    QVERIFY2(kBerlin.isValid(), "the time zone data (tzdata) is missing");
    // The zone's rules as the tests expect them.
    QCOMPARE(kBerlin.offsetFromUtc(berlin({2026, 3, 29}, {1, 59})), 3600);
    QCOMPARE(kBerlin.offsetFromUtc(berlin({2026, 3, 29}, {3, 0})), 7200);
}

// A connection at the change of the clocks costs what its real length costs,
// its record names the local start and the real length, and nothing is
// reported. 60 Cent a minute: one Cent a second, 1,80 Euro in three minutes.
void TestClockChanges::daylightSaving_data()
{
    QTest::addColumn<QDateTime>("start"); // UTC
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("timeIndex");
    QTest::addColumn<double>("cost");

    // Spring: 01:59:35 CET, the clock jumps from 02:00 to 03:00.
    const QDateTime spring = berlin({2026, 3, 29}, {1, 59, 35}).toUTC();
    // Autumn: 02:59:38 summer time, the clock goes back from 03:00 to 02:00.
    const QDateTime autumn = QDateTime({2026, 10, 25}, {0, 59, 38}, Qt::UTC);
    QCOMPARE(autumn.toTimeZone(kBerlin).time(), QTime(2, 59, 38));
    // Half past two in summer time, an hour and a half: through the whole
    // repeated hour and out of it.
    const QDateTime repeated = QDateTime({2026, 10, 25}, {0, 30}, Qt::UTC);

    QTest::newRow("spring, 1 s") << spring << 40 << 0 << 0.41;
    QTest::newRow("spring, 3 min") << spring << 40 << 3 << 1.80;
    QTest::newRow("spring, 3 min, second interval") << spring << 190 << 3 << 3.60;
    QTest::newRow("autumn, 1 s") << autumn << 41 << 0 << 0.42;
    QTest::newRow("autumn, 3 min") << autumn << 41 << 3 << 1.80;
    QTest::newRow("repeated hour, 1 s") << repeated << 5400 << 0 << 54.01;
    QTest::newRow("repeated hour, 3 min") << repeated << 5400 << 3 << 31 * 1.80;
}

void TestClockChanges::daylightSaving()
{
    QFETCH(QDateTime, start);
    QFETCH(int, seconds);
    QFETCH(int, timeIndex);
    QFETCH(double, cost);

    Rig rig(start);
    rig.engine.settings.LimitIndex = 0;
    rig.weekday() = TariffTable{{24, 24, 24, 24, 24}, {60.0, 0, 0, 0, 0}, timeIndex};
    const double localStart = rig.clock.now();
    rig.goOnline();
    rig.runFor(seconds);
    QCOMPARE_MONEY(rig.user().ActualCost, cost);
    QCOMPARE(secondsOf(rig.user().ActualTime), seconds);
    rig.clock.advanceSeconds(0.4);
    rig.goOffline();

    QCOMPARE_MONEY(rig.user().AllCost, cost);
    QCOMPARE_MONEY(rig.engine.st.LastCost, cost);
    QCOMPARE(secondsOf(rig.engine.st.LastDuration), seconds);
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records[0].start, localStart);
    QCOMPARE(secondsOf(records[0].duration), seconds);
    QCOMPARE_LOGGED(records[0].cost, cost);
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.messages.value(0).title));
}

// The user sets the clock while online. Nothing already counted is lost or
// counted twice; a daily reset that the new date brings commits first, so
// the totals keep every second.
void TestClockChanges::clockSetWhileOnline_data()
{
    QTest::addColumn<int>("shift"); // seconds the wall clock moves
    QTest::addColumn<bool>("newDay");

    QTest::newRow("two hours back") << -7200 << false;
    QTest::newRow("two hours forward") << 7200 << false;
    QTest::newRow("back to yesterday") << -13 * 3600 << true;
    QTest::newRow("forward to tomorrow") << 13 * 3600 << true;
}

void TestClockChanges::clockSetWhileOnline()
{
    QFETCH(int, shift);
    QFETCH(bool, newDay);

    Rig rig(berlin({2026, 6, 10}, {12, 0}).toUTC());
    rig.engine.settings.DeleteDayCounter = kRuleDaily;
    rig.weekday() = TariffTable{{24, 24, 24, 24, 24}, {60.0, 0, 0, 0, 0}, 0};
    rig.goOnline();
    rig.runFor(100);
    QCOMPARE_MONEY(rig.user().AllCost, 1.01);

    rig.clock.shiftWallClock(shift);
    rig.runFor(50);
    QCOMPARE_MONEY(rig.user().AllCost, 1.51);
    QCOMPARE(secondsOf(rig.user().AllTime), 150);
    // A new date clears the adjustable counter once, after the second in
    // which it came was charged.
    QCOMPARE_MONEY(rig.user().ActualCost, newDay ? 0.49 : 1.51);
    rig.goOffline();

    QCOMPARE_MONEY(rig.user().AllCost, 1.51);
    QCOMPARE_MONEY(rig.engine.st.LastCost, 1.51);
    QCOMPARE(secondsOf(rig.engine.st.LastDuration), 150);
    double logged = 0;
    int duration = 0;
    for (const LogRecord& r : rig.records()) {
        logged += r.cost;
        duration += secondsOf(r.duration);
    }
    QCOMPARE_LOGGED(logged, 1.51);
    QVERIFY2(duration <= 150, qPrintable(QString::number(duration)));
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.messages.value(0).title));
}

// Bands are chosen by the local time at each moment: at the spring change the
// band that begins at 2 o'clock takes over at 3 o'clock summer time, after 25
// seconds of real time. (The hour before 3 o'clock, which the clock skips,
// bills as 3 o'clock does: it must not hide the change.)
void TestClockChanges::bandsFollowTheWallClock()
{
    Rig rig(berlin({2026, 3, 29}, {1, 59, 35}).toUTC());
    rig.weekday() = TariffTable{{2, 24, 24, 24, 24}, {60.0, 30.0, 0, 0, 0}, 0};
    rig.goOnline();
    rig.runFor(24);
    QCOMPARE_MONEY(rig.user().ActualCost, 0.25);
    rig.runFor(1); // 03:00:00 summer time
    QCOMPARE(hourOf(rig.engine.st.StartTime), 3);
    QCOMPARE_MONEY(rig.user().ActualCostBase, 0.26);
    rig.runFor(15);
    QCOMPARE_MONEY(rig.user().ActualCost, 0.26 + 15 * 0.005);
    QVERIFY(rig.front.status.ratePanel.startsWith(QStringLiteral("30 Cent/Min.")));
    QVERIFY(rig.front.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestClockChanges)
#include "tst_clockchanges.moc"
