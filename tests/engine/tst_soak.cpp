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
#include <memory>
#include <random>
#include <vector>

using namespace tallix;
using namespace tallix::test;

namespace {

constexpr int kDays = 30;
constexpr int kRuleEachConnection = 3;
constexpr int kRuleDaily = 4;
constexpr int kRuleMonthlyOnFirst = 1 + 6;

struct LogSum
{
    double cost = 0;
    double tolerance = 0;
    int offline = 0;
    int userChanged = 0;
    int damaged = 0;
    int gaps = 0;
    double duration = 0;    // of all records, in days
    double maxDuration = 0; // of the longest record
};

// A month of program runs on one set of files: connections, user changes,
// counter resets and crashes, driven by a virtual clock.
class Soak
{
public:
    // By default from a Saturday morning.
    explicit Soak(VirtualClock from = VirtualClock{QDateTime({2024, 4, 20}, {6, 0})})
        : clock(from)
    {
        writeProfile(files.configFile, quietConfiguration());
        start();
        ChargeEngine& e = *engine;
        e.settings.AutoSave = true;
        e.settings.DeleteDayCounter = kRuleDaily;
        const QStringList names{"Anna", "Bernd", "Carla"};
        for (int a = 0; a < kUserCount; ++a)
            e.users[static_cast<std::size_t>(a)].Name = names[a];
        ConnectEntry entry = e.FreshEntry();
        entry.Name = QStringLiteral("Test");
        entry.SpecialforWeekend = true;
        entry.Feiertage = true; // 1 May and Ascension fall into the month
        // Cent per minute; bands end at 8, 18, 21 and 24 o'clock.
        entry.weekday = TariffTable{{8, 18, 21, 24, 24}, {1.7, 6.1, 4.3, 2.4, 0}, 2};
        entry.weekend = TariffTable{{12, 24, 24, 24, 24}, {2.9, 3.3, 0, 0, 0}, 1};
        e.connections.entries[0] = entry;
        QVERIFY(e.SaveFile());
        restartAfterCrash(); // the settings must come back from the file
        const ConnectEntry& back = engine->connections.entries[0];
        QCOMPARE(back.weekday.HourCost, entry.weekday.HourCost);
        QCOMPARE(engine->settings.DeleteDayCounter, kRuleDaily);
        QVERIFY(engine->settings.AutoSave);
        startTotal = total();
        startTotalTime = totalTime();
    }

    QTemporaryDir dir;
    EngineFiles files = engineFilesIn(dir.path());
    VirtualClock clock;
    FakeProbe probe;
    std::unique_ptr<FakeFrontEnd> front;
    std::unique_ptr<ChargeEngine> engine;
    std::mt19937 rng{20240420};

    double startTotal = 0;
    double startTotalTime = 0;
    // What crashes during connections took from (or left in) the counters
    // against the log.
    double crashOffset = 0;
    double logAtConnectionStart = 0;
    int completed = 0;
    int onlineUserChanges = 0;
    int offlineUserChanges = 0;
    int crashesOffline = 0;
    int crashesOnline = 0;
    int autoSaves = 0;
    int midnightResets = 0;
    int weekendConnections = 0;
    int holidayConnections = 0;
    int midnightConnections = 0;
    int steps = 0;
    // Real time online, from the tick that saw a connection begin to the one
    // that saw it end, and the longest connection.
    qint64 onlineMs = 0;
    qint64 longestMs = 0;
    qint64 connectionBeganMs = 0;

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    void start()
    {
        front = std::make_unique<FakeFrontEnd>();
        engine = std::make_unique<ChargeEngine>(clock, *front, &probe, files);
        engine->RunStartup();
    }

    // What a crash leaves: no shutdown, a new program on the files on disk.
    void restartAfterCrash()
    {
        engine.reset();
        start();
    }

    double totalTime() const
    {
        double sum = 0;
        for (const UserAccount& u : engine->users)
            sum += u.AllTime;
        return sum;
    }

    double total() const
    {
        double sum = 0;
        for (const UserAccount& u : engine->users)
            sum += u.AllCost;
        return sum;
    }

    LogSum readLog() const
    {
        LogSum sum;
        // Records are written aside: everything handed over first.
        engine->flushLog();
        LogReader reader;
        if (reader.load(engine->settings.LogPath) != LogReader::Status::Loaded)
            return sum;
        for (const qint64 day : reader.days()) {
            const int count = reader.recordCount(day);
            if (count - 1 != reader.highestRecordNumber(day))
                ++sum.gaps;
            for (const LogRecord& r : reader.records(day)) {
                sum.damaged += r.damaged ? 1 : 0;
                if (r.event == QLatin1String("Event_Offline"))
                    ++sum.offline;
                else if (r.event == QLatin1String("Event_UserChanged"))
                    ++sum.userChanged;
                sum.cost += r.cost;
                sum.duration += r.duration;
                sum.maxDuration = std::max(sum.maxDuration, r.duration);
                // A record's cost is a float, and the part of a connection
                // logged before it was taken off in float: a few ulps of
                // the connection's cost (below 16) per record.
                sum.tolerance += (std::abs(r.cost) + 16.0) * std::ldexp(1.0, -22);
            }
        }
        return sum;
    }

