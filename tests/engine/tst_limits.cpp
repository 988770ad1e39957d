/*
 * Checks how the engine reacts when one account, or all accounts together, pass a money, time or
 * volume limit. Counters and limits are set on a ChargeEngine wired to fakes, CheckLimits runs,
 * and the results are read back from the engine's latches and from what the fake front end and
 * dial-up recorded. The latches are the state that links one check to the next: while one is set,
 * further checks stay quiet, until the counter falls back or ResetMessage clears it. Money and
 * time limits have to go through setLimits before the check. A limit of -1 means that there is
 * none.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "support/FakeDialUp.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace tallix;
using namespace tallix::test;

namespace {

// Engine with fakes around it, built anew in each test so that no latch or counter carries over.
// The member order matters: the engine is declared last because its initializer uses the clock,
// front end, probe and directory, and it is therefore also destroyed before them and before
// dialUp, whose address it was given.
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    FakeDialUp dialUp;
    QTemporaryDir dir;
    ChargeEngine engine{clock, front, &probe, engineFilesIn(dir.path())};

    // Reduces a reaction to its message box: the cost display is off and messages are on, so the
    // size of front.messages tells how many reactions ran. Tests that need a hang-up or the cost
    // display switch these on themselves.
    Rig()
    {
        engine.setDialUpApi(&dialUp);
        engine.connections.entries[0].Number = QStringLiteral("0123");
        engine.connections.count = 1;
        engine.settings.AutoSave = false;
        engine.settings.DFUConnect = 0;
        engine.settings.LimitShowCost = false;
        engine.settings.LimitMessage = true;
    }
    UserAccount& user(int i) { return engine.users[static_cast<std::size_t>(i)]; }
    // Sets the unit (0 money, 1 time), the three account limits and the limit on the sum. Money
    // limits are in Euro, time limits in hours, although the time counters are in days.
    void setLimits(int index, std::array<double, 3> limits, double all)
    {
        engine.settings.LimitIndex = index;
        for (int i = 0; i < 3; ++i)
            user(i).Limit = limits[static_cast<std::size_t>(i)];
        engine.settings.AllUserLimit = all;
        // Comes after the assignments because it has to see the new unit and limits; called
        // earlier, it would work from the previous ones.
        engine.UpdateLimitTimes();
    }
};

// Time counters are fractions of a day, so 1.5 * kHour is one and a half hours and 5.0 / 86400 is
// five seconds.
const double kHour = 1.0 / 24;

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to supply the
// rows for the test of the same name. A new test has to be declared here as a slot, or it is not
// run.
class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void firing_data();
    void firing();
    void latchAcrossChecks();
    void rearmByResetMessageAndClearing();
    void allUsersMoneyLatchAfterClearing();
    void reaction_data();
    void reaction();
    void aboveLimitAtStartReactsOnceOffline();
    void secondLimitWaitsForFirstReaction();
    void conversionErrorReportedOnce();
    void colourMarks();
    void volumeFiring_data();
    void volumeFiring();
    void volumeLatch_data();
    void volumeLatch();
    void volumeMarksBesideMoney_data();
    void volumeMarksBesideMoney();
};

// Which latch fires for one check: counter against limit, in both modes.
void TestLimits::firing_data()
{
    QTest::addColumn<int>("limitIndex");
    QTest::addColumn<double>("counter"); // account 0's adjustable counter
    QTest::addColumn<double>("limit");   // account 0's limit
    QTest::addColumn<double>("allUsers");
    QTest::addColumn<bool>("accountFires");
    QTest::addColumn<bool>("allFires");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    QTest::newRow("money, above")
        << 0 << 5.5 << 5.0 << -1.0 << true << false << "Tallix - Geldbetrag überschritten"
        << "Nutzer 1 hat seinen/ihren selbst gesetzten Maximum-Betrag von 5,00 Euro um 0,50 "
           "Euro überschritten.";
    // An account's limit must be passed, not just reached: 5.00 against 5.00 stays quiet.
    QTest::newRow("money, equal") << 0 << 5.0 << 5.0 << -1.0 << false << false << ""
                                  << "";
    QTest::newRow("money, no limit") << 0 << 50.0 << -1.0 << -1.0 << false << false << ""
                                     << "";
    // The sum is 3 + 1 + 1 = 5 Euro with the counters that firing() gives accounts 1 and 2, so a
    // limit of 3.50 is passed by 1.50. Account 0 has no limit of its own, which shows that the two
    // latches are independent.
    QTest::newRow("money, all users")
        << 0 << 3.0 << -1.0 << 3.5 << false << true << "Tallix - Geldbetrag überschritten"
        << "Das Gesamtlimit von 3,50 Euro wurde um 1,50 Euro überschritten.";
    QTest::newRow("money, all users equal") << 0 << 3.0 << -1.0 << 5.0 << false << false << ""
                                            << "";
    // The counter is 1 h 30 min 5 s and the limit 1.5 hours, so the text has to report an excess
    // of exactly 5 seconds.
    QTest::newRow("time, above")
        << 1 << 1.5 * kHour + 5.0 / 86400 << 1.5 << -1.0 << true << false
        << "Tallix - Zeit überschritten"
        << "Nutzer 1 hat sein/ihr selbst gesetztes Zeit-Limit von 1 Stunde(n), 30 Minute(n) und "
           "0 Sekunde(n) um 0 Stunde(n), 0 Minute(n) und 5 Sekunde(n) überschritten.";
    QTest::newRow("time, equal") << 1 << 1.5 * kHour << 1.5 << -1.0 << false << false << ""
                                 << "";
    // Totals: 2 h for account 0 (counter), 2 h account 1, 26 h account 2: 30 h.
    QTest::newRow("time, all users at equality")
        << 1 << 0.0 << -1.0 << 30.0 << false << true << "Tallix - Zeit überschritten"
        << "Das Gesamtlimit von 30 Stunde(n), 0 Minute(n) und 0 Sekunde(n) wurde um 0 "
           "Stunde(n), 0 Minute(n) und 0 Sekunde(n) überschritten.";
    // 30 hours against 31 stays quiet. Together with the row above, this fixes the edge for the
    // time sum: it fires as soon as the limit is reached, while the money sum and the account
    // limits need to be above it.
    QTest::newRow("time, all users below") << 1 << 0.0 << -1.0 << 31.0 << false << false << ""
                                           << "";
    // Both limits would be exceeded if they were looked at: 50 against 5, and a sum limit of 0.
    // With a unit other than 0 or 1, neither latch may be set.
    QTest::newRow("other unit checks nothing") << 2 << 50.0 << 5.0 << 0.0 << false << false << ""
                                               << "";
}

// Fills the counters that belong to the row's unit, runs a single check and compares latches and
// message. An empty title stands for a row where nothing may be shown.
void TestLimits::firing()
{
    QFETCH(int, limitIndex);
    QFETCH(double, counter);
    QFETCH(double, limit);
    QFETCH(double, allUsers);
    QFETCH(bool, accountFires);
    QFETCH(bool, allFires);
    QFETCH(QString, title);
    QFETCH(QString, message);

    Rig rig;
    // Accounts 1 and 2 get no limit, so only account 0 or the sum can cause a message.
    rig.setLimits(limitIndex, {limit, -1, -1}, allUsers);
    // Money: adjustable 0 / 1 / 1 (sum with account 0's counter), totals 5 in all.
    // Time: the totals add up to 30 hours.
    if (limitIndex == 0) {
        rig.user(0).ActualCost = counter;
        rig.user(1).ActualCost = 1.0;
        rig.user(2).ActualCost = 1.0;
        rig.user(0).AllCost = rig.user(1).AllCost = 2.0;
        rig.user(2).AllCost = 1.0;
    } else {
        // The row's counter goes into ActualTime only. The time sum is taken from AllTime, which
        // is why the all-users rows can leave the counter at 0 and still reach 2 + 2 + 26 = 30
        // hours.
        rig.user(0).ActualTime = counter;
        rig.user(0).AllTime = 2 * kHour;
        rig.user(1).AllTime = 2 * kHour;
        rig.user(2).AllTime = 26 * kHour;
    }
    rig.engine.CheckLimits();
    QCOMPARE(rig.user(0).LimitReported, accountFires);
    QCOMPARE(rig.engine.st.AllLimitReported, allFires);
    if (title.isEmpty()) {
        QVERIFY(rig.front.messages.isEmpty());
        return;
    }
    // One message exactly: a row never lets the account and the sum fire together.
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.front.messages[0].title, title);
    QCOMPARE(rig.front.messages[0].text, message);
    QVERIFY(rig.front.messages[0].systemModal);
    QCOMPARE(rig.front.messages[0].icon, MessageIcon::Information);
}

// Three checks with the counter at 1.5 against 1.0 may give only one message, since the first
// check sets the latch and the others find it set.
void TestLimits::latchAcrossChecks()
{
    Rig rig;
    rig.setLimits(0, {-1, 1.0, -1}, -1);
    rig.user(1).ActualCost = 1.5;
    rig.user(2).Name.clear(); // an unnamed account is never checked
    rig.user(2).Limit = 0.1;
    rig.user(2).ActualCost = 9.0;
    for (int i = 0; i < 3; ++i)
        rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 1);
    // Account indexes start at 0 and the default names at 1, so user(1) is "Nutzer 2".
    QVERIFY(rig.front.messages[0].text.startsWith("Nutzer 2 hat"));
    QVERIFY(!rig.user(2).LimitReported);
}

// Shows two ways to re-arm an account's latch: ResetMessage clears it although the counter is
// still above the limit, and clearing the counter removes the cause itself. Each is followed by a
// new message, which gives three in all.
void TestLimits::rearmByResetMessageAndClearing()
{
    Rig rig;
    rig.setLimits(0, {1.0, -1, -1}, -1);
    rig.user(0).ActualCost = 2.0;
    rig.engine.CheckLimits();
    rig.engine.ResetMessage();
    QVERIFY(!rig.user(0).LimitReported);
    // The counter is still 2.0 against 1.0, so the check after ResetMessage reports a second time.
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 2);

    // Clearing the counter re-arms at once (the check runs right after).
    rig.engine.BUserClick(0);
    QVERIFY(!rig.user(0).LimitReported);
    QCOMPARE(rig.front.limitMarks[0], false);
    rig.user(0).ActualCost = 1.01;
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 3);
}

// The all-users money limit fires on the adjustable counters and re-arms on
// the totals: clearing the adjustable counters leaves it latched.
void TestLimits::allUsersMoneyLatchAfterClearing()
{
    Rig rig;
    rig.setLimits(0, {-1, -1, -1}, 2.0);
    rig.user(0).ActualCost = rig.user(0).AllCost = 2.5;
    rig.engine.CheckLimits();
    QVERIFY(rig.engine.st.AllLimitReported);
    // Clears account 0's adjustable counter but leaves AllCost at 2.5, above the limit of 2.0, so
    // latch and mark stay.
    rig.engine.BUserClick(0);
    QVERIFY(rig.engine.st.AllLimitReported);
    // Marks 0 to 2 belong to the accounts, mark 3 to the limit on the sum.
    QCOMPARE(rig.front.limitMarks[3], true);
    // Brings the totals down as well, and only now does the latch open. No message follows,
    // because the adjustable sum is 0.
    rig.engine.BDeleteAllClick();
    QVERIFY(!rig.engine.st.AllLimitReported);
    QCOMPARE(rig.front.limitMarks[3], false);
    QCOMPARE(rig.front.messages.size(), 1);

    // Totals cleared while the adjustable counters stay above: one reaction,
    // not one on every check.
    Rig other;
    other.setLimits(0, {-1, -1, -1}, 2.0);
    other.user(0).ActualCost = 2.5;
    other.user(0).AllCost = 0;
    for (int i = 0; i < 4; ++i)
        other.engine.CheckLimits();
    // Here the condition to fire (adjustable sum 2.5 above 2.0) and the condition to re-arm (total
    // 0 below 2.0) hold at the same time. If every check acted on both, the latch would flip and
    // the message would come back again and again.
    QCOMPARE(other.front.messages.size(), 1);
    QVERIFY(other.engine.st.AllLimitReported);
}

// Rows combine the connection state with the reaction settings. A countdown of 0 means hanging up
// at once, which adds a box of its own before the limit message; a positive value starts the
// countdown instead, and then only the limit message is expected.
void TestLimits::reaction_data()
{
    QTest::addColumn<int>("getOnline");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<int>("countdown");
    QTest::addColumn<bool>("showCost");
    QTest::addColumn<bool>("message");
    QTest::addColumn<int>("countdowns");
    QTest::addColumn<QStringList>("titles");
    const QString limit = "Tallix - Geldbetrag überschritten";
    const QString cut = "Tallix - Verbindung getrennt";
    QTest::newRow("message only") << 1 << true << false << 10 << false << true << 0
                                  << QStringList{limit};
    QTest::newRow("countdown, then message")
        << 1 << true << true << 10 << false << true << 1 << QStringList{limit};
    QTest::newRow("at once: cut, then message")
        << 1 << true << true << 0 << false << true << 0 << QStringList{cut, limit};
    // The settings are those of the row above except for GetOnline, which is 0 here: the limit is
    // reported, but nothing is hung up and no box claims a cut.
    QTest::newRow("system mode cannot hang up")
        << 0 << true << true << 0 << false << true << 0 << QStringList{limit};
    QTest::newRow("offline: no hang-up")
        << 1 << false << true << 10 << true << true << 0 << QStringList{limit};
    // Without a message the reaction still brings up the cost display, so the two settings do not
    // depend on each other.
    QTest::newRow("silent") << 1 << true << false << 10 << true << false << 0 << QStringList{};
}

// Passes account 0's limit once (1.5 against 1.0) under the row's settings and compares everything
// the fakes recorded.
void TestLimits::reaction()
{
    QFETCH(int, getOnline);
    QFETCH(bool, online);
    QFETCH(bool, disconnect);
    QFETCH(int, countdown);
    QFETCH(bool, showCost);
    QFETCH(bool, message);
    QFETCH(int, countdowns);
    QFETCH(QStringList, titles);
    Rig rig;
    rig.engine.settings.GetOnline = getOnline;
    rig.probe.online = online;
    // The probe only says that the machine is online; the dialled entry is what the engine can
    // hang up.
    if (online)
        rig.dialUp.dial(QStringLiteral(".0123"));
    rig.engine.settings.LimitDisconnect = disconnect;
    rig.engine.settings.LimitDisconnectTime = countdown;
    rig.engine.settings.LimitShowCost = showCost;
    rig.engine.settings.LimitMessage = message;
    // Shown beforehand so that the test can see it go: with LimitShowCost the reaction restores
    // the main window and hides the overview.
    rig.front.overviewShown = true;
    rig.setLimits(0, {1.0, -1, -1}, -1);
    rig.user(0).ActualCost = 1.5;
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.countdowns, countdowns);
    QCOMPARE(rig.front.titles(), titles);
    // Only the immediate variant hangs up here; the countdown does it itself.
    QCOMPARE(rig.dialUp.hungUp.size(), titles.size() == 2 ? 1 : 0);
    QCOMPARE(rig.front.restores, showCost ? 1 : 0);
    QCOMPARE(rig.front.overviewShown, !showCost);
    if (titles.size() == 2)
        QCOMPARE(rig.front.messages[0].text,
                 QStringLiteral("Tallix hat die Internet-Verbindung wegen einer "
                                "Limitüberschreitung getrennt."));
}

// The counter is above its limit already in the saved configuration. Startup and the first tick
// together may report this only once, and LimitDisconnect must not start a countdown because
// nothing is connected.
void TestLimits::aboveLimitAtStartReactsOnceOffline()
{
    QTemporaryDir dir;
    const EngineFiles files = engineFilesIn(dir.path());
    // Written before the engine runs its startup, which reads it. Section "User 1" is index 1, and
    // the decimal comma in "0,5" has to arrive as 0.5.
    writeProfile(files.configFile,
                 quietConfiguration("[Limits]\nLimitDisconnect=1\nLimitShowCost=1\n"
                                    "[Intern]\nGetOnline=1\n"
                                    "[User 1]\nName=Nutzer 2\nActualCost=2\nLimit=0,5\n"));
    Rig rig;
    // A second engine with its own directory; the one inside Rig stays idle and only its fakes are
    // borrowed. Being declared last, this engine goes away before the fakes it refers to.
    ChargeEngine engine(rig.clock, rig.front, &rig.probe, files);
    engine.RunStartup();
    QCOMPARE(engine.users[1].Limit, 0.5);
    QVERIFY(engine.settings.LimitDisconnect);
    engine.TimerTimer();
    // Filters by title, so other boxes shown during startup do not disturb the count.
    const QStringList limitTitles = rig.front.titles().filter("Geldbetrag");
    QCOMPARE(limitTitles.size(), 1);
    QCOMPARE(rig.front.countdowns, 0);
    QCOMPARE(rig.front.limitMarks[1], true);
}

// A second limit firing inside the first reaction's dialog reacts after it.
void TestLimits::secondLimitWaitsForFirstReaction()
{
    Rig rig;
    rig.engine.settings.GetOnline = 1;
    // The probe is left alone here: with GetOnline at 1 the dialled connection is enough for the
    // reaction to start its countdown. LimitDisconnectTime keeps its default, which has to be
    // above 0, or the engine would cut at once.
    rig.dialUp.dial(QStringLiteral(".0123"));
    rig.engine.settings.LimitDisconnect = true;
    // Account 0 passes its limit with 1.5 against 1.0, while the sum of 1.5 is still below 2.0.
    // Only the change made inside the countdown lifts it to 2.5.
    rig.setLimits(0, {1.0, -1, -1}, 2.0);
    rig.user(0).ActualCost = rig.user(0).AllCost = 1.5;
    QStringList order;
    // Starts at -1 so that a callback that never ran cannot be mistaken for a count.
    int countdownsSeenInside = -1;
    rig.front.onCountdown = [&] {
        order << QStringLiteral("countdown %1").arg(rig.front.countdowns);
        // The second countdown only records its place in the order; without this return it would
        // change the counters and check again.
        if (rig.front.countdowns > 1)
            return;
        // A tick inside the countdown pushes the sum over its limit too.
        rig.user(1).ActualCost = rig.user(1).AllCost = 1.0;
        // A nested check, as a timer tick during an open dialog would make. It has to set the
        // latch for the sum but leave the reaction to the outer call; starting it here would put
        // one countdown inside the other.
        rig.engine.CheckLimits();
        countdownsSeenInside = rig.front.countdowns;
    };
    // Keeps the first 12 characters of each text, enough to tell "Nutzer 1 hat" from "Das
    // Gesamtli".
    rig.front.answer = [&](const MessageBox& box) {
        order << box.text.left(12);
        return MessageAnswer::Ok;
    };
    rig.engine.CheckLimits();
    QCOMPARE(countdownsSeenInside, 1); // the second reaction had not started yet
    QVERIFY(rig.engine.st.AllLimitReported);
    // The first reaction finishes with its message before the second one begins with its
    // countdown.
    QCOMPARE(order, (QStringList{"countdown 1", "Nutzer 1 hat", "countdown 2", "Das Gesamtli"}));
    QVERIFY(!rig.engine.limitReactionRunning());
    // Both latches are set by now, so another check adds no third countdown.
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.countdowns, 2);
}

// An infinite counter is above any limit but cannot be turned into an amount for the text. The
// check has to end in a single error box instead of a limit message, and the program goes on.
void TestLimits::conversionErrorReportedOnce()
{
    Rig rig;
    rig.setLimits(0, {1.0, -1, -1}, -1);
    rig.user(0).ActualCost = std::numeric_limits<double>::infinity();
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 2355"});
    QVERIFY(rig.front.messages[0].text.startsWith(
        "Es ist ein Konvertierungsfehler im Modul \"CheckLimits\" aufgetreten. Folgender "
        "Fehlertext wurde zurückgegeben:\n"));
    QVERIFY(rig.engine.st.ErrorLock);
    // ResetMessage re-arms the limit latches but does not lift ErrorLock. Otherwise each new
    // connection would bring the same error box again.
    rig.engine.ResetMessage();
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.front.terminationRequests, 0);
}

// The marks follow the latches, not the messages: LimitMessage is off, and still accounts 0 and 1
// (2.0 against 1.0) and the sum (4.0 against 1.0) are marked.
void TestLimits::colourMarks()
{
    Rig rig;
    rig.front.overviewShown = true;
    rig.engine.settings.OvActualCost = true;
    rig.engine.settings.OvActualDuration = false;
    rig.engine.settings.OvAllCost = true;
    rig.setLimits(0, {1.0, 1.0, -1}, 1.0);
    rig.user(0).ActualCost = 2.0;
    rig.user(1).ActualCost = 2.0;
    rig.engine.settings.LimitMessage = false;
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.limitMarks[0], true);
    QCOMPARE(rig.front.limitMarks[1], true);
    QCOMPARE(rig.front.limitMarks[3], true);
    // The overview marks only the active account's labels.
    QCOMPARE(rig.front.overviewMarks.value(int(OverviewLabel::LCost)), true);
    // Asks for the key and not its value: a label that is switched off must not be painted at all,
    // not even as unmarked.
    QVERIFY(!rig.front.overviewMarks.contains(int(OverviewLabel::LDuration)));
    QCOMPARE(rig.front.overviewMarks.value(int(OverviewLabel::LACost)), true);

    // Leaving the busy state paints every mark from the latches again.
    rig.front.limitMarks.clear();
    // The recorded marks were emptied just before, so whatever is found afterwards was painted by
    // this pair of calls and is not left over from the check.
    rig.engine.MainBuild(true);
    rig.engine.MainBuild(false);
    QCOMPARE(rig.front.limitMarks.value(0), true);
    QCOMPARE(rig.front.limitMarks.value(2), false);
    QCOMPARE(rig.front.limitMarks.value(3), true);
}

// The volume limits: bytes of the adjustable counters against a limit in
// bytes, whatever unit the money or time limits have.
void TestLimits::volumeFiring_data()
{
    QTest::addColumn<int>("limitIndex");
    QTest::addColumn<quint64>("counter"); // account 0's adjustable volume
    QTest::addColumn<qint64>("limit");    // account 0's volume limit
    QTest::addColumn<qint64>("allUsers"); // accounts 1 and 2 add 1 MB each
    QTest::addColumn<bool>("accountFires");
    QTest::addColumn<bool>("allFires");
    QTest::addColumn<QString>("message");

    const QString over500 = QStringLiteral("Nutzer 1 hat sein/ihr selbst gesetztes Volumen-Limit "
                                           "von 500 MB um 1,2 MB überschritten.");
    QTest::newRow("account above, money unit")
        << 0 << quint64(501200000) << qint64(500000000) << qint64(-1) << true << false << over500;
    QTest::newRow("account above, time unit")
        << 1 << quint64(501200000) << qint64(500000000) << qint64(-1) << true << false << over500;
    // Unit 7 is neither money nor time. Those checks do nothing then, but the volume check has to
    // run all the same.
    QTest::newRow("account above, unknown unit")
        << 7 << quint64(501200000) << qint64(500000000) << qint64(-1) << true << false << over500;
    QTest::newRow("account by one byte")
        << 0 << quint64(1500001) << qint64(1500000) << qint64(-1) << true << false
        << QStringLiteral("Nutzer 1 hat sein/ihr selbst gesetztes Volumen-Limit von 1,5 MB um 1 "
                          "B überschritten.");
    QTest::newRow("account, limit with bytes")
        << 0 << quint64(2012) << qint64(1500) << qint64(-1) << true << false
        << QStringLiteral("Nutzer 1 hat sein/ihr selbst gesetztes Volumen-Limit von 0,0015 MB "
                          "um 512 B überschritten.");
    QTest::newRow("account equal")
        << 0 << quint64(1500000) << qint64(1500000) << qint64(-1) << false << false << QString();
    QTest::newRow("account below")
        << 0 << quint64(1499999) << qint64(1500000) << qint64(-1) << false << false << QString();
    QTest::newRow("account without limit")
        << 0 << quint64(999999999999) << qint64(-1) << qint64(-1) << false << false << QString();
    // 600000 + 2 * 1000000 = 2600000 bytes, which is 100 kB above the limit.
    QTest::newRow("all users above")
        << 1 << quint64(600000) << qint64(-1) << qint64(2500000) << false << true
        << QStringLiteral("Das Gesamt-Volumenlimit von 2,5 MB wurde um 100 kB überschritten.");
    // 500000 + 2 * 1000000 is exactly the limit. The volume sum has to be above it, unlike the
    // time sum, which fires on reaching it.
    QTest::newRow("all users equal")
        << 0 << quint64(500000) << qint64(-1) << qint64(2500000) << false << false << QString();
    QTest::newRow("all users, unknown unit")
        << 2 << quint64(500001) << qint64(-1) << qint64(2500000) << false << true
        << QStringLiteral("Das Gesamt-Volumenlimit von 2,5 MB wurde um 1 B überschritten.");
}

// Sets up money and time so that they stay below their limits, then expects volume alone to decide
// latches, marks and message.
void TestLimits::volumeFiring()
{
    QFETCH(int, limitIndex);
    QFETCH(quint64, counter);
    QFETCH(qint64, limit);
    QFETCH(qint64, allUsers);
    QFETCH(bool, accountFires);
    QFETCH(bool, allFires);
    QFETCH(QString, message);

    Rig rig;
    // Money and time limits that are not passed, in whatever unit.
    rig.setLimits(limitIndex, {1000, 1000, 1000}, 1000);
    rig.user(0).ActualCost = rig.user(0).AllCost = 1;
    rig.user(0).ActualTime = rig.user(0).AllTime = kHour;
    rig.user(0).VolumeLimit = limit;
    rig.engine.settings.AllUserVolumeLimit = allUsers;
    rig.user(0).ActualVolume = counter;
    rig.user(1).ActualVolume = rig.user(2).ActualVolume = 1000000;
    // Totals far above every limit: only the adjustable counters count.
    for (int i = 0; i < 3; ++i)
        rig.user(i).AllVolume = 999999999999;

    rig.engine.CheckLimits();
    QCOMPARE(rig.user(0).VolumeLimitReported, accountFires);
    QCOMPARE(rig.engine.st.AllVolumeLimitReported, allFires);
    // The volume has latches of its own. If it shared them with money and time, a volume report
    // would silence a later money report.
    QVERIFY(!rig.user(0).LimitReported);
    QVERIFY(!rig.engine.st.AllLimitReported);
    QCOMPARE(rig.front.limitMarks.value(0), accountFires);
    QCOMPARE(rig.front.limitMarks.value(3), allFires);
    if (message.isEmpty()) {
        QVERIFY(rig.front.messages.isEmpty());
        return;
    }
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Volumen überschritten")});
    QCOMPARE(rig.front.messages[0].text, message);
    QVERIFY(rig.front.messages[0].systemModal);
    QCOMPARE(rig.front.messages[0].icon, MessageIcon::Information);
}

// A volume latch reports once; it re-arms when its counter falls below the
// limit (a clear of the adjustable counter) and at the start of a
// connection (ResetMessage), as the other latches do.
void TestLimits::volumeLatch_data()
{
    QTest::addColumn<bool>("allUsers");
    QTest::newRow("account") << false;
    QTest::newRow("all users") << true;
}

// Runs the same steps for an account limit and for the limit on the sum. Only account 1 has any
// volume, so its counter is also the sum, and one set of numbers serves both rows.
void TestLimits::volumeLatch()
{
    QFETCH(bool, allUsers);
    Rig rig;
    rig.setLimits(0, {-1, -1, -1}, -1);
    if (allUsers)
        rig.engine.settings.AllUserVolumeLimit = 1000;
    else
        rig.user(1).VolumeLimit = 1000;
    const int marks = allUsers ? 3 : 1;
    // Reads the latch anew at every call, since the test asks for it after each step.
    const auto reported = [&] {
        return allUsers ? rig.engine.st.AllVolumeLimitReported : rig.user(1).VolumeLimitReported;
    };
    rig.user(1).ActualVolume = rig.user(1).AllVolume = 1500;
    for (int i = 0; i < 3; ++i)
        rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 1);
    QVERIFY(reported());
    QCOMPARE(rig.front.limitMarks.value(marks), true);

    // The start of a connection re-arms it: once more.
    rig.engine.ResetMessage();
    QVERIFY(!reported());
    // The counter is still 1500 against 1000. Of these two checks the first reports again and the
    // second finds the latch set.
    rig.engine.CheckLimits();
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 2);

    // Clearing the adjustable counter re-arms it and takes the marks away;
    // the total counter stays above and does not matter.
    rig.engine.BUserClick(1);
    QCOMPARE(rig.user(1).ActualVolume, quint64(0));
    QVERIFY(!reported());
    QCOMPARE(rig.front.limitMarks.value(marks), false);
    rig.user(1).ActualVolume = 1000; // at the limit: not passed
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 2);
    // One byte above the limit is enough for the third message, and the second check must not add
    // a fourth.
    rig.user(1).ActualVolume = 1001;
    rig.engine.CheckLimits();
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.messages.size(), 3);
    QVERIFY(reported());
    for (const MessageBox& box : rig.front.messages)
        QCOMPARE(box.title, QStringLiteral("Tallix - Volumen überschritten"));

    // A counter that falls below the limit without a clear re-arms it too.
    rig.user(1).ActualVolume = 999;
    rig.engine.CheckLimits();
    QVERIFY(!reported());
    QCOMPARE(rig.front.limitMarks.value(marks), false);
}

// Money (or time) and volume mark the same fields: they stay red while
// either latch is set, whichever re-arms first.
void TestLimits::volumeMarksBesideMoney_data()
{
    QTest::addColumn<bool>("allUsers");
    QTest::addColumn<bool>("volumeFirst"); // the volume falls back below first
    QTest::newRow("account, money falls back first") << false << false;
    QTest::newRow("account, volume falls back first") << false << true;
    QTest::newRow("all users, money falls back first") << true << false;
    QTest::newRow("all users, volume falls back first") << true << true;
}

// Sets both latches for the same field, lets one fall back, then the other. The mark may go only
// with the second; painting from just one latch would clear it too early.
void TestLimits::volumeMarksBesideMoney()
{
    QFETCH(bool, allUsers);
    QFETCH(bool, volumeFirst);
    Rig rig;
    rig.front.overviewShown = true;
    rig.engine.settings.OvActualCost = rig.engine.settings.OvAllCost = true;
    if (allUsers) {
        rig.setLimits(0, {-1, -1, -1}, 1.0);
        rig.engine.settings.AllUserVolumeLimit = 1000;
    } else {
        rig.setLimits(0, {1.0, -1, -1}, -1);
        rig.user(0).VolumeLimit = 1000;
    }
    const int fields = allUsers ? 3 : 0;
    const int label = int(allUsers ? OverviewLabel::LACost : OverviewLabel::LCost);
    // Sets the adjustable counter and the total together, because the latch for the sum fires on
    // the first and re-arms on the second. With ActualCost alone, the all-users rows would never
    // fall back.
    const auto setMoney = [&](double cost) { rig.user(0).ActualCost = rig.user(0).AllCost = cost; };
    setMoney(2.0);
    rig.user(0).ActualVolume = 2000;
    rig.engine.CheckLimits();
    // Both limits pass in one check and give two separate reactions, money before volume.
    QCOMPARE(rig.front.titles(),
             (QStringList{"Tallix - Geldbetrag überschritten", "Tallix - Volumen überschritten"}));
    QCOMPARE(rig.front.limitMarks.value(fields), true);

    // One of them falls back below its limit: still red.
    if (volumeFirst)
        rig.user(0).ActualVolume = 500;
    else
        setMoney(0.5);
    // One value is now at half its limit (0.5 of 1.0, or 500 of 1000 bytes) and its latch opens,
    // but the other keeps the field marked.
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.limitMarks.value(fields), true);
    QCOMPARE(rig.front.overviewMarks.value(label), true);
    // The busy state's end paints from both latches.
    rig.front.limitMarks.clear();
    rig.engine.MainBuild(true);
    rig.engine.MainBuild(false);
    QCOMPARE(rig.front.limitMarks.value(fields), true);

    // Both below: white.
    rig.user(0).ActualVolume = 500;
    setMoney(0.5);
    rig.engine.CheckLimits();
    QCOMPARE(rig.front.limitMarks.value(fields), false);
    QCOMPARE(rig.front.overviewMarks.value(label), false);
    // Still the two messages from the first check: falling back below a limit and repainting are
    // silent.
    QCOMPARE(rig.front.messages.size(), 2);
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
