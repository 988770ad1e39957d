/*
 * Checks how the charge engine books time and cost to accounts: when the adjustable counters are
 * cleared, how a connection is split when the active account changes, and what happens when the
 * number of the active account is out of range. A Rig sets an engine on a virtual clock, a fake
 * line probe and a fake front end. Tests move the clock or switch probe.online and then call
 * TimerTimer(), the tick at which the engine takes notice; clicks and account changes are called
 * directly. Results are read from the accounts, the engine's state, the fake front end and, after
 * flushLog(), the log.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "log/LogReader.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// The order of the members matters: engine is built from clock, front, probe and the path of dir,
// so these must be declared before it. Destruction runs backwards, so the engine goes first, while
// its directory still exists.
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    QTemporaryDir dir;
    ChargeEngine engine{clock, front, &probe, engineFilesIn(dir.path())};

    // The default time, 6 March 2024 at noon, is a Wednesday. Only the weekday table gets a price
    // here, so tests that charge have to stay on working days; the one that crosses midnight ends
    // on a Thursday.
    explicit Rig(QDateTime now = QDateTime({2024, 3, 6}, {12, 0}))
    {
        clock.set(now);
        // Has to come first, as it would overwrite the settings and the tariff set below.
        engine.ResetToDefaults();
        engine.settings.GetOnline = 0;
        engine.settings.DFUConnect = 0;
        engine.settings.AutoSave = false;
        // Per minute at 6 Cent: 0.06 a begun minute.
        engine.connections.entries[0].weekday =
            TariffTable{{24, 24, 24, 24, 24}, {6, 0, 0, 0, 0}, 2};
    }
    // Gives a reference, so tests can write through it. The index starts at 0 while the default
    // names start at 1: user(1) is "Nutzer 2".
    UserAccount& user(int i) { return engine.users[static_cast<std::size_t>(i)]; }
    // Time does not pass by itself. This is a single tick at exactly t, however long after the
    // last one, which is how missed days and late ticks are played.
    void tickAt(const QDateTime& t)
    {
        clock.set(t);
        engine.TimerTimer();
    }
    // Gives each counter and its base the same value, so no difference between the two is left
    // from an open connection. Times are a hundredth of the cost: actual 1.0 makes ActualTime
    // 0.01, which a test further down checks again.
    void setCounters(int i, double actual, double all)
    {
        user(i).ActualCost = user(i).ActualCostBase = actual;
        user(i).AllCost = user(i).AllCostBase = all;
        user(i).ActualTime = user(i).ActualTimeBase = actual / 100;
        user(i).AllTime = user(i).AllTimeBase = all / 100;
    }
};

// Costs are sums of 0.06, which a double cannot hold exactly, so sums are compared with a margin
// far below the smallest charge.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

// The tests of the engine build a new Rig for each function and each row, so counters, log and
// settings never carry over from one to the next and the order of the slots does not matter.
class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    void monthlyDueDate_data();
    void monthlyDueDate();
    void monthlyResetAfterMissedDay();
    void dailyResetAtMidnightDuringConnection();
    void resetBeforeEveryConnection();
    void resetBeforeConnectionClearsChosenAccount();
    void userChangeBeforeAnyTickWritesNoRecord_data();
    void userChangeBeforeAnyTickWritesNoRecord();
    void resetAtStart();
    void clearButtons();
    void userChangeWhileOnline();
    void sameUserChangesNothing();
    void userChangeRecordsOfCrashedRun_data();
    void userChangeRecordsOfCrashedRun();
    void userChangeOffline();
    void selectorAtConnectionStartDropsNestedCharge();
    void selectorChoosingWhileOnline();
    void selectorInitialChoice_data();
    void selectorInitialChoice();
    void markActiveUser();
    void numberOfUsers();
    void activeUserMenuAction();
};

void TestAccounts::monthlyDueDate_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("due");
    // April has no 31st, and the expected date is then the first of the month after next: 1 June,
    // not 1 May. The rows for 5 November and for the 30th in February follow the same rule.
    QTest::newRow("31st, 10 April") << QDate(2024, 4, 10) << 31 << QDate(2024, 6, 1);
    // On the day itself the date counts as used up and moves to the next month. November has no
    // 31st, so it ends on 1 December.
    QTest::newRow("31st, 31 October") << QDate(2024, 10, 31) << 31 << QDate(2024, 12, 1);
    QTest::newRow("31st, 5 November") << QDate(2024, 11, 5) << 31 << QDate(2025, 1, 1);
    // The step leads into the next year, and January does have a 31st.
    QTest::newRow("31st, 31 December") << QDate(2024, 12, 31) << 31 << QDate(2025, 1, 31);
    // This row and the next lie on both sides of the day: the 16th gives the next month, the 14th
    // still the 15th of the same month.
    QTest::newRow("15th, 16 March") << QDate(2024, 3, 16) << 15 << QDate(2024, 4, 15);
    QTest::newRow("15th, 14 March") << QDate(2024, 3, 14) << 15 << QDate(2024, 3, 15);
    QTest::newRow("30th in February") << QDate(2024, 2, 10) << 30 << QDate(2024, 4, 1);
    // The leap year gives February its 29th, so here the date stays in the same month.
    QTest::newRow("29th, leap year") << QDate(2024, 2, 10) << 29 << QDate(2024, 2, 29);
    QTest::newRow("1st, 1 December") << QDate(2024, 12, 1) << 1 << QDate(2025, 1, 1);
}

void TestAccounts::monthlyDueDate()
{
    QFETCH(QDate, today);
    QFETCH(int, day);
    QFETCH(QDate, due);
    QCOMPARE(nextMonthlyDueDate(today, day), due);
}

// Monthly on the 15th; the program did not run on the 15th.
void TestAccounts::monthlyResetAfterMissedDay()
{
    Rig rig(QDateTime({2024, 3, 16}, {9, 0}));
    // The day of the month plus 6 means monthly on that day, so 21 is the 15th. The tests below
    // use 2 for the reset at start, 3 for the one before a connection and 4 for the daily one.
    rig.engine.settings.DeleteDayCounter = 15 + 6;
    rig.engine.settings.DelDay = dayNumberFrom(QDate(2024, 3, 15));
    // Last seen on the 14th, due on the 15th, now the 16th: the engine never had a tick on the due
    // day. It must act on a date that has passed, not only on one that equals today.
    rig.engine.st.ThisDay = dayNumberFrom(QDateTime({2024, 3, 14}, {18, 0}));
    rig.setCounters(1, 2.0, 5.0);
    rig.engine.TimerTimer();
    QCOMPARE(rig.user(1).ActualCost, 0.0);
    QCOMPARE(rig.user(1).AllCost, 5.0);
    // The next date is reckoned from today: after 16 March comes 15 April. LastDeleted keeps the
    // day on which the clearing took place, and not the day it was due.
    QCOMPARE(rig.engine.settings.DelDay, dayNumberFrom(QDate(2024, 4, 15)));
    QCOMPARE(rig.engine.settings.LastDeleted[1], dayNumberFrom(QDate(2024, 3, 16)));
    QCOMPARE(rig.front.clearHints[1],
             QStringLiteral("Einstellbarer Zähler wurde zuletzt am 16.03.2024 gelöscht"));
    QCOMPARE(rig.engine.st.ThisDay, dayNumberFrom(QDate(2024, 3, 16)));

    // Filled again to test both sides of the new date: on 14 April 2.0 stays, one second into 15
    // April it is cleared.
    rig.setCounters(1, 2.0, 5.0);
    rig.tickAt(QDateTime({2024, 4, 14}, {9, 0}));
    QCOMPARE(rig.user(1).ActualCost, 2.0);
    rig.tickAt(QDateTime({2024, 4, 15}, {0, 0, 1}));
    QCOMPARE(rig.user(1).ActualCost, 0.0);
    QCOMPARE(rig.engine.settings.DelDay, dayNumberFrom(QDate(2024, 5, 15)));
}

// Rule 4 over midnight during a connection: the segment is committed to the
// active account, then the adjustable counters are cleared; totals and the
// connection's own cost keep everything.
void TestAccounts::dailyResetAtMidnightDuringConnection()
{
    Rig rig(QDateTime({2024, 3, 6}, {23, 58, 30}));
    rig.engine.settings.DeleteDayCounter = 4;
    // Marks the current day as seen, so the first tick does not take it for a change of day and
    // clear the 1.0 long before midnight.
    rig.engine.st.ThisDay = rig.engine.Today();
    rig.setCounters(0, 1.0, 10.0);
    rig.setCounters(2, 3.0, 30.0);
    rig.probe.online = true;
    rig.engine.TimerTimer();                           // 0.06 for the first minute
    rig.tickAt(QDateTime({2024, 3, 6}, {23, 59, 30})); // second minute
    QVERIFY(near(rig.user(0).ActualCost, 1.12));

    // 100 seconds after the start two minutes have begun, 0.12 in all. They must be in the total,
    // 10.12, while the adjustable counters of all accounts go to 0, that of the idle account 2
    // included.
    rig.tickAt(QDateTime({2024, 3, 7}, {0, 0, 10}));
    QCOMPARE(rig.user(0).ActualCost, 0.0);
    QCOMPARE(rig.user(2).ActualCost, 0.0);
    QVERIFY(near(rig.user(0).AllCost, 10.12));
    QCOMPARE(rig.user(2).AllCost, 30.0);
    QVERIFY(near(rig.engine.st.LastCost, 0.12));
    // The second minute began at 23:59:30, 40 seconds ago. Carrying these over keeps the new
    // segment in step: the next charge falls at 00:00:30 and not at once.
    QCOMPARE(rig.engine.st.CarrySeconds, 40);

    // The third minute begins at 00:00:30 and goes to the cleared counter.
    rig.tickAt(QDateTime({2024, 3, 7}, {0, 0, 30}));
    QVERIFY(near(rig.user(0).ActualCost, 0.06));
    QVERIFY(near(rig.user(0).AllCost, 10.18));
    QVERIFY(near(rig.engine.st.LastCost, 0.18));
}

void TestAccounts::resetBeforeEveryConnection()
{
    Rig rig;
    // With 3 only the account that is charged gets cleared: account 0 drops from 1.0 to 0 and then
    // takes 0.06 for the first minute. Account 1 keeps its 2.0 and has no clearing date.
    rig.engine.settings.DeleteDayCounter = 3;
    rig.setCounters(0, 1.0, 10.0);
    rig.setCounters(1, 2.0, 20.0);
    rig.probe.online = true;
    rig.engine.TimerTimer();
    QVERIFY(near(rig.user(0).ActualCost, 0.06));
    QVERIFY(near(rig.user(0).AllCost, 10.06));
    QCOMPARE(rig.user(1).ActualCost, 2.0);
    QCOMPARE(rig.engine.settings.LastDeleted[0], rig.engine.Today());
    QCOMPARE(rig.engine.settings.LastDeleted[1], 0.0);
}

void TestAccounts::resetAtStart()
{
    Rig rig;
    rig.engine.settings.DeleteDayCounter = 2;
    for (int i = 0; i < 3; ++i)
        rig.setCounters(i, 1.0 + i, 10.0);
    // Set by hand to see that the reset takes it back too, so the flag does not outlive the
    // counter it belongs to.
    rig.user(1).LimitReported = true;
    // Called directly, without a tick: the reset at start is a step of its own and needs no
    // connection.
    rig.engine.OnStartDelete();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rig.user(i).ActualCost, 0.0);
        QCOMPARE(rig.user(i).ActualTimeBase, 0.0);
        QCOMPARE(rig.user(i).AllCost, 10.0);
        QCOMPARE(rig.engine.settings.LastDeleted[i], rig.engine.Today());
    }
    QVERIFY(!rig.user(1).LimitReported);

    // The counterpart with the default setting: the same call must leave the counter at 1.0.
    Rig never;
    never.setCounters(0, 1.0, 10.0);
    never.engine.OnStartDelete();
    QCOMPARE(never.user(0).ActualCost, 1.0);
}

void TestAccounts::clearButtons()
{
    Rig rig;
    rig.engine.RewriteClearHints();
    // Places 0 to 2 hold the hints of the accounts and 3 that of the totals. Dashes stand for a
    // date not set yet, which is stored as 0.
    QCOMPARE(rig.front.clearHints[0],
             QStringLiteral("Einstellbarer Zähler wurde zuletzt am --- gelöscht"));
    QCOMPARE(rig.front.clearHints[3], QStringLiteral("Gesamtzähler wurde zuletzt am --- gelöscht"));

    // Online: the running segment is committed first, then cleared.
    rig.setCounters(0, 1.0, 10.0);
    rig.setCounters(1, 2.0, 20.0);
    rig.probe.online = true;
    rig.engine.TimerTimer();
    // At 70 seconds a second minute has begun that no tick has charged. BUserClick(0) must book it
    // itself before clearing, so the total reaches 10.12 and not just 10.06.
    rig.clock.advanceSeconds(70);
    rig.engine.BUserClick(0);
    QCOMPARE(rig.user(0).ActualCost, 0.0);
    QVERIFY(near(rig.user(0).AllCost, 10.12));
    QCOMPARE(rig.user(1).ActualCost, 2.0);
    QCOMPARE(rig.front.clearHints[0],
             QStringLiteral("Einstellbarer Zähler wurde zuletzt am 06.03.2024 gelöscht"));
    QVERIFY(!rig.front.busy);

    // Works the other way round: the totals of all three accounts go to 0 and the adjustable
    // counters stay, as account 1 shows with its 2.0.
    rig.engine.BDeleteAllClick();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rig.user(i).AllCost, 0.0);
        QCOMPARE(rig.user(i).AllTime, 0.0);
    }
    QCOMPARE(rig.user(1).ActualCost, 2.0);
    QCOMPARE(rig.front.clearHints[3],
             QStringLiteral("Gesamtzähler wurde zuletzt am 06.03.2024 gelöscht"));
    QVERIFY(rig.front.messages.isEmpty());
}

// With the question at connection start, the reset before the connection
// clears the account the connection is charged to, not the one active before.
void TestAccounts::resetBeforeConnectionClearsChosenAccount()
{
    Rig rig;
    rig.engine.settings.DeleteDayCounter = 3;
    rig.engine.settings.AskUser = 2;
    rig.setCounters(0, 1.0, 10.0);
    rig.setCounters(1, 2.0, 20.0);
    // Runs while the fake selector is open, which is inside the TimerTimer() call below. The
    // choice is thus made after the connection was noticed and before the account to clear is
    // settled.
    rig.front.onSelector = [&] { rig.engine.SelectorOk(1); };
    rig.probe.online = true;
    rig.engine.TimerTimer();
    QCOMPARE(rig.engine.st.ActualUser, 1);
    // Account 0 was active when the line went up and must come out untouched, without a clearing
    // date. Account 1 loses its 2.0 and starts with the first 0.06.
    QCOMPARE(rig.user(0).ActualCost, 1.0);
    QCOMPARE(rig.user(0).AllCost, 10.0);
    QCOMPARE(rig.engine.settings.LastDeleted[0], 0.0);
    QVERIFY(near(rig.user(1).ActualCost, 0.06));
    QVERIFY(near(rig.user(1).AllCost, 20.06));
    QCOMPARE(rig.engine.settings.LastDeleted[1], rig.engine.Today());
}

// Online, but no tick has seen the connection yet: a change of the active
// account has no segment to record, and the cost of the last connection is
// not written again as if it were this one's.
void TestAccounts::userChangeBeforeAnyTickWritesNoRecord_data()
{
    QTest::addColumn<bool>("fromSelector");
    QTest::newRow("tray menu") << false;
    QTest::newRow("selector") << true;
}

void TestAccounts::userChangeBeforeAnyTickWritesNoRecord()
{
    QFETCH(bool, fromSelector);
    Rig rig;
    rig.engine.st.LastCost = 0.75; // the previous connection's
    rig.setCounters(0, 1.0, 10.0);
    // The line goes up, but TimerTimer() is not called, so the engine has begun no segment when
    // the account changes.
    rig.probe.online = true;
    if (fromSelector)
        rig.engine.SelectorOk(1);
    else
        rig.engine.ChangeActiveUser(1);
    QCOMPARE(rig.engine.st.ActualUser, 1);
    rig.engine.flushLog(); // records are written aside
    QVERIFY(!QFile::exists(rig.engine.settings.LogPath));
    QCOMPARE(rig.user(0).ActualCost, 1.0);

    // The first tick then charges the new account, and the record at the end
    // is the only one.
    rig.engine.TimerTimer();
    // 30 seconds stay within the first minute, so the closing record has to hold 0.06. The 0.75 of
    // the earlier connection must not turn up in it.
    rig.clock.advanceSeconds(30);
    rig.probe.online = false;
    rig.engine.TimerTimer();
    rig.engine.flushLog();
    LogReader log;
    QCOMPARE(log.load(rig.engine.settings.LogPath), LogReader::Status::Loaded);
    QCOMPARE(log.days().size(), std::size_t(1));
    const auto records = log.records(log.days().front());
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records[0].event, QStringLiteral("Event_Offline"));
    QVERIFY(std::abs(records[0].cost - 0.06) < 1e-6);
}

void TestAccounts::userChangeWhileOnline()
{
    Rig rig;
    rig.probe.online = true;
    rig.engine.TimerTimer();
    rig.clock.advanceSeconds(90); // two minutes begun
    rig.engine.TimerTimer();
    // Closes the segment of account 0 with 0.12 for two begun minutes. The second minute is 30
    // seconds old; these are carried over so that account 1 does not pay for a minute already
    // charged.
    rig.engine.ChangeActiveUser(1);
    QCOMPARE(rig.engine.st.ActualUser, 1);
    QVERIFY(near(rig.user(0).ActualCost, 0.12));
    QVERIFY(near(rig.user(0).ActualCostBase, 0.12));
    QCOMPARE(rig.engine.st.CarrySeconds, 30);
    QCOMPARE(rig.user(1).ActualCost, 0.0);

    rig.clock.advanceSeconds(30); // the third minute begins, for account 1
    rig.engine.TimerTimer();
    QVERIFY(near(rig.user(0).ActualCost, 0.12));
    QVERIFY(near(rig.user(1).ActualCost, 0.06));
    // The cost of the connection runs on across the change: 0.12 from account 0 and 0.06 from
    // account 1.
    QVERIFY(near(rig.engine.st.LastCost, 0.18));
    QCOMPARE(rig.front.trayPicture, 0);

    // The log: one record for each part, the costs adding up to the connection's.
    rig.clock.advanceSeconds(10);
    rig.probe.online = false;
    rig.engine.TimerTimer();
    rig.engine.flushLog();
    LogReader log;
    QCOMPARE(log.load(rig.engine.settings.LogPath), LogReader::Status::Loaded);
    // The log is asked for a whole day, so the cast cuts the time of day off the clock's day
    // number.
    const auto records = log.records(qint64(rig.clock.now()));
    QCOMPARE(records.size(), std::size_t(2));
    QCOMPARE(records[0].event, QStringLiteral("Event_UserChanged"));
    QCOMPARE(records[0].user.value(), QStringLiteral("Nutzer 1"));
    // Durations are kept in days, and 86400 turns them into seconds: 90 for the first part, 30 +
    // 10 = 40 for the second.
    QCOMPARE(qRound(records[0].duration * 86400), 90);
    QVERIFY(std::abs(records[0].cost - 0.12) < 1e-6); // stored in single precision
    QCOMPARE(records[1].event, QStringLiteral("Event_Offline"));
    QCOMPARE(records[1].user.value(), QStringLiteral("Nutzer 2"));
    QCOMPARE(records[1].connection.value(), QStringLiteral("Unbekannt"));
    QCOMPARE(qRound(records[1].duration * 86400), 40);
    QVERIFY(std::abs(records[0].cost + records[1].cost - rig.engine.st.LastCost) < 1e-6);
    QVERIFY(rig.front.messages.isEmpty());
}

void TestAccounts::userChangeRecordsOfCrashedRun_data()
{
    // The number of account changes, and so of records without an ending, that the killed run
    // leaves. The second column tells whether the new run finds the line still up, the third
    // whether it changes the account as well.
    QTest::addColumn<int>("strandedParts");
    QTest::addColumn<bool>("lineStaysUp");
    QTest::addColumn<bool>("changeInNewRun");
    QTest::newRow("one part, line stays up") << 1 << true << false;
    QTest::newRow("one part, next connection") << 1 << false << false;
    QTest::newRow("two parts, next connection") << 2 << false << false;
    QTest::newRow("new run changes user too") << 1 << true << true;
    QTest::newRow("two parts, new run changes user") << 2 << false << true;
}

// A run killed after a user change leaves that change's record without the
// record that ends its connection. The next run's connection must not take
// those costs off its own.
void TestAccounts::userChangeRecordsOfCrashedRun()
{
    QFETCH(int, strandedParts);
    QFETCH(bool, lineStaysUp);
    QFETCH(bool, changeInNewRun);
    Rig rig;
    rig.probe.online = true;
    rig.engine.TimerTimer();
    for (int part = 0; part < strandedParts; ++part) {
        rig.clock.advanceSeconds(90);
        rig.engine.TimerTimer();
        // Goes to account 1 in the first round and back to 0 in the second, so each round is a
        // real change and leaves a record. Choosing the active account again would change nothing.
        rig.engine.ChangeActiveUser((part + 1) % 2);
    }
    rig.clock.advanceSeconds(50);
    rig.engine.TimerTimer();
    rig.engine.flushLog(); // its records reached the log before the kill
    const QString logPath = rig.engine.settings.LogPath;

    // The killed run saves nothing more; a new one works on the same files.
    ChargeEngine next{rig.clock, rig.front, &rig.probe, engineFilesIn(rig.dir.path())};
    next.ResetToDefaults();
    next.settings.GetOnline = 0;
    next.settings.DFUConnect = 0;
    next.settings.AutoSave = false;
    // Both runs must write to the same log, or the records left behind would not be there for the
    // new run to come across.
    next.settings.LogPath = logPath;
    next.connections.entries[0].weekday = rig.engine.connections.entries[0].weekday;
    // A tick with the line down comes first, so the tick after it sees a connection begin. In the
    // other rows the new run meets the line already up at its very first tick.
    if (!lineStaysUp) {
        rig.probe.online = false;
        rig.clock.advanceSeconds(60);
        next.TimerTimer();
        rig.probe.online = true;
        rig.clock.advanceSeconds(60);
    }
    next.TimerTimer();
    float ownParts = 0;
    if (changeInNewRun) {
        rig.clock.advanceSeconds(90); // 0.12 for the first account
        next.TimerTimer();
        next.ChangeActiveUser(1);
        // The part closed by the change has its own record, so the last record must hold only the
        // rest: 0.30 - 0.12 = 0.18.
        ownParts = 0.12f;
    }
    // Without a change, 150 seconds make three begun minutes, 0.18. With one, 90 + 150 = 240
    // seconds make five, 0.30. The five seconds before the final tick begin no further minute.
    rig.clock.advanceSeconds(150); // three more minutes begun: 0.18
    next.TimerTimer();
    rig.probe.online = false;
    rig.clock.advanceSeconds(5);
    next.TimerTimer();
    QVERIFY(!next.st.WasOnline);
    next.flushLog();

    LogReader log;
    QCOMPARE(log.load(logPath), LogReader::Status::Loaded);
    const auto records = log.records(log.days().back());
    // One record for each change left behind, one for the end of the new connection, and one more
    // if the new run changed the account. Two parts and a change give four.
    const std::size_t expected = std::size_t(strandedParts) + (changeInNewRun ? 2 : 1);
    QCOMPARE(records.size(), expected);
    QCOMPARE(records.back().event, QStringLiteral("Event_Offline"));
    QVERIFY2(std::abs(records.back().cost - (next.st.LastCost - ownParts)) < 1e-6,
             QByteArray::number(records.back().cost) + " against " +
                 QByteArray::number(next.st.LastCost - ownParts));
    QVERIFY(std::abs(next.st.LastCost - (changeInNewRun ? 0.30 : 0.18)) < 1e-9);
    QVERIFY(rig.front.messages.isEmpty());
}

void TestAccounts::sameUserChangesNothing()
{
    Rig rig;
    rig.probe.online = true;
    rig.engine.TimerTimer();
    const double start = rig.engine.st.StartTime;
    rig.clock.advanceSeconds(90);
    // A second minute has begun by now, so a change that closed the segment would raise the base
    // to 0.12 and move StartTime. Choosing the account already active must do neither.
    rig.engine.ChangeActiveUser(0);
    QCOMPARE(rig.engine.st.StartTime, start);
    QCOMPARE(rig.user(0).ActualCostBase, 0.06);
}

void TestAccounts::userChangeOffline()
{
    Rig rig;
    rig.front.overviewShown = true;
    // Switches on two overview lines whose captions carry the account's name, so they can be seen
    // to follow the change with no tick in between.
    rig.engine.settings.OvActualCost = true;
    rig.engine.settings.OvActualAllDuration = true;
    rig.engine.ChangeActiveUser(2);
    QCOMPARE(rig.front.trayPicture, 1);
    QCOMPARE(rig.front.overviewCaptions,
             (QStringList{"Einstell. Zähler von Nutzer 3 ", "Gesamtzähler von Nutzer 3 "}));
}

// The question at connection start: ticks inside it charge the old account,
// choosing another account drops that and the new one gets the first interval.
void TestAccounts::selectorAtConnectionStartDropsNestedCharge()
{
    Rig rig;
    rig.engine.settings.AskUser = 2;
    rig.setCounters(0, 1.0, 10.0);
    // Runs inside the outer TimerTimer(), so the tick in it enters the engine a second time, as a
    // timer can while a dialog is open. It charges account 0 with 0.06, which SelectorOk(1) then
    // has to take back.
    rig.front.onSelector = [&] {
        rig.clock.advanceSeconds(70);
        rig.engine.TimerTimer();
        QVERIFY(near(rig.user(0).ActualCost, 1.06));
        rig.engine.SelectorOk(1);
    };
    rig.probe.online = true;
    rig.engine.TimerTimer();
    QCOMPARE(rig.engine.st.ActualUser, 1);
    QCOMPARE(rig.user(0).ActualCost, 1.0);
    QCOMPARE(rig.user(0).AllCost, 10.0);
    // 0.01 is what setCounters() put there: the time of the nested tick has to go along with its
    // cost.
    QCOMPARE(rig.user(0).ActualTime, 0.01);
    QVERIFY(near(rig.user(1).ActualCost, 0.06));
    // The dropped charge must not count for the connection either, so this is 0.06 and not 0.12.
    QVERIFY(near(rig.engine.st.LastCost, 0.06));
}

void TestAccounts::selectorChoosingWhileOnline()
{
    Rig rig;
    rig.probe.online = true;
    rig.engine.TimerTimer();
    rig.clock.advanceSeconds(90);
    // No tick has seen the 90 seconds, so the choice itself must charge the second minute to
    // account 0 before the new segment starts at the current time.
    rig.engine.SelectorOk(2);
    QVERIFY(near(rig.user(0).ActualCostBase, 0.12));
    QCOMPARE(rig.engine.st.StartTime, rig.clock.now());
    QCOMPARE(rig.engine.st.ActualUser, 2);

    rig.engine.SelectorOk(-1); // nothing checked
    QCOMPARE(rig.engine.st.ActualUser, 2);
}

void TestAccounts::selectorInitialChoice_data()
{
    QTest::addColumn<int>("actualUser");
    QTest::addColumn<int>("firstNamed");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("message");
    QTest::newRow("valid") << 1 << 0 << 1 << false;
    // 5 is no account, so the first one with a name is proposed; with account 0 unnamed that is 1.
    // In the next row all three are unnamed, which leaves -1.
    QTest::newRow("invalid") << 5 << 1 << 1 << true;
    QTest::newRow("invalid, nobody named") << -2 << 3 << -1 << true;
}

void TestAccounts::selectorInitialChoice()
{
    QFETCH(int, actualUser);
    QFETCH(int, firstNamed);
    QFETCH(int, choice);
    QFETCH(bool, message);
    Rig rig;
    // Clears the names of the accounts before firstNamed; 0 clears none and 3 clears them all.
    for (int i = 0; i < firstNamed; ++i)
        rig.user(i).Name.clear();
    rig.engine.st.ActualUser = actualUser;
    QCOMPARE(rig.engine.SelectorInitialChoice(), choice);
    QCOMPARE(rig.front.messages.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(rig.front.messages[0].title, QStringLiteral("Tallix - Fehlercode 100"));
        // Compares only the beginning of the text, up to the wrong value, so what follows may be
        // reworded without breaking the test.
        QVERIFY(rig.front.messages[0].text.startsWith(
            QStringLiteral("Es ist ein interner Fehler aufgetreten. Folgende Variable "
                           "verursachte den Fehler\nActualUser: %1\n\n")
                .arg(actualUser)));
    }
}

void TestAccounts::markActiveUser()
{
    Rig rig;
    rig.engine.st.ActualUser = 2;
    rig.engine.UpdateLabels();
    QCOMPARE(rig.front.boldAccount, 2);
    QVERIFY(rig.front.messages.isEmpty());

    // 7 is outside 0 to 2. Refreshing the labels mends the value itself, so account 0 is active
    // afterwards and is also the one set in bold.
    rig.engine.st.ActualUser = 7;
    rig.engine.UpdateLabels();
    QCOMPARE(rig.engine.st.ActualUser, 0);
    QCOMPARE(rig.front.boldAccount, 0);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 4600"});
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Die Variable \"ActualUser\" hatte den ungültigen Wert \"7\". Als "
                            "\"aktiver Benutzer\" wird deshalb Nutzer 1 eingesetzt."));
    // Set by the first report. While it holds, a wrong value is still mended but no further
    // message is opened, as the step with -1 shows.
    QVERIFY(rig.engine.st.ErrorLock);

    rig.engine.st.ActualUser = -1;
    rig.engine.UpdateLabels();
    QCOMPARE(rig.engine.st.ActualUser, 0);
    QCOMPARE(rig.front.messages.size(), 1); // quiet under the lock
}

void TestAccounts::numberOfUsers()
{
    Rig rig;
    QCOMPARE(rig.engine.GetNumberOfUsers(), 3);
    // An account counts when it has a name, so clearing the name is enough to take it out.
    rig.user(1).Name.clear();
    QCOMPARE(rig.engine.GetNumberOfUsers(), 2);
    rig.user(0).Name.clear();
    rig.user(2).Name.clear();
    QCOMPARE(rig.engine.GetNumberOfUsers(), 0);
    // With the question switched on a new connection would open the selector, but with no named
    // account there is nobody to choose.
    rig.engine.settings.AskUser = 2;
    rig.probe.online = true;
    rig.engine.TimerTimer();
    QCOMPARE(rig.front.selectorOpened, 0);
}

void TestAccounts::activeUserMenuAction()
{
    Rig rig;
    // The selector is asked for but does not come up. The click has to report that and also give
    // Busy back, since no dialog will close later to do so.
    rig.front.selectorOutcome = DialogOutcome::NotCreated;
    rig.engine.PActiveUserClick();
    QCOMPARE(rig.front.selectorOpened, 1);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 7300"});
    QVERIFY(!rig.engine.st.Busy);
}

// No window is needed, as the front end is a fake, so a QCoreApplication is enough. The moc output
// comes after the class because the class is defined in this source.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