    bool online() const { return engine->st.WasOnline; }

    // The counters grew by what the log holds plus what the running
    // connection charged and has not logged yet.
    void check(const char* where)
    {
        ++steps;
        const LogSum log = readLog();
        const QByteArray at =
            QByteArray(where) + " at " + dateTimeOf(clock.now()).toString(Qt::ISODate).toLatin1();
        QVERIFY2(log.damaged == 0 && log.gaps == 0, at + " damaged " +
                                                        QByteArray::number(log.damaged) + " gaps " +
                                                        QByteArray::number(log.gaps));
        QVERIFY2(log.offline == completed, at + " offline records " +
                                               QByteArray::number(log.offline) + " expected " +
                                               QByteArray::number(completed));
        QVERIFY2(log.userChanged == onlineUserChanges,
                 at + " user change records " + QByteArray::number(log.userChanged) + " expected " +
                     QByteArray::number(onlineUserChanges));
        const double unlogged =
            online() ? engine->st.LastCost - (log.cost - logAtConnectionStart) : 0.0;
        const double growth = total() - startTotal;
        const double diff = growth - log.cost - crashOffset - unlogged;
        QVERIFY2(std::abs(diff) <= log.tolerance + 1e-9,
                 at + " counters grew by " + QByteArray::number(growth, 'g', 12) + ", log holds " +
                     QByteArray::number(log.cost, 'g', 12) + " + unlogged " +
                     QByteArray::number(unlogged, 'g', 12) + " crash offset " +
                     QByteArray::number(crashOffset, 'g', 12) + " diff " +
                     QByteArray::number(diff, 'g', 6) + " tolerance " +
                     QByteArray::number(log.tolerance, 'g', 6));
        QVERIFY2(front->messages.isEmpty(),
                 at + " message: " + front->messages.value(0).text.toUtf8());
        // No record is longer than the time online, however the wall clock
        // ran meanwhile.
        const double runningMs = online() ? double(clock.realMs() - connectionBeganMs) : 0.0;
        QVERIFY2(log.duration * kMsPerDay <= double(onlineMs) + runningMs + 1,
                 at + " records last " + QByteArray::number(log.duration * 86400, 'g', 12) +
                     " s, online " + QByteArray::number((double(onlineMs) + runningMs) / 1000, 'g', 12) +
                     " s");
        QVERIFY2(log.maxDuration * kMsPerDay <= double(std::max(longestMs, qint64(runningMs))) + 1,
                 at + " a record of " + QByteArray::number(log.maxDuration * 86400, 'g', 12) + " s");
        // Nor do the time counters grow by more (a crash may lose some).
        const double timeGrowth = (totalTime() - startTotalTime) * kMsPerDay;
        QVERIFY2(timeGrowth <= double(onlineMs) + runningMs + 1,
                 at + " time counters grew by " + QByteArray::number(timeGrowth / 1000, 'g', 12) +
                     " s, online " +
                     QByteArray::number((double(onlineMs) + runningMs) / 1000, 'g', 12) + " s");
    }

    void tick()
    {
        const int before = engine->st.AutoSaveTicks;
        const double today = engine->st.ThisDay;
        const double allBefore = total();
        const bool wasOnline = online();
        engine->TimerTimer();
        if (engine->settings.AutoSave && engine->st.AutoSaveTicks == 0 && before > 0)
            ++autoSaves;
        if (!wasOnline && online()) {
            connectionBeganMs = clock.realMs();
            logAtConnectionStart = readLog().cost;
            const double now = clock.now();
            if (engine->IsSelectedHoliday(now))
                ++holidayConnections;
            else if (engine->IsWeekendTariffDay(now))
                ++weekendConnections;
        }
        if (wasOnline && !online()) {
            ++completed;
            const qint64 lasted = clock.realMs() - connectionBeganMs;
            onlineMs += lasted;
            longestMs = std::max(longestMs, lasted);
        }
        if (!wasOnline && !online() && dateOf(today) != dateOf(clock.now()) &&
            engine->settings.DeleteDayCounter == kRuleDaily) {
            // A new day offline clears every account's counter, never a total.
            ++midnightResets;
            for (const UserAccount& u : engine->users)
                QCOMPARE(u.ActualCost, 0.0);
            QCOMPARE(total(), allBefore);
        }
    }

