/*
 * Runs the engine's whole start-up against a temporary directory, a settable clock and recording
 * fakes, and checks what reaches the user: progress lines, tray picture, error messages, windows
 * and the account question. A test writes its configuration, sets the state and callbacks of the
 * fakes, and only then calls RunStartup, because dialogs open and the first tick runs inside that
 * call. Afterwards it compares what the fakes recorded and what the engine holds in st with the
 * expected values.
 */
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

// Lets QTest carry the outcome as a column of askUserAtStart_data; the macro belongs at global
// scope, hence the qualified name.
Q_DECLARE_METATYPE(tallix::DialogOutcome)

namespace {

// One start of the program on a configuration file written beforehand.
struct Rig
{
    // The order of these members matters: files takes its paths from dir, and engine is given
    // clock, front, probe and files. Destruction runs in reverse, so the engine goes before the
    // objects it was handed.
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    EngineFiles files = engineFilesIn(dir.path());
    ChargeEngine engine{clock, front, &probe, files};

    explicit Rig(const QByteArray& extra = {}, bool withHelp = true)
    {
        // The engine already exists here, so the tests rely on RunStartup, not on the constructor,
        // to read the configuration.
        writeProfile(files.configFile, quietConfiguration(extra));
        if (!withHelp)
            QFile::remove(files.helpFile);
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void sequence();
    void helpFile_data();
    void helpFile();
    void showOnStart_data();
    void showOnStart();
    void askUserAtStart_data();
    void askUserAtStart();
    void startWhileOnline();
    void startupQuestionLogsNoOldCost();
    void withoutOnlineProbe();
};

void TestStartup::sequence()
{
    Rig rig;
    rig.engine.RunStartup();
    QVERIFY(rig.front.messages.isEmpty());
    // The whole list is compared, so a missing, additional or reordered step fails. The last entry
    // is the ordinary tooltip, which must have replaced the progress text when start-up is
    // through.
    const QStringList progress{
        QStringLiteral("Tallix - \"WININET.DLL\" wird geladen..."),
        QStringLiteral("Tallix - Variablen werden geladen..."),
        QStringLiteral("Tallix - Registrierung aktualisieren..."),
        QStringLiteral("Tallix - Hilfe-Datei initialisieren..."),
        QStringLiteral("Tallix - \"Tallix.ini\" auslesen..."),
        QStringLiteral("Tallix - DFÜ-Netzwerk untersuchen..."),
        QStringLiteral("Tallix - Feiertage einlesen..."),
        QStringLiteral("Tallix - Fenster-Position berechnen..."),
        QStringLiteral("Tallix - Benutzer-Abfrage initialisieren..."),
        QStringLiteral("Tallix - Counter-Reset..."),
        QStringLiteral("Benutzer: Nutzer 1; Kosten: 0,00 Euro; Zeit: 00:00:00"),
    };
    QCOMPARE(rig.front.trayTips, progress);
    QCOMPARE(rig.front.trayPicture, 1); // offline
    QCOMPARE(rig.front.datePanel, QStringLiteral("Mittwoch, 6. März 2024  "));
    QCOMPARE(rig.front.lastStartText, QStringLiteral("---"));
    QCOMPARE(rig.front.placements, 1);
    QVERIFY(rig.front.labelUpdates >= 2); // the first tick and the refresh after it
    QVERIFY(!rig.front.busy);
    QVERIFY(!rig.engine.st.Busy);
    QVERIFY(rig.engine.timer().isActive());
    QCOMPARE(rig.engine.timer().interval(), 1000);
    QCOMPARE(rig.engine.st.VersionText, QStringLiteral(TALLIX_VERSION));
    QCOMPARE(rig.front.terminationRequests, 0);
    QCOMPARE(rig.front.status.caption, QStringLiteral("Offline"));
    // The record holds the program directory in UTF-8 and one line feed, nothing else.
    QCOMPARE(readBytes(rig.files.installationRecord), rig.files.programDir.toUtf8() + "\n");

    // Shutdown has to undo what start-up set going: the timer stops and the tray icon goes.
    rig.engine.RunShutdown();
    QVERIFY(!rig.engine.timer().isActive());
    QVERIFY(!rig.front.trayShown);
}

void TestStartup::helpFile_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("present") << true;
    QTest::newRow("missing") << false;
}

void TestStartup::helpFile()
{
    QFETCH(bool, present);
    // Rig removes the file before RunStartup, which is where its absence is noticed.
    Rig rig({}, present);
    rig.engine.RunStartup();
    if (present) {
        QVERIFY(rig.front.messages.isEmpty());
        return;
    }
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.front.messages[0].title, QStringLiteral("Tallix - Fehlercode 35"));
    QVERIFY(rig.front.messages[0].text.startsWith(
        QStringLiteral("Die Hilfe-Datei von Tallix wurde nicht gefunden. Es können deshalb Fehler "
                       "bei der Darstellung der Hilfe auftreten.\n\nFalls Sie")));
    QCOMPARE(rig.front.messages[0].icon, MessageIcon::Error);
    QVERIFY(rig.engine.timer().isActive()); // the program goes on
    QCOMPARE(rig.front.terminationRequests, 0);
}