    int otherUser() { return (engine->activeIndex() + uniform(1, kUserCount - 1)) % kUserCount; }

    void changeUser()
    {
        const bool counts = online() && engine->SegmentStarted();
        engine->ChangeActiveUser(otherUser());
        if (counts)
            ++onlineUserChanges;
        else
            ++offlineUserChanges;
    }

    // Offline until `begin`, ticking every ten minutes.
    void idleUntil(double begin)
    {
        while (clock.now() + 600 * kSecond < begin) {
            clock.advanceSeconds(600);
            tick();
            if (QTest::currentTestFailed())
                return;
        }
        clock.setDayNumber(begin);
    }

    void crashOnline()
    {
        const LogSum before = readLog();
        const double running = engine->st.LastCost;
        restartAfterCrash();
        ++crashesOnline;
        // The crashed program's part of the connection was online too.
        onlineMs += clock.realMs() - connectionBeganMs;
        longestMs = std::max(longestMs, clock.realMs() - connectionBeganMs);
        connectionBeganMs = clock.realMs();
        // The line stayed up: the new program began a new connection at once.
        QVERIFY(online());
        logAtConnectionStart = before.cost;
        const double onDisk = total() - engine->st.LastCost;
        const double newOffset = (onDisk - startTotal) - before.cost;
        // The counters lose at most the connection that was running; they
        // never gain anything that was not charged.
        QVERIFY2(newOffset - crashOffset >= -before.tolerance &&
                     newOffset - crashOffset <= running + before.tolerance,
                 QByteArray::number(newOffset - crashOffset, 'g', 12) + " against " +
                     QByteArray::number(running, 'g', 12));
        crashOffset = newOffset;
    }

    // One connection from `begin` for `seconds`.
    void connection(double begin, int seconds, bool crashDuring)
    {
        idleUntil(begin);
        probe.online = true;
        const double end = begin + seconds * kSecond;
        if (dateOf(begin) != dateOf(end))
            ++midnightConnections;
        const int crashTick = crashDuring ? uniform(5, 200) : 0;
        int n = 0;
        tick();
        check("connection start");
        if (QTest::currentTestFailed())
            return;
        while (clock.now() < end) {
            clock.advanceSeconds(uniform(1, 45));
            tick();
            // A change shortly before the crash leaves its record without
            // the record that ends its connection.
            if (n + 3 == crashTick) {
                changeUser();
                check("user change before a crash");
            }
            if (++n == crashTick) {
                crashOnline();
                check("after a crash while online");
            }
            if (uniform(0, 299) == 0) {
                changeUser();
                check("user change while online");
            }
            if (QTest::currentTestFailed())
                return;
        }
        probe.online = false;
        clock.advanceSeconds(uniform(1, 3));
        tick();
        QVERIFY(!online());
        check("connection end");
    }
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void monthOfConnections();
    void daylightSavingNights_data();
    void daylightSavingNights();
};

void TestSoak::monthOfConnections()
{
    Soak soak;
    if (QTest::currentTestFailed())
        return;
    soak.check("start");
    const double firstDay = std::floor(soak.clock.now());
    int index = 0;
    for (int day = 0; day < kDays; ++day) {
        // The rule changes now and then, as the settings dialog would do it.
        const int rule = day < 12   ? kRuleDaily
                         : day < 22 ? kRuleMonthlyOnFirst
                                    : kRuleEachConnection;
        if (soak.engine->settings.DeleteDayCounter != rule) {
            soak.engine->settings.DeleteDayCounter = rule;
            if (rule == kRuleMonthlyOnFirst)
                soak.engine->settings.DelDay = dayNumberFrom(QDate(2024, 6, 1));
            QVERIFY(soak.engine->SaveFile());
        }
        const int count = soak.uniform(2, 4);
        double earliest = std::max(soak.clock.now(), firstDay + day) + 60 * kSecond;
        for (int c = 0; c < count; ++c, ++index) {
            const bool last = c == count - 1;
            // Every third day ends with a connection across midnight.
            const double dayEnd = firstDay + day + 1;
            double begin;
            int seconds;
            if (last && day % 3 == 1) {
                begin = dayEnd - soak.uniform(10, 50) * 60 * kSecond;
                seconds = soak.uniform(60, 100) * 60;
            } else {
                const double room = (dayEnd - 3.0 / 24 - earliest) / (count - c);
                begin = earliest + soak.uniform(0, int(room / kSecond / 2)) * kSecond;
                seconds = soak.uniform(2, int(std::min(room / kSecond / 2, 150.0 * 60)));
            }
            if (begin < earliest)
                begin = earliest;
            if (index % 11 == 4 && soak.uniform(0, 1) == 0) {
                soak.idleUntil(begin - 1800 * kSecond);
                soak.changeUser();
                soak.check("user change offline");
            }
            if (index % 13 == 7) {
                soak.idleUntil(begin - 900 * kSecond);
                soak.restartAfterCrash();
                ++soak.crashesOffline;
                soak.check("after a crash offline");
            }
            soak.connection(begin, seconds, index % 19 == 17);
            if (QTest::currentTestFailed())
                return;
            earliest = soak.clock.now() + 120 * kSecond;
        }
    }
    soak.engine->RunShutdown();
    soak.check("shutdown");

    qInfo("%d days, %d connections (%d weekend, %d holiday, %d across midnight), "
          "%d user changes online, %d offline, %d crashes offline, %d online, "
          "%d automatic saves, %d daily resets offline, %d checks",
          kDays, soak.completed, soak.weekendConnections, soak.holidayConnections,
          soak.midnightConnections, soak.onlineUserChanges, soak.offlineUserChanges,
          soak.crashesOffline, soak.crashesOnline, soak.autoSaves, soak.midnightResets, soak.steps);
    QVERIFY(soak.weekendConnections >= 6);
    QVERIFY(soak.holidayConnections >= 2);
    QVERIFY(soak.midnightConnections >= 8);
    QVERIFY(soak.onlineUserChanges >= 5);
    QVERIFY(soak.crashesOffline >= 4);
    QVERIFY(soak.crashesOnline >= 3);
    QVERIFY(soak.autoSaves >= 10);
    QVERIFY(soak.midnightResets >= 5);
}

// The nights the clocks change, in Berlin: connections through the skipped and
// the repeated hour, with bands that change at 2 and 3 o'clock, user changes
// and a crash.
void TestSoak::daylightSavingNights_data()
{
    QTest::addColumn<QDate>("night");
    QTest::newRow("spring") << QDate(2026, 3, 29);
    QTest::newRow("autumn") << QDate(2026, 10, 25);
}

void TestSoak::daylightSavingNights()
{
    QFETCH(QDate, night);
    const QTimeZone berlin("Europe/Berlin");
    QVERIFY2(berlin.isValid(), "the time zone data (tzdata) is missing");
    const bool spring = night.month() == 3;
    Soak soak(VirtualClock::inZone(berlin, QDateTime(night.addDays(-1), QTime(22, 0), berlin)));
    if (QTest::currentTestFailed())
        return;
    ChargeEngine& e = *soak.engine;
    QCOMPARE(night.dayOfWeek(), 7);
    ConnectEntry& entry = e.connections.entries[0];
    // Sunday bills by three minutes, Saturday by the second.
    entry.weekend = TariffTable{{2, 3, 12, 24, 24}, {2.9, 5.0, 3.3, 2.0, 0}, 3};
    entry.weekday = TariffTable{{2, 3, 8, 24, 24}, {1.7, 6.1, 4.3, 2.4, 0}, 0};
    entry.SpecialforWeekend = true;
    e.settings.DeleteDayCounter = kRuleDaily;
    QVERIFY(e.SaveFile());
    soak.check("start");

    const double midnight = dayNumberFrom(night);
    double earliest = soak.clock.now() + 60 * kSecond;
    for (int c = 0; c < 14; ++c) {
        double begin = std::max(earliest, midnight + (10 + 20 * c) * 60 * kSecond +
                                              soak.uniform(0, 600) * kSecond);
        // The skipped hour has no times to begin at.
        if (spring && hourOf(begin) == 2)
            begin += 3600 * kSecond;
        int seconds = c % 4 == 1 ? soak.uniform(70, 100) * 60 : soak.uniform(5, 1200);
        // The first one goes through the change of the clocks: from 01:40 in
        // spring, from 02:40 summer time through the whole repeated hour in
        // autumn.
        if (c == 0) {
            begin = midnight + (spring ? 100 : 160) * 60 * kSecond;
            seconds = spring ? 1800 : 4800;
        }
        soak.connection(begin, seconds, c == 5);
        if (QTest::currentTestFailed())
            return;
        earliest = soak.clock.now() + 120 * kSecond;
    }
    soak.engine->RunShutdown();
    soak.check("shutdown");
    qInfo("%d connections, %d user changes online, %d crashes online, %.0f s online",
          soak.completed, soak.onlineUserChanges, soak.crashesOnline, soak.onlineMs / 1000.0);
    QVERIFY(soak.completed >= 14);
    QVERIFY(soak.crashesOnline >= 1);
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