void TestStartup::showOnStart_data()
{
    QTest::addColumn<int>("showOnStart");
    QTest::addColumn<bool>("overview");
    QTest::addColumn<int>("restoresAfterSecondTick");
    // Value 0 restores the cost window one tick late: no restore after RunStartup, one after the
    // next tick. Value 1 opens the overview during start-up instead, and 2 opens neither.
    QTest::newRow("cost window") << 0 << false << 1;
    QTest::newRow("overview window") << 1 << true << 0;
    QTest::newRow("tray only") << 2 << false << 0;
}

void TestStartup::showOnStart()
{
    QFETCH(int, showOnStart);
    QFETCH(bool, overview);
    QFETCH(int, restoresAfterSecondTick);
    Rig rig("[General]\nAskUser=0\nShowOnStart=" + QByteArray::number(showOnStart) + "\n");
    rig.engine.RunStartup();
    QCOMPARE(rig.front.overviewShown, overview);
    // The first tick runs inside start-up, before the flag is set.
    QCOMPARE(rig.front.restores, 0);
    // Called by hand: the test runs no event loop, so the engine's timer cannot fire between the
    // two checks.
    rig.engine.TimerTimer();
    QCOMPARE(rig.front.restores, restoresAfterSecondTick);
}

void TestStartup::askUserAtStart_data()
{
    QTest::addColumn<int>("askUser");
    QTest::addColumn<int>("namedUsers");
    QTest::addColumn<DialogOutcome>("outcome");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QStringList>("titles");
    // The question needs both AskUser=1 and more than one named account. The next three rows each
    // break one condition: a single named account, then AskUser 0, then AskUser 2.
    QTest::newRow("asks") << 1 << 3 << DialogOutcome::Shown << 1 << QStringList{};
    QTest::newRow("one user is not asked") << 1 << 1 << DialogOutcome::Shown << 0 << QStringList{};
    QTest::newRow("never") << 0 << 3 << DialogOutcome::Shown << 0 << QStringList{};
    QTest::newRow("at connection start only")
        << 2 << 3 << DialogOutcome::Shown << 0 << QStringList{};
    // The attempt still counts as opened; the failure shows up as message 7100.
    QTest::newRow("selector not created")
        << 1 << 2 << DialogOutcome::NotCreated << 1
        << QStringList{QStringLiteral("Tallix - Fehlercode 7100")};
}

void TestStartup::askUserAtStart()
{
    QFETCH(int, askUser);
    QFETCH(int, namedUsers);
    QFETCH(DialogOutcome, outcome);
    QFETCH(int, opened);
    QFETCH(QStringList, titles);
    QByteArray config = "[General]\nAskUser=" + QByteArray::number(askUser) + "\n";
    // Blanks the names from index namedUsers on: with namedUsers = 1, accounts 1 to kUserCount - 1
    // lose theirs and only account 0 can still have one.
    for (int i = namedUsers; i < kUserCount; ++i)
        config += "[User " + QByteArray::number(i) + "]\nName=\n";
    Rig rig(config);
    rig.front.selectorOutcome = outcome;
    rig.engine.RunStartup();
    QCOMPARE(rig.front.selectorOpened, opened);
    QCOMPARE(rig.front.titles(), titles);
}

// Online at start: the connection is picked up by the first tick; with the
// user question the connection counts from the moment of the question.
// The question at start-up while online: choosing another account writes no
// record, least of all one with the previous connection's cost.
void TestStartup::startupQuestionLogsNoOldCost()
{
    Rig rig("[General]\nAskUser=1\n[Last Connection]\nLastCost=0,75\n");
    rig.probe.online = true;
    // Runs while RunStartup has the selector open: 20 seconds pass, then account 1 is chosen. Were
    // the stored 0,75 logged for the account being left, the log file would exist afterwards.
    rig.front.onSelector = [&] {
        rig.clock.advanceSeconds(20);
        rig.engine.SelectorOk(1);
    };
    rig.engine.RunStartup();
    QCOMPARE(rig.engine.st.ActualUser, 1);
    QVERIFY(!QFile::exists(rig.engine.settings.LogPath));
    QVERIFY(rig.engine.st.WasOnline);
}

void TestStartup::startWhileOnline()
{
    Rig rig("[General]\nAskUser=1\n[Intern]\nGetOnline=0\nDFUConnect=10\n");
    rig.probe.online = true;
    // Taken before the question, in which the callback lets 3 seconds pass. A start time read
    // after the question would be 3 seconds late and fail the comparison with LastStart.
    const double asked = rig.clock.now();
    rig.front.onSelector = [&] { rig.clock.advanceSeconds(3); };
    rig.engine.RunStartup();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.LastStart, asked);
    QCOMPARE(rig.front.trayPicture, 0);
    QVERIFY(rig.front.status.online);
}

void TestStartup::withoutOnlineProbe()
{
    // Set up by hand because Rig always passes its probe. With a null probe the engine must count
    // as offline.
    QTemporaryDir dir;
    const EngineFiles files = engineFilesIn(dir.path());
    writeProfile(files.configFile, quietConfiguration());
    FakeFrontEnd front;
    VirtualClock clock;
    ChargeEngine engine(clock, front, nullptr, files);
    engine.RunStartup();
    QVERIFY(!engine.st.WasOnline);
    QVERIFY(!engine.ConnectionTest());
    QVERIFY(front.messages.isEmpty()); // no message for the missing query
}

// The front end is a fake, so a QCoreApplication without a display is enough. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
