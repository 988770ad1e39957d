/*
 * Runs the charge engine against real configuration, backup, update and log files in temporary
 * folders and checks what it loads, what it shows and what bytes it leaves behind. A typical test
 * writes a file, calls OpenFile, looks at the engine's fields and the messages the fake front end
 * collected, then calls SaveFile and reads the file again as bytes or through ProfileDocument. A
 * second engine on a copy of the file, or on the same files, stands for the next program start.
 * The engine reads time from a virtual clock, so dates and waits can be compared exactly. Tests
 * share no files; the few that change a process-wide limit, signal handler or umask put it back.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "storage/DataDirectory.h"
#include "storage/ProfileDocument.h"
#include "support/FakeFrontEnd.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallix;
using namespace tallix::test;

namespace {

// One engine with everything it needs, fresh for each test. Members are initialised in the order
// they are declared, so the order matters: files needs the path of dir, and engine needs clock,
// front and files. Destruction runs the other way, so the engine goes first and the temporary
// folder last.
struct Rig
{
    QTemporaryDir dir;
    // A fixed instant, Wednesday noon, makes defaults that depend on the current time predictable:
    // defaultsOfMissingKeys expects StartTable to be exactly 28 days before it.
    VirtualClock clock{QDateTime({2024, 3, 6}, {12, 0})};
    FakeFrontEnd front;
    EngineFiles files = engineFilesIn(dir.path());
    ChargeEngine engine{clock, front, nullptr, files};

    // Writes the configuration before the engine loads it. Constructing the Rig does not load
    // anything, so a test can still prepare files until it calls OpenFile.
    void write(const QByteArray& text) { writeProfile(files.configFile, text); }
    // Returns the raw bytes, not parsed values, so that tests can also check line ends, key order
    // and encoding.
    QByteArray saved() const { return readBytes(files.configFile); }
};

// Gives every setting, account and entry a value other than its default.
void fillEverything(ChargeEngine& e)
{
    // A reference into the engine: the assignments below change the engine's own settings, and the
    // next SaveFile writes them.
    Settings& s = e.settings;
    s.AskUser = 2;
    s.LogPath = QStringLiteral("/var/log/tallix/Tallix.LOG");
    s.ShowOnStart = 1;
    s.StartTable = 45000.25;
    s.StartUser = 45001.5;
    s.StartProvider = 45002;
    s.StartStatistic = 45003.125;
    s.StartOld = 45004;
    s.MWST = 19;
    // Each column gets its own width, 60 to 67, so two columns swapped on the way to the file or
    // back would show.
    for (std::size_t i = 0; i < 8; ++i)
        s.Width[i] = static_cast<int>(60 + i);
    s.LimitIndex = 1;
    s.AllUserLimit = 12.5;
    s.LimitShowCost = false;
    s.LimitMessage = false;
    s.LimitDisconnect = true;
    s.LimitDisconnectTime = 30;
    s.DeleteDayCounter = 21;
    s.DelDay = 45010;
    s.TrayIconIndex = 1;
    s.TrayHint = 2;
    s.Round = 3;
    s.ShowEndMessage = true;
    s.CountryInfo = 1;
    s.OnTop = false;
    s.OnOnline = true;
    s.ShowCloseButton = false;
    s.OvActualCost = false;
    s.OvActualDuration = false;
    s.OvActualAllCost = s.OvActualAllDuration = s.OvAllCost = s.OvAllDuration = true;
    s.OvLastCost = s.OvLastDuration = s.OvConnect = true;
    s.CheckDFUOnStart = false;
    s.NoDialer = true;
    s.DNumberWarning = false;
    s.DFUNumberWarning = false;
    s.ANumberWarning = QStringLiteral("0137;;0180");
    // Set through the engine and not as a plain field, because the tick period follows from it: 4
    // stands for 4 times 500 ms, the 2000 ms that roundTripOfEveryKey expects after loading.
    e.CheckIntervall(4);
    s.GetOnline = 0;
    s.AutoSave = false;
    s.DFUConnect = 25;
    s.Einheit = QStringLiteral("Schilling");
    s.KleineEinheit = QStringLiteral("Groschen");
    // The third date is 0 on purpose. It stands for a counter that was never cleared, and
    // roundTripOfEveryKey expects "---" in the matching hint.
    s.LastDeleted = {45005, 45006, 0};
    s.AllDeleted = 45007.75;
    s.ShowNoHint[0] = s.ShowNoHint[9] = true;
    s.SmallXPos = 120;
    s.SmallYPos = 80;
    e.st.ActualUser = 2;
    e.st.ThisDay = 45008;
    // Day numbers carry the time of day as a fraction: 45008 is 23 March 2023 and .5 is noon,
    // which gives the text "23.03.2023 um 12:00:00 Uhr" that the round trip checks.
    e.st.LastStart = 45008.5;
    e.st.LastCost = 1.23;
    e.st.LastDuration = 0.0625;
    for (int u = 0; u < kUserCount; ++u) {
        UserAccount& a = e.users[static_cast<std::size_t>(u)];
        // The euro sign is the demanding character here: Windows-1252 has it as byte 0x80, while
        // Latin-1 has no euro sign at all. A save in the wrong encoding would therefore lose it,
        // though the umlaut would survive.
        a.Name = QStringLiteral("Jörg €%1").arg(u);
        a.ActualCost = 1.5 + u;
        a.ActualTime = 0.25 + u;
        a.AllCost = 10.75 + u;
        a.AllTime = 2.5 + u;
        // Account 1 has no limit, written as -1, and the others have one, so both cases pass
        // through the file. Account 2 gets 5 + 2 = 7, the amount roundTripOfEveryKey hands to
        // EncTime.
        a.Limit = u == 1 ? -1 : 5 + u;
        a.VolumeLimit = u == 1 ? -1 : 500000000 + u;
    }
    // Too large for 32 bits, so the value comes back only if it is kept, written and parsed as a
    // 64-bit number.
    s.AllUserVolumeLimit = 1234567890123;
    e.connections.count = 2;
    for (int n = 0; n < 2; ++n) {
        ConnectEntry& c = e.connections.entries[static_cast<std::size_t>(n)];
        c.Name = QStringLiteral("Anbieter %1").arg(n);
        c.Number = QStringLiteral("4901910%1").arg(n);
        // Detect and DialerCheck are opposite within an entry and swap between the two entries, so
        // mixing up the two keys, or the two entries, cannot go unnoticed.
        c.Detect = n == 0;
        c.DialerCheck = n == 1;
        c.SpecialforWeekend = true;
        c.Feiertage = true;
        // The default has some holidays switched on, index 0 among them. Clearing all of them and
        // then setting only index 19 differs from that default in both directions.
        c.Feiertag.fill(false);
        c.Feiertag[19] = true;
        // The first list holds hours, the second the costs that go with them, and the last number
        // is the TimeIndex. Weekday and weekend differ in every part, so the keys "HourCost n" and
        // "WHourCost n" cannot stand in for each other.
        c.weekday = TariffTable{{8, 18, 24, -1, -1}, {3.9, 4.9, 2.9, -1, -1}, 1};
        c.weekend = TariffTable{{24, 0, 0, 0, 0}, {1.5, -1, -1, -1, -1}, 3};
    }
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot of the same name, which then runs once per row. A
// new test has to be declared here as well, or it will not run.
class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void configurationThatIsNoFile_data();
    void configurationThatIsNoFile();
    void neverWrittenThroughAnotherUsersLink_data();
    void neverWrittenThroughAnotherUsersLink();
    void roundTripOfEveryKey();
    void volumeLimitKeys_data();
    void volumeLimitKeys();
    void defaultsOfMissingKeys();
    void restoredFromBackupWithoutMessage();
    void neitherFileGivesDefaults();
    void connectSections_data();
    void connectSections();
    void intervall_data();
    void intervall();
    void valuesThatDoNotParse();
    void activeAccountWithoutName();
    void firstStartGreeting();
    void twoSavesAndTheBackup();
    void foreignSectionsAndKeys();
    void failedSaveKeepsThePreviousFile();
    void shutdownRetriesWhileFileMissing();
    void unreadableFileIsNeverOverwritten();
    void updateFile();
    void updateFileMessagesAndEnd();
    void updateFileSavedBeforeItIsDeleted();
    void dataFilesAreForTheirOwnerOnly();
    void manyConnectSectionsAreRemovedBySave();
    void updateFileOpensOnlyFilesInside_data();
    void updateFileOpensOnlyFilesInside();
    void unreadableUpdateFile();
    void updateReadsBackAsApplied_data();
    void updateReadsBackAsApplied();
    void readableByConfigparser();
    void handEditedFile_data();
    void handEditedFile();
    void fileWithoutSectionTakesTheBackup_data();
    void fileWithoutSectionTakesTheBackup();
    void fileWithoutSectionNeverReplacesTheBackup();
    void fileNamesIgnoreCase_data();
    void fileNamesIgnoreCase();
    void copiesMadeByHandSurviveTheSave();
};

// A file saved, loaded and saved again gives the same bytes: every key is
// written and read back to the same value.
void TestConfiguration::roundTripOfEveryKey()
{
    Rig first;
    fillEverything(first.engine);
    // The save takes the main window's position from the front end, not from the settings, which
    // is why fillEverything does not set it. It appears below as MainXPos=33 and MainYPos=44.
    first.front.windowPos = QPoint(33, 44);
    QVERIFY(first.engine.SaveFile());
    const QByteArray bytes = first.saved();
    QVERIFY(bytes.contains("[Bezeichnungen]\r\nEinheit=Schilling\r\nKleine Einheit=Groschen\r\n"));
    // The literal is split after \x80 because a hex escape takes in every hex digit that follows:
    // "\x800" would be read as one oversized character, not as the euro sign and the digit of
    // "Jörg €0".
    QVERIFY(bytes.contains("Name=J\xf6rg \x80"
                           "0\r\n")); // Windows-1252
    QVERIFY(bytes.contains(
        "[Intern]\r\nIntervall=4\r\nGetOnline=0\r\nAutoSave=0\r\nDFUConnect=25\r\n"));
    QVERIFY(bytes.contains("[Position]\r\nMainXPos=33\r\nMainYPos=44\r\nSmallXPos=120\r\n"));
    QVERIFY(bytes.contains("[Connect]\r\nDFUEntries=2\r\n"));
    // Costs are written with a decimal comma, and for each index the weekend keys follow the
    // weekday keys directly.
    QVERIFY(bytes.contains("HourCost 0=3,9\r\nWHour 0=24\r\nWHourCost 0=1,5\r\n"));
    QVERIFY(!bytes.contains("FirstStart"));

    Rig second;
    // The same position as in the first rig, so that the position keys cannot make the two saves
    // differ.
    second.front.windowPos = QPoint(33, 44);
    // QFile::copy does not replace an existing file. It works here because the second rig has not
    // written anything yet.
    QFile::copy(first.files.configFile, second.files.configFile);
    // Only a precaution: the next check but one requires that no message appeared at all.
    second.front.answer = [](const MessageBox&) { return MessageAnswer::No; };
    QVERIFY(second.engine.OpenFile());
    QVERIFY(second.front.messages.isEmpty());
    QCOMPARE(second.engine.users[2].Name, QStringLiteral("Jörg €2"));
    // These fields have no key of their own in what is checked here; loading derives them. The
    // base takes over the counter as loaded, and the limit times come from EncTime, with 5 + 2 = 7
    // for account 2 and 12.5 for all accounts together.
    QCOMPARE(second.engine.users[0].ActualCostBase, 1.5);
    QCOMPARE(second.engine.users[2].LimitTime, second.engine.EncTime(7));
    QCOMPARE(second.engine.st.AllUserLimitTime, second.engine.EncTime(12.5));
    QCOMPARE(second.engine.users[0].VolumeLimit, qint64(500000000));
    QCOMPARE(second.engine.users[1].VolumeLimit, qint64(-1));
    QCOMPARE(second.engine.users[2].VolumeLimit, qint64(500000002));
    QCOMPARE(second.engine.settings.AllUserVolumeLimit, qint64(1234567890123));
    QCOMPARE(second.engine.st.timerPeriodMs, 2000);
    QCOMPARE(second.engine.st.LastCostBase, 1.23);
    QCOMPARE(second.front.lastStartText, QStringLiteral("23.03.2023 um 12:00:00 Uhr"));
    QCOMPARE(second.front.clearHints[2],
             QStringLiteral("Einstellbarer Zähler wurde zuletzt am --- gelöscht"));
    // The real test of completeness: a key that is written but not read back would fall to its
    // default in the second engine and change the bytes here.
    QVERIFY(second.engine.SaveFile());
    QCOMPARE(second.saved(), bytes);
}

// The volume limits in whole bytes: keys of their own, written only while
// a limit is set, so a file without them is saved as it was.
void TestConfiguration::volumeLimitKeys_data()
{
    QTest::addColumn<QByteArray>("account"); // the line in "User 0"
    QTest::addColumn<QByteArray>("all");     // the line in "Limits"
    QTest::addColumn<qint64>("accountLimit");
    QTest::addColumn<qint64>("allLimit");
    // In the table -1 means no limit. The expected numbers also decide, further down, whether the
    // key may exist after a save: it must for 0 and above and must not for -1.
    QTest::newRow("none") << QByteArray() << QByteArray() << qint64(-1) << qint64(-1);
    QTest::newRow("set") << QByteArray("VolumeLimit=500000000\n")
                         << QByteArray("AllUserVolumeLimit=1234567\n") << qint64(500000000)
                         << qint64(1234567);
    QTest::newRow("none written out")
        << QByteArray("VolumeLimit=-1\n") << QByteArray("AllUserVolumeLimit=-1\n") << qint64(-1)
        << qint64(-1);
    // A fraction and a word are both refused as a whole; "1,5" does not become 1. The result is
    // the same as for a key that is not there.
    QTest::newRow("no whole number")
        << QByteArray("VolumeLimit=1,5\n") << QByteArray("AllUserVolumeLimit=viel\n") << qint64(-1)
        << qint64(-1);
    // Blanks around the number are ignored. The 0 beside it is a real limit, not "none", so it has
    // to be written back.
    QTest::newRow("blanks around")
        << QByteArray("VolumeLimit= 42 \n") << QByteArray("AllUserVolumeLimit=0\n") << qint64(42)
        << qint64(0);
}

void TestConfiguration::volumeLimitKeys()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, all);
    QFETCH(qint64, accountLimit);
    QFETCH(qint64, allLimit);
    // The order of the pieces matters, because a key belongs to the last section header before it:
    // "all" must follow the keys of "Limits", and "account" must come last, inside "User 0".
    const QByteArray file = "[Limits]\r\nLimitIndex=0\r\nAllUserLimit=2,5\r\n" + all +
                            "[User 0]\r\nName=Anna\r\nActualVolume=7\r\nLimit=1\r\n" + account;
    Rig rig;
    rig.write(file);
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.users[0].VolumeLimit, accountLimit);
    QCOMPARE(rig.engine.settings.AllUserVolumeLimit, allLimit);
    // The money limits read as before.
    QCOMPARE(rig.engine.users[0].Limit, 1.0);
    QCOMPARE(rig.engine.settings.AllUserLimit, 2.5);
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(7));
    QVERIFY(rig.engine.SaveFile());

    ProfileDocument doc;
    QVERIFY(doc.load(rig.files.configFile));
    // Loading "VolumeLimit=-1" and saving therefore removes the line: no limit is expressed by the
    // key being absent.
    QCOMPARE(doc.hasKey("User 0", "VolumeLimit"), accountLimit >= 0);
    QCOMPARE(doc.hasKey("Limits", "AllUserVolumeLimit"), allLimit >= 0);
    QCOMPARE(doc.hasKey("User 1", "VolumeLimit"), false);
    // Nor anything else of the volume limits: nothing was told of them.
    QVERIFY(!rig.saved().contains("VolumeWarned"));
    QVERIFY(!rig.saved().contains("VolumeForecastWarned"));
    if (accountLimit >= 0)
        QCOMPARE(doc.readString("User 0", "VolumeLimit"), QString::number(accountLimit));
    if (allLimit >= 0)
        QCOMPARE(doc.readString("Limits", "AllUserVolumeLimit"), QString::number(allLimit));
    // A further load and save must change nothing, whatever form the input had. " 42 " for example
    // was normalised to 42 by the first save and stays so.
    Rig again;
    QFile::copy(rig.files.configFile, again.files.configFile);
    QVERIFY(again.engine.OpenFile());
    QCOMPARE(again.engine.users[0].VolumeLimit, accountLimit);
    QCOMPARE(again.engine.settings.AllUserVolumeLimit, allLimit);
    QVERIFY(again.engine.SaveFile());
    QCOMPARE(again.saved(), rig.saved());
}

void TestConfiguration::defaultsOfMissingKeys()
{
    Rig rig;
    // An empty section is enough for the file to count as a configuration and for one connection
    // entry to exist, so every value checked below has to come from a default.
    rig.write("[Connect 0]\n");
    QVERIFY(rig.engine.OpenFile());
    const ChargeEngine& e = rig.engine;
    QCOMPARE(e.settings.AskUser, 1);
    QCOMPARE(e.settings.LogPath, rig.files.defaultLogFile);
    QCOMPARE(e.settings.ShowOnStart, 2);
    // Relies on the virtual clock showing the same instant here as during the load.
    QCOMPARE(e.settings.StartTable, rig.clock.now() - 28);
    QCOMPARE(e.settings.MWST, 16.0);
    QCOMPARE(e.settings.GetOnline, 1);
    QCOMPARE(e.settings.DFUConnect, 10.0);
    QCOMPARE(e.settings.LimitDisconnectTime, 10);
    QCOMPARE(e.settings.MainXPos, -1);
    QCOMPARE(e.st.ThisDay, rig.clock.now());
    // Default names count from 1 while the arrays count from 0: index 1 is "Nutzer 2", and
    // connection 0 is "Eintrag 1".
    QCOMPARE(e.users[1].Name, QStringLiteral("Nutzer 2"));
    QCOMPARE(e.users[1].Limit, -1.0);
    const ConnectEntry& entry = e.connections.entries[0];
    QCOMPARE(e.connections.count, 1);
    QCOMPARE(entry.Name, QStringLiteral("Eintrag 1"));
    QVERIFY(entry.Detect && !entry.DialerCheck);
    QVERIFY(entry.Feiertag[0] && !entry.Feiertag[14]);
    QCOMPARE(entry.weekday.Hour[4], 24);
    QCOMPARE(entry.weekend.TimeIndex, 2);
    QCOMPARE(rig.front.lastStartText, QStringLiteral("---"));
}

void TestConfiguration::restoredFromBackupWithoutMessage()
{
    Rig rig;
    writeProfile(rig.files.backupFile, quietConfiguration("[User 0]\nName=Aus dem Backup\n"));
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.front.messages.isEmpty());
    QCOMPARE(rig.engine.users[0].Name, QStringLiteral("Aus dem Backup"));
    // Unlike the case with neither file, the configuration is back on disk right after loading,
    // without waiting for a save.
    QVERIFY(QFile::exists(rig.files.configFile));
}

void TestConfiguration::neitherFileGivesDefaults()
{
    Rig rig;
    QVERIFY(rig.engine.OpenFile());
    // The order is part of the check: first the file that was not found, then the empty list of
    // connections, then the offer to open the settings.
    QCOMPARE(rig.front.titles(), (QStringList{"Tallix - Initialisierungsdatei nicht gefunden",
                                              "Tallix - Keine DFÜ-Einträge gefunden",
                                              "Tallix - Einstellungen aufrufen?"}));
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Die Initialisierungsdatei ") + rig.files.configFile +
                 QStringLiteral(" wurde nicht gefunden.\nEs wird nun eine Datei mit "
                                "Standardwerten erzeugt. Bitte überprüfen Sie im "
                                "nachfolgenden Dialog diese Werte.\n\nFalls Sie diese Meldung "
                                "schon mehrmals erhalten haben, setzen Sie sich bitte mit dem "
                                "Autor in Verbindung (Bitte auch die Fehler-Nummer aus der "
                                "Titelleiste mit angeben)."));
    QCOMPARE(rig.front.settingsPages, QList<int>{0});
    // AskUser is 0 after this path, whereas a file that exists but lacks the key gives 1, as
    // defaultsOfMissingKeys shows.
    QCOMPARE(rig.engine.settings.AskUser, 0);
    QCOMPARE(rig.engine.users[2].Name, QStringLiteral("Nutzer 3"));
    QCOMPARE(rig.front.clearHints[3], QStringLiteral("Gesamtzähler wurde zuletzt am --- gelöscht"));
    QVERIFY(!QFile::exists(rig.files.configFile)); // written by the first save only
}

void TestConfiguration::connectSections_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QList<int>>("afterSave");
    // Loading counts up from 0 and stops at the first number that has no section. With 0 and 2
    // present it loads one entry, and the save leaves section 2 alone because it lies beyond the
    // gap.
    QTest::newRow("gap") << QList<int>{0, 2} << 1 << QList<int>{0, 2};
    QList<int> many;
    for (int n = 0; n < 33; ++n)
        many << n;
    QList<int> thirty = many.mid(0, 30);
    // At most 30 entries are loaded, numbers 0 to 29. Sections 30 to 32 continue the run without a
    // gap, so the save removes them.
    QTest::newRow("33 in a row") << many << 30 << thirty;
    QList<int> withStray = many.mid(0, 31);
    withStray << 40;
    // Sections 0 to 30 and 40: number 30 continues the run and is removed, number 40 stands apart
    // and stays. The list is copied first because << would append 40 to "thirty" itself.
    QTest::newRow("a stray one stays") << withStray << 30 << (QList<int>(thirty) << 40);
}

void TestConfiguration::connectSections()
{
    QFETCH(QList<int>, present);
    QFETCH(int, loaded);
    QFETCH(QList<int>, afterSave);
    Rig rig;
    QByteArray text = "[DFU]\nCheckDFUOnStart=0\n";
    for (int n : present)
        text += "[Connect " + QByteArray::number(n) + "]\nName=E" + QByteArray::number(n) + "\n";
    rig.write(text);
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.connections.count, loaded);
    // The last loaded entry shows that each section landed at its own index: for 30 entries, index
    // 29 must hold "E29".
    QCOMPARE(rig.engine.connections.entries[static_cast<std::size_t>(loaded - 1)].Name,
             QStringLiteral("E%1").arg(loaded - 1));
    QVERIFY(rig.engine.SaveFile());
    ProfileDocument doc;
    QVERIFY(doc.load(rig.files.configFile));
    QList<int> sections;
    for (const QString& name : doc.sections()) {
        // The blank at the end of the prefix matters. The save also writes a section named just
        // "Connect", which has no number, and the 8 in mid is the length of the prefix with its
        // blank.
        if (name.startsWith(QLatin1String("Connect ")))
            sections << name.mid(8).toInt();
    }
    // The expected lists are in ascending order, while the file may hold its sections in another
    // one; only which sections remain is checked.
    std::sort(sections.begin(), sections.end());
    QCOMPARE(sections, afterSave);
}

void TestConfiguration::intervall_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("period");
    // The period is the value times 500 ms. 0 and 11 are refused and give the same 1000 ms as a
    // key that is not there, while 10, here in hexadecimal as 0x0A, is accepted and gives 5000 ms.
    QTest::newRow("0") << QByteArray("Intervall=0\n") << 1000;
    QTest::newRow("1") << QByteArray("Intervall=1\n") << 500;
    QTest::newRow("11") << QByteArray("Intervall=11\n") << 1000;
    QTest::newRow("hex 0x0A") << QByteArray("Intervall=0x0A\n") << 5000;
    QTest::newRow("missing") << QByteArray() << 1000;
}

void TestConfiguration::intervall()
{
    QFETCH(QByteArray, line);
    QFETCH(int, period);
    Rig rig;
    rig.write("[Intern]\n" + line + "[Connect 0]\n");
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.st.timerPeriodMs, period);
    QVERIFY(rig.engine.SaveFile());
    // The save writes the value in effect, not the text that was read: 0 and 11 come back as 2,
    // from 1000 / 500, and 0x0A comes back as 10.
    QVERIFY(
        rig.saved().contains("[Intern]\r\nIntervall=" + QByteArray::number(period / 500) + "\r\n"));
}

void TestConfiguration::valuesThatDoNotParse()
{
    Rig rig;
    // The file format uses a decimal comma, so "2.5" and "3.9" do not parse, and neither does "ja"
    // for a switch. Each falls back to its own default, -1 for the limit and 0 for the cost,
    // without a message. "4,9" next to them shows that one bad value does not affect its
    // neighbour.
    rig.write("[Limits]\nLimitDisconnect=ja\nAllUserLimit=2.5\n"
              "[Connect 0]\nHourCost 0=3.9\nHourCost 1=4,9\n");
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(!rig.engine.settings.LimitDisconnect);
    QCOMPARE(rig.engine.settings.AllUserLimit, -1.0);
    QCOMPARE(rig.engine.connections.entries[0].weekday.HourCost[0], 0.0);
    QCOMPARE(rig.engine.connections.entries[0].weekday.HourCost[1], 4.9);
    QVERIFY(rig.front.messages.isEmpty());
}

void TestConfiguration::activeAccountWithoutName()
{
    Rig rig;
    // The active account has an empty name, so the engine goes over to one that has a name, here
    // account 0.
    rig.write("[General]\nActualUser=1\n[User 0]\nName=Anna\n[User 1]\nName=\n[Connect 0]\n");
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.st.ActualUser, 0);

    Rig both;
    // Accounts 0 and 1 have empty names. Account 2 has no section at all and so gets its default
    // name, which makes it the one chosen. A key that is empty and a key that is missing are thus
    // two different cases.
    both.write("[General]\nActualUser=1\n[User 0]\nName=\n[User 1]\nName=\n[Connect 0]\n");
    QVERIFY(both.engine.OpenFile());
    QCOMPARE(both.engine.st.ActualUser, 2);

    Rig outside;
    outside.write("[General]\nActualUser=7\n[Connect 0]\n");
    QVERIFY(outside.engine.OpenFile());
    QCOMPARE(outside.engine.st.ActualUser, 7); // left for the repair when shown
}

void TestConfiguration::firstStartGreeting()
{
    Rig rig;
    // The greeting depends on the key FirstStart=1 in the file, not on whether a configuration
    // file exists.
    rig.write(quietConfiguration("[General]\nAskUser=0\nFirstStart=1\n"));
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::Yes; };
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.engine.st.FirstStart);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Hilfe aufrufen?"});
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Tallix wurde zum ersten Mal gestartet!\nWollen Sie sich zuerst die "
                            "Hilfe-Datei ansehen, um einen ersten Überblick über die Funktionen "
                            "von Tallix zu erhalten?"));
    QCOMPARE(rig.front.helpOpened, QStringList{"Willkommen"});
    QVERIFY(rig.front.labelUpdates > 0); // the tick ran
    QVERIFY(rig.engine.SaveFile());
    // The save drops the key, and that alone ends the first start: the second rig below loads the
    // saved file and must neither greet nor show any other message.
    QVERIFY(!rig.saved().contains("FirstStart"));

    Rig again;
    QFile::copy(rig.files.configFile, again.files.configFile);
    QVERIFY(again.engine.OpenFile());
    QVERIFY(!again.engine.st.FirstStart);
    QVERIFY(again.front.messages.isEmpty());
}

void TestConfiguration::twoSavesAndTheBackup()
{
    Rig rig;
    rig.write(quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    // Loading alone makes no backup. It appears with the first save and holds the file as it was
    // before that save.
    QVERIFY(!QFile::exists(rig.files.backupFile));
    const QByteArray original = rig.saved();
    QVERIFY(rig.engine.SaveFile());
    QCOMPARE(readBytes(rig.files.backupFile), original);
    const QByteArray firstSave = rig.saved();
    // Something has to change between the saves. Otherwise both files would be equal and the last
    // check could not tell whether the second save wrote anything.
    rig.engine.users[0].AllCost = 9.5;
    QVERIFY(rig.engine.SaveFile());
    // The backup moves on with each save: it now holds the result of the first save, and the
    // original file is no longer kept.
    QCOMPARE(readBytes(rig.files.backupFile), firstSave);
    QVERIFY(rig.saved() != firstSave);
}

// Sections the program does not write stay byte for byte; keys it does not
// write inside its own sections go.
void TestConfiguration::foreignSectionsAndKeys()
{
    Rig rig;
    // Picked to show any rewriting: a comment, an umlaut in a key, blanks around the equals sign
    // and inside the value, and an empty line at the end.
    const QByteArray foreign =
        "[Mein Abschnitt]\r\n; bleibt\r\nSchlüssel =  Wert mit  Leerzeichen\r\n\r\n";
    writeProfile(rig.files.configFile,
                 foreign + quietConfiguration("[General]\nAskUser=0\nAltesFeld=1\n"));
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.engine.SaveFile());
    const QByteArray bytes = rig.saved();
    QVERIFY(bytes.startsWith(foreign));
    QVERIFY(!bytes.contains("AltesFeld"));
    // Inside its own section the program rewrites the keys in its own order, so ActualUser comes
    // first although the input began with AskUser.
    QVERIFY(bytes.contains("[General]\r\nActualUser=0\r\nAskUser=0\r\nLogPath="));
}

// A write the system refuses half way leaves the previous file as it was and
// is reported; during the automatic save with code 3672.
void TestConfiguration::failedSaveKeepsThePreviousFile()
{
    Rig rig;
    rig.write(quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    const QByteArray before = rig.saved();
    // With automatic saving on and the tick counter at 300, the single TimerTimer call below is
    // enough to start an automatic save.
    rig.engine.settings.AutoSave = true;
    rig.engine.st.AutoSaveTicks = 300;

    struct rlimit old
    {
    };
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing beyond RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error instead, and that is the failure the engine
    // has to handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = static_cast<rlim_t>(before.size() + 10); // the backup fits, the save not
    setrlimit(RLIMIT_FSIZE, &small);
    rig.engine.TimerTimer();
    // The limit and the handler are put back before the first check, because a failing QCOMPARE
    // returns from the function at once and later tests would then run with the small limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(rig.saved(), before);
    // The backup was already written when the save failed. It equals the untouched configuration,
    // so both files are complete.
    QCOMPARE(readBytes(rig.files.backupFile), before);
    // Two messages for one failure: the general report from SaveFile, then the one for the
    // automatic save with its code.
    QCOMPARE(rig.front.titles(),
             (QStringList{"Tallix - Fehler aufgetreten", "Tallix - Fehlercode 3672"}));
    QVERIFY(rig.front.messages[0].text.endsWith("Bereich: SaveFile\nFehlerzeile: 17"));
    QVERIFY(rig.front.messages[1].text.startsWith(
        "Beim Versuch, eine automatische Sicherungsdatei zu erstellen, ist ein unbekannter "
        "Fehler im Modul \"SaveFile\" aufgetreten."));
    // The patterns cover names a half-written temporary file could have beside the configuration,
    // hidden ones included.
    const QStringList leftovers =
        QDir(rig.dir.path()).entryList({"*.ini.*", "*~", ".*ini*"}, QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(' ')));
}

void TestConfiguration::shutdownRetriesWhileFileMissing()
{
    QTemporaryDir dir;
    EngineFiles files = engineFilesIn(dir.path());
    // A folder that is not there makes every attempt to save fail, for the configuration as well
    // as for the backup.
    files.configFile = dir.filePath("missing/Tallix.ini"); // a folder that does not exist
    files.backupFile = dir.filePath("missing/Tallix.BAK");
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, nullptr, files);
    const double before = clock.now();
    engine.RunShutdown();
    QStringList counts;
    for (const MessageBox& box : front.messages) {
        if (box.title == QLatin1String("Tallix - Fehlercode 3672"))
            counts << box.text.section(QStringLiteral("Es wird noch "), 1).section('-', 0, 0);
    }
    // Seven messages, the 5 appearing twice before the count runs down to 0. After that a last
    // message with code 4560 follows.
    QCOMPARE(counts, (QStringList{"5", "5", "4", "3", "2", "1", "0"}));
    QCOMPARE(front.titles().last(), QStringLiteral("Tallix - Fehlercode 4560"));
    // The clock counts in days, so the difference times 86400 times 10 gives tenths of a second:
    // six waits of 500 ms are 3 seconds, or 30. Rounding removes the small error of the
    // floating-point day numbers.
    QCOMPARE(qRound((clock.now() - before) * 86400 * 10), 30); // six waits of 500 ms
}

void TestConfiguration::unreadableFileIsNeverOverwritten()
{
    Rig rig;
    QVERIFY(QDir().mkpath(rig.files.configFile)); // exists, but cannot be read as a file
    rig.engine.RunStartup();
    QVERIFY(rig.front.titles().contains("Tallix - Fehlercode 1000"));
    // Said plainly what it is, then the failure report.
    QCOMPARE(rig.front.titles().value(0), QStringLiteral("Tallix - Zugriff auf Datei verweigert"));
    QVERIFY(rig.front.messages[1].text.endsWith("Bereich: OpenFile\nFehlerzeile: 3"));
    QVERIFY(rig.front.terminationRequests > 0);
    // Cleared so that the check after RunShutdown sees only what the shutdown itself reports. Once
    // loading has failed, the shutdown must not save: no message, no backup, and the folder still
    // in place.
    rig.front.messages.clear();
    rig.engine.RunShutdown();
    QVERIFY(rig.front.messages.isEmpty());
    QVERIFY(QFileInfo(rig.files.configFile).isDir());
    QVERIFY(!QFile::exists(rig.files.backupFile));
}

// An update file changes only the keys it holds; a section "Intern" without
// "Intervall" sets the tick period to 1000 ms.
void TestConfiguration::updateFile()
{
    Rig rig;
    // Each value is there to be changed or kept: AutoSave is overwritten by the update, GetOnline
    // is not mentioned and stays 0, and Intervall=4 would mean 2000 ms if the update did not bring
    // a section "Intern".
    rig.write(quietConfiguration("[Intern]\nIntervall=4\nAutoSave=1\nGetOnline=0\n"
                                 "[User 0]\nName=Anna\nActualCost=3\n"));
    writeProfile(rig.files.updateFile, "[Intern]\nAutoSave=0\n[Limits]\nAllUserLimit=2\n"
                                       "[User 0]\nName=Hacker\nActualCost=0\n"
                                       "[Bezeichnungen]\nEinheit=DM\n");
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(!rig.engine.settings.AutoSave);
    QCOMPARE(rig.engine.st.timerPeriodMs, 1000);
    QCOMPARE(rig.engine.settings.GetOnline, 0);
    QCOMPARE(rig.engine.settings.Einheit, QStringLiteral("DM"));
    // The derived limit time has to follow the new limit at once, not only after the next start.
    QCOMPARE(rig.engine.st.AllUserLimitTime, rig.engine.EncTime(2));
    // The section "User 0" in the update has no effect: accounts and their counters cannot be
    // changed this way, so the name and the cost stay as configured.
    QCOMPARE(rig.engine.users[0].Name, QStringLiteral("Anna"));
    QCOMPARE(rig.engine.users[0].ActualCost, 3.0);
    QVERIFY(!QFile::exists(rig.files.updateFile));
    QVERIFY(rig.front.messages.isEmpty());
}

// The update reaches the configuration file before the update file goes: a
// crash right after the start loses neither. When the save fails the update
// file stays for the next start.
void TestConfiguration::updateFileSavedBeforeItIsDeleted()
{
    Rig rig;
    rig.write(quietConfiguration("[User 0]\nName=Anna\nAllCost=7,5\n"));
    const QByteArray before = rig.saved();
    writeProfile(rig.files.updateFile, "[Bezeichnungen]\nEinheit=DM\n[Limits]\nLimitIndex=1\n");
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(!QFile::exists(rig.files.updateFile));
    // Read straight from disk, without any call to SaveFile in this test: OpenFile itself has to
    // have stored the update.
    ProfileDocument doc;
    QVERIFY(doc.load(rig.files.configFile));
    QCOMPARE(doc.readString("Bezeichnungen", "Einheit"), QStringLiteral("DM"));
    QCOMPARE(doc.readInteger("Limits", "LimitIndex", 0), 1);
    // The counter that was in the configuration must come through the merge unchanged.
    QCOMPARE(doc.readString("User 0", "AllCost"), QStringLiteral("7,5"));
    // The save made during loading also keeps a backup, which holds the configuration as it was
    // before the update.
    QCOMPARE(readBytes(rig.files.backupFile), before);
    QVERIFY(rig.front.messages.isEmpty());

    Rig full;
    full.write(quietConfiguration("[User 0]\nName=Anna\nAllCost=7,5\n"));
    const QByteArray kept = full.saved();
    const QByteArray update = "[Bezeichnungen]\nEinheit=DM\n";
    writeProfile(full.files.updateFile, update);
    {
        // The limit lasts only for this block. It has to be gone before the checks below, and
        // leaving the block ends it even when a QVERIFY returns early.
        const FileSizeLimit limit(64);
        QVERIFY(limit.ok());
        // OpenFile still succeeds: a failed save of the update is reported but does not stop the
        // start.
        QVERIFY(full.engine.OpenFile());
    }
    QVERIFY(QFile::exists(full.files.updateFile));
    QCOMPARE(full.saved(), kept);
    QCOMPARE(full.front.titles(), QStringList{"Tallix - Fehler aufgetreten"});
    // Either step number is accepted, because the save may be refused at more than one point. 17
    // is the number that failedSaveKeepsThePreviousFile gets when the backup still fits and the
    // configuration does not.
    QVERIFY(full.front.messages[0].text.endsWith("Bereich: SaveFile\nFehlerzeile: 0") ||
            full.front.messages[0].text.endsWith("Bereich: SaveFile\nFehlerzeile: 17"));
}

// The configuration, its backup and the log tell what was spent online:
// created for their owner only, whatever the umask, and a mode the user gave
// them stays.
void TestConfiguration::dataFilesAreForTheirOwnerOnly()
{
    // With this umask an ordinary new file would get mode 0644, so 0600 can only come from the
    // program asking for it.
    const mode_t oldMask = ::umask(022);
    const auto modeOf = [](const QString& path) {
        struct stat st;
        // Returns just the permission bits, or -1 when the file cannot be examined, so a file that
        // was never created fails the comparisons as well.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    Rig rig;
    // Two saves are needed: the first creates the configuration, and only the second has a
    // previous file to make a backup from.
    QVERIFY(rig.engine.SaveFile());
    QVERIFY(rig.engine.SaveFile());
    QVERIFY(rig.engine.UpdateLog(QStringLiteral("Offline"), QStringLiteral("Nutzer 1"),
                                 rig.clock.now() - 0.01, 1.5));
    // A second entry, so that the mode is checked after adding to an existing log and not only
    // after creating it.
    QVERIFY(rig.engine.UpdateLog(QStringLiteral("Offline"), QStringLiteral("Nutzer 1"),
                                 rig.clock.now() - 0.005, 0.5));
    const int config = modeOf(rig.files.configFile);
    const int backup = modeOf(rig.files.backupFile);
    const int log = modeOf(rig.engine.settings.LogPath);
    // The mode is now the user's choice, wider than the default, and the next save has to keep it
    // and not go back to 0600.
    QVERIFY(::chmod(QFile::encodeName(rig.files.configFile).constData(), 0640) == 0);
    QVERIFY(rig.engine.SaveFile());
    const int chosen = modeOf(rig.files.configFile);
    ::umask(oldMask);
    // The modes were collected beforehand and are compared only now that the old umask is back,
    // since a failed comparison leaves the function.
    QCOMPARE(config, 0600);
    QCOMPARE(backup, 0600);
    QCOMPARE(log, 0600);
    QCOMPARE(chosen, 0640);
}

// Thousands of consecutive "Connect n" sections (a damaged or hostile file)
// are all removed by the next save. (That it takes one pass, not one per
// section, bench_profile measures.)
void TestConfiguration::manyConnectSectionsAreRemovedBySave()
{
    constexpr int kSections = 30000;
    Rig rig;
    QByteArray text = quietConfiguration();
    // Starts at 1 because the quiet configuration already brings "Connect 0"; together they form
    // one run from 0 to 29999 without a gap.
    for (int n = 1; n < kSections; ++n)
        text += "[Connect " + QByteArray::number(n) + "]\nName=E" + QByteArray::number(n) + "\n";
    rig.write(text);
    QVERIFY(rig.engine.OpenFile());
    // The limit of 30 holds however long the run is. Sections 30 to 29999 are not loaded, but as
    // part of the same run they are removed by the save.
    QCOMPARE(rig.engine.connections.count, 30);

    QVERIFY(rig.engine.SaveFile());
    ProfileDocument doc;
    QVERIFY(doc.load(rig.files.configFile));
    QVERIFY(doc.hasSection(QStringLiteral("Connect 29")));
    QVERIFY(!doc.hasSection(QStringLiteral("Connect 30")));
    QVERIFY(!doc.hasSection(QStringLiteral("Connect 29999")));
    QCOMPARE(doc.readString(QStringLiteral("Connect 29"), QStringLiteral("Name")),
             QStringLiteral("E29"));
}

void TestConfiguration::updateFileMessagesAndEnd()
{
    Rig rig;
    rig.write(quietConfiguration());
    // In the message text "~" stands for a line break, as the expected text below shows. ExecFile
    // names a file that does not exist, so no document may be opened and no message may complain
    // about it.
    writeProfile(rig.files.updateFile, "[UserMessage]\nMessage=Neue Tarife~ab Montag\n"
                                       "ExecFile=fehlt.txt\nResetCounter=1\n");
    rig.engine.RunStartup();
    QCOMPARE(rig.front.titles(),
             (QStringList{"Tallix - Update", "Tallix - Programm wird beendet"}));
    QCOMPARE(rig.front.messages[0].text, QStringLiteral("Neue Tarife\nab Montag"));
    QCOMPARE(rig.front.messages[1].text,
             QStringLiteral("Wegen der Aktualisierungen des Tallix muss das Programm jetzt "
                            "beendet werden. Sie können das Programm über \"Start|Programme\" "
                            "wieder neu starten."));
    QVERIFY(rig.front.documentsOpened.isEmpty());
    // The engine only asks the front end to end the program; it returns normally, which lets the
    // test call RunShutdown itself afterwards.
    QVERIFY(rig.front.terminationRequests > 0);
    QVERIFY(!QFile::exists(rig.files.updateFile));
    // The laid-over settings are saved at the end.
    rig.engine.RunShutdown();
    QVERIFY(QFile::exists(rig.files.configFile));
}

void TestConfiguration::updateFileOpensOnlyFilesInside_data()
{
    QTest::addColumn<QString>("execFile");
    QTest::addColumn<bool>("opened");
    // A file is opened only when it is an ordinary file whose real place, after following links,
    // is inside the data folder. The other rows each break one part of that, and none of them may
    // cause a message.
    QTest::newRow("inside") << "liesmich.txt" << true;
    QTest::newRow("in a subfolder") << "doc/neu.html" << true;
    QTest::newRow("parent folder") << "../x" << false;
    QTest::newRow("absolute") << "/bin/sh" << false;
    QTest::newRow("link to outside") << "link" << false;
    QTest::newRow("folder") << "doc" << false;
}

void TestConfiguration::updateFileOpensOnlyFilesInside()
{
    QFETCH(QString, execFile);
    QFETCH(bool, opened);
    QTemporaryDir outer;
    // The data folder is one level below the temporary folder, so that "../x" leads out of the
    // data folder but still to a place the test owns.
    const QString data = outer.filePath("data");
    QDir().mkpath(data + "/doc");
    // The file outside does exist. "../x" and "link" are therefore refused because of where they
    // lead, not because nothing is there.
    writeProfile(outer.filePath("x"), "draussen");
    writeProfile(data + "/liesmich.txt", "drinnen");
    writeProfile(data + "/doc/neu.html", "drinnen");
    QFile::link(outer.filePath("x"), data + "/link");
    const EngineFiles files = engineFilesIn(data);
    writeProfile(files.configFile, quietConfiguration());
    writeProfile(files.updateFile, "[UserMessage]\nExecFile=" + execFile.toUtf8() + "\n");
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, nullptr, files);
    QVERIFY(engine.OpenFile());
    QCOMPARE(front.documentsOpened.size(), opened ? 1 : 0);
    // The front end gets the resolved absolute path, not the text from the update file.
    if (opened)
        QCOMPARE(front.documentsOpened[0], QFileInfo(data + "/" + execFile).canonicalFilePath());
    QVERIFY(front.messages.isEmpty());
}

void TestConfiguration::unreadableUpdateFile()
{
    Rig rig;
    rig.write(quietConfiguration());
    // A folder in place of the update file is treated more mildly than one in place of the
    // configuration, which ends the start with code 1000 in unreadableFileIsNeverOverwritten.
    QVERIFY(QDir().mkpath(rig.files.updateFile)); // there, but not a file to read
    // Said once, and the start goes on: the program does not end, run after
    // run, for a folder it may not delete.
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Zugriff auf Datei verweigert"});
    QVERIFY(rig.front.messages[0].text.contains(rig.files.updateFile));
    QCOMPARE(rig.front.terminationRequests, 0);
    QVERIFY(QFileInfo(rig.files.updateFile).isDir());
    QCOMPARE(rig.engine.settings.GetOnline, 0); // the configuration was read
}

void TestConfiguration::updateReadsBackAsApplied_data()
{
    QTest::addColumn<QByteArray>("update");
    // The rows concentrate on values that reading changes: empty ones, blanks only, and quotes.
    // For these, the text in the update file and the value after the next start could differ.
    QTest::newRow("log path given") << QByteArray("[General]\nLogPath=anders.LOG\n");
    QTest::newRow("empty log path") << QByteArray("[General]\nActualUser=0\nLogPath=\n");
    QTest::newRow("log path of blanks") << QByteArray("[General]\nLogPath=   \n");
    QTest::newRow("quoted empty log path") << QByteArray("[General]\nLogPath=\"\"\n");
    QTest::newRow("quoted blanks around a value")
        << QByteArray("[Bezeichnungen]\nEinheit=\"  DM \"\nKleine Einheit=\"\"\"Pf\"\"\"\n");
}

// The program runs after an update exactly as it runs after the next start
// reads the configuration the update was saved into: a value the start
// would replace is replaced at once (an empty log path by the default log).
void TestConfiguration::updateReadsBackAsApplied()
{
    QFETCH(QByteArray, update);
    Rig rig;
    rig.write(quietConfiguration());
    writeProfile(rig.files.updateFile, update);
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(!QFile::exists(rig.files.updateFile));
    const QByteArray applied = rig.saved();

    // Set to the same instant as the Rig's clock, so that no default taken from the current time
    // can make the two saves differ.
    VirtualClock clock{QDateTime({2024, 3, 6}, {12, 0})};
    FakeFrontEnd front;
    // A second engine on the same files plays the next start. The update file is gone by now, so
    // it sees only the saved configuration.
    ChargeEngine next(clock, front, nullptr, rig.files);
    QVERIFY(next.OpenFile());
    QCOMPARE(rig.engine.settings.LogPath, next.settings.LogPath);
    QVERIFY(next.SaveFile());
    // By now the file is the one the second engine wrote. Equal bytes mean that its settings match
    // those in effect after the update, for every key and not only for LogPath.
    QCOMPARE(rig.saved(), applied);
    QVERIFY(rig.front.messages.isEmpty());
}

// Other tools can read what the program writes: Python's configparser gets
// the same values.
void TestConfiguration::readableByConfigparser()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // An empty path means there is no python3 here; the test is then reported as skipped, not as
    // failed.
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    Rig rig;
    fillEverything(rig.engine);
    QVERIFY(rig.engine.SaveFile());
    QProcess script;
    // The options keep the parser from altering anything: no interpolation, so a percent sign is
    // plain text, and optionxform = str, since key names would otherwise become lower case. The
    // script writes UTF-8 bytes directly to the output buffer, so the result does not depend on
    // the locale.
    script.start(python, {"-c",
                          "import configparser, sys\n"
                          "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                          "c.optionxform = str\n"
                          "c.read(sys.argv[1], encoding='cp1252')\n"
                          "for s in c.sections():\n"
                          "    for k, v in c.items(s):\n"
                          "        sys.stdout.buffer.write(f'{s}|{k}={v}\\n'.encode('utf-8'))\n",
                          rig.files.configFile});
    // Waits up to 20 seconds. It also returns false when Python could not be started at all.
    QVERIFY(script.waitForFinished(20000));
    QCOMPARE(script.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(script.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ProfileDocument doc;
    QVERIFY(doc.load(rig.files.configFile));
    QStringList expected;
    // Builds the same "section|key=value" lines from the program's own reader. Both lists are in
    // file order, so the comparison covers order and completeness as well as the values.
    for (const QString& section : doc.sections()) {
        for (const QString& key : doc.keys(section))
            expected << section + '|' + key + '=' + doc.readString(section, key);
    }
    QCOMPARE(lines, expected);
    QVERIFY(lines.contains(QStringLiteral("User 0|Name=Jörg €0")));
}

// Files edited by hand are read as the Windows profile functions read them:
// an editor's byte order mark, a comment after a section name and quotes
// around a value hide nothing, and the save keeps every value.
void TestConfiguration::handEditedFile_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray bom = "\xef\xbb\xbf";
    // All rows hold the same four values in different dress, so one set of checks fits them all.
    // The mark stands directly before "[General]" because there it could hide the first section.
    QTest::newRow("byte order mark")
        << bom + "[General]\nAskUser=2\n[Intern]\nGetOnline=0\n[Bezeichnungen]\nEinheit=DM\n"
                 "[Connect 0]\nName=Test\n";
    // Whatever follows the closing bracket is ignored, with or without a semicolon: even "[Connect
    // 0]x" is the section "Connect 0".
    QTest::newRow("comments after section names")
        << QByteArray("[General] ; wer fragt\nAskUser=2\n[Intern] ; Tick\nGetOnline=0\n"
                      "[Bezeichnungen]\t;\nEinheit=DM\n[Connect 0]x\nName=Test\n");
    QTest::newRow("quoted values")
        << QByteArray("[General]\nAskUser=\"2\"\n[Intern]\nGetOnline= \"0\" \n[Bezeichnungen]\n"
                      "Einheit=\"DM\"\n[Connect 0]\nName=\"Test\"\n");
    QTest::newRow("all at once")
        << bom + "[General] ;\nAskUser=\"2\"\n[Intern] ; Tick\nGetOnline=\"0\"\n"
                 "[Bezeichnungen]\nEinheit=\"DM\"\n[Connect 0] ; Anbieter\nName=\"Test\"\n";
}

void TestConfiguration::handEditedFile()
{
    QFETCH(QByteArray, file);
    Rig rig;
    rig.write(file);
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.front.messages.isEmpty());
    QCOMPARE(rig.engine.settings.AskUser, 2);
    QCOMPARE(rig.engine.settings.GetOnline, 0);
    QCOMPARE(rig.engine.settings.Einheit, QStringLiteral("DM"));
    QCOMPARE(rig.engine.connections.count, 1);
    QCOMPARE(rig.engine.connections.entries[0].Name, QStringLiteral("Test"));

    QVERIFY(rig.engine.SaveFile());
    const QByteArray saved = rig.saved();
    // A section header the reader failed to recognise would be left in place and a second one
    // added by the save, so each name has to occur exactly once.
    for (const char* section : {"[General]", "[Intern]", "[Bezeichnungen]", "[Connect 0]"})
        QCOMPARE(saved.count(section), 1);
    // The line ends on both sides show that the value stands alone on its line: the quotes from
    // the input are not written back.
    QVERIFY(saved.contains("\r\nAskUser=2\r\n"));
    QVERIFY(saved.contains("\r\nGetOnline=0\r\n"));
    QVERIFY(saved.contains("\r\nEinheit=DM\r\n"));
    // The mark stays where the editor put it, like every line the save
    // does not write.
    QCOMPARE(saved.startsWith("\xef\xbb\xbf"), file.startsWith("\xef\xbb\xbf"));
    // A mark is allowed only at the very start. One that appeared again further down would mean
    // the save had treated it as part of the text.
    QCOMPARE(saved.count("\xef\xbb\xbf"), saved.startsWith("\xef\xbb\xbf") ? 1 : 0);

    Rig again;
    QFile::copy(rig.files.configFile, again.files.configFile);
    QVERIFY(again.engine.OpenFile());
    QCOMPARE(again.engine.settings.AskUser, 2);
    QCOMPARE(again.engine.settings.GetOnline, 0);
    QCOMPARE(again.engine.settings.Einheit, QStringLiteral("DM"));
    QCOMPARE(again.engine.connections.entries[0].Name, QStringLiteral("Test"));
}

// A configuration file without any section holds no setting and no counter:
// it is damaged, and the backup comes back as for a missing file.
void TestConfiguration::fileWithoutSectionTakesTheBackup_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("hasBackup");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QString>("user");       // the name of account 0 after loading
    QTest::addColumn<bool>("notFound");      // the "nicht gefunden" message
    QTest::addColumn<QByteArray>("counter"); // the line of the counter the save keeps

    const QByteArray good = quietConfiguration("[User 0]\nName=Aus dem Backup\nAllCost=12,5\n");
    const QString fromBackup = QStringLiteral("Aus dem Backup");
    const QString fresh = QStringLiteral("Nutzer 1");
    // With the backup restored, account 0 has the name from the backup, no message appears, and
    // the counter 12,5 survives the next save. With defaults the name is "Nutzer 1" and the
    // counter 0.
    QTest::newRow("empty file") << QByteArray("") << true << good << fromBackup << false
                                << QByteArray("AllCost=12,5");
    QTest::newRow("only a comment") << QByteArray("; Tallix\n") << true << good << fromBackup
                                    << false << QByteArray("AllCost=12,5");
    // A lone "[" without a closing bracket is not a section, so the key above it belongs to
    // nothing and the file counts as damaged.
    QTest::newRow("keys without a section") << QByteArray("ActualUser=1\n[\n") << true << good
                                            << fromBackup << false << QByteArray("AllCost=12,5");
    QTest::newRow("byte order mark alone") << QByteArray("\xef\xbb\xbf") << true << good
                                           << fromBackup << false << QByteArray("AllCost=12,5");
    QTest::newRow("empty file, no backup")
        << QByteArray("") << false << QByteArray() << fresh << true << QByteArray("AllCost=0");
    // An empty backup is as good as none: the defaults and the message are the same as in the row
    // before.
    QTest::newRow("empty file, empty backup")
        << QByteArray("") << true << QByteArray("") << fresh << true << QByteArray("AllCost=0");
    // The counterpart to the rows above: one section, even without keys, makes the file valid. The
    // good backup is then not used, and account 0 gets the default name.
    QTest::newRow("an empty section is a file")
        << QByteArray("[Connect 0]\n") << true << good << fresh << false << QByteArray("AllCost=0");
}

void TestConfiguration::fileWithoutSectionTakesTheBackup()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, hasBackup);
    QFETCH(QByteArray, backup);
    QFETCH(QString, user);
    QFETCH(bool, notFound);
    QFETCH(QByteArray, counter);

    Rig rig;
    rig.write(config);
    // In the row without a backup the file must not exist at all, which is different from an empty
    // one.
    if (hasBackup)
        writeProfile(rig.files.backupFile, backup);
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.users[0].Name, user);
    QCOMPARE(rig.front.titles().contains("Tallix - Initialisierungsdatei nicht gefunden"),
             notFound);

    // Saving is part of the check, because it is the step that could carry the loss over into the
    // backup.
    QVERIFY(rig.engine.SaveFile());
    QVERIFY(rig.saved().contains("[User 0]\r\nName=" + user.toUtf8() + "\r\n"));
    QVERIFY(rig.saved().contains(counter));
    // What was loaded from the backup is in the backup still.
    if (user == QLatin1String("Aus dem Backup"))
        QVERIFY(readBytes(rig.files.backupFile).contains(counter));
}

// A file emptied while the program runs does not take the backup with it.
void TestConfiguration::fileWithoutSectionNeverReplacesTheBackup()
{
    Rig rig;
    rig.write(quietConfiguration("[User 0]\nName=Anna\nAllCost=12,5\n"));
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.engine.SaveFile());
    // The backup now holds the file as it was loaded, with the counter in it.
    const QByteArray backup = readBytes(rig.files.backupFile);
    QVERIFY(backup.contains("AllCost=12,5"));

    // Emptied behind the engine's back. The engine still has all values in memory, so the next
    // save must restore the configuration from there but must not copy the empty file over the
    // backup.
    QVERIFY(writeBytes(rig.files.configFile, QByteArray()));
    QVERIFY(rig.engine.SaveFile());
    QCOMPARE(readBytes(rig.files.backupFile), backup);
    QVERIFY(rig.saved().contains("[User 0]\r\nName=Anna\r\nActualCost=0\r\n"));
    QVERIFY(rig.saved().contains("AllCost=12,5"));
}

// Files copied from Windows keep the spelling they had there; they are
// found whatever the case of their names. Where several spellings exist, the
// program's own counts, else the first in name order.
void TestConfiguration::fileNamesIgnoreCase_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("loaded"); // the file account 0 is named after
    QTest::addColumn<QString>("unit");   // Einheit: the update file applied, or the default
    QTest::addColumn<QString>("log");    // the default log file
    QTest::addColumn<QStringList>("after");

    // An existing file keeps its spelling when it is written, and a file that has to be created
    // gets the program's own: the configuration stays TALLIX.INI while the new backup is
    // Tallix.BAK.
    QTest::newRow("from Windows in capitals")
        << QStringList{"TALLIX.INI", "TALLIX.LOG"} << "TALLIX.INI"
        << "Euro"
        << "TALLIX.LOG" << QStringList{"TALLIX.INI", "TALLIX.LOG", "Tallix.BAK"};
    // The reverse: the backup is found in capitals and stays so, and the configuration restored
    // from it is created as Tallix.ini.
    QTest::newRow("backup in capitals") << QStringList{"TALLIX.BAK"} << "TALLIX.BAK"
                                        << "Euro"
                                        << "Tallix.LOG" << QStringList{"TALLIX.BAK", "Tallix.ini"};
    // The update file is found in spite of its spelling, applied and deleted, so it is no longer
    // in the last list.
    QTest::newRow("update file in lower case")
        << QStringList{"Tallix.ini", "Tallix.new"} << "Tallix.ini"
        << "Tallix.new"
        << "Tallix.LOG" << QStringList{"Tallix.BAK", "Tallix.ini"};
    QTest::newRow("both spellings: the program's own")
        << QStringList{"TALLIX.INI", "Tallix.ini", "tallix.bak", "Tallix.BAK"} << "Tallix.ini"
        << "Euro"
        << "Tallix.LOG" << QStringList{"TALLIX.INI", "Tallix.BAK", "Tallix.ini", "tallix.bak"};
    // Capitals come before small letters in this order, so TALLIX.INI is chosen and tallix.ini is
    // left alone.
    QTest::newRow("two other spellings: the first by name")
        << QStringList{"tallix.ini", "TALLIX.INI"} << "TALLIX.INI"
        << "Euro"
        << "Tallix.LOG" << QStringList{"TALLIX.INI", "Tallix.BAK", "tallix.ini"};
}

void TestConfiguration::fileNamesIgnoreCase()
{
    QFETCH(QStringList, present);
    QFETCH(QString, loaded);
    QFETCH(QString, unit);
    QFETCH(QString, log);
    QFETCH(QStringList, after);

    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(home));
    QMap<QString, QByteArray> before;
    // Each file carries its own name as content, as the unit in an update file and as the name of
    // account 0 elsewhere. After loading, the values themselves tell which file was read.
    for (const QString& name : present) {
        const QString path = QDir(home).filePath(name);
        if (name.endsWith(QLatin1String(".new"), Qt::CaseInsensitive))
            writeProfile(path, "[Bezeichnungen]\nEinheit=" + name.toUtf8() + "\n");
        else
            writeProfile(path, quietConfiguration("[User 0]\nName=" + name.toUtf8() + "\n"));
        before.insert(name, readBytes(path));
    }

    // The files as the program start finds them.
    const DataDirectory data(home);
    // Starts from the usual set of paths and then replaces those that depend on the spelling. The
    // files have to be on disk before this point, since DataDirectory chooses among the names that
    // exist.
    EngineFiles files = engineFilesIn(dir.path());
    files.dataDir = data.path();
    files.configFile = data.configFile();
    files.backupFile = data.backupFile();
    files.updateFile = data.updateFile();
    files.defaultLogFile = data.defaultLogFile();
    QCOMPARE(QFileInfo(files.defaultLogFile).fileName(), log);

    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, nullptr, files);
    QVERIFY(engine.OpenFile());
    QVERIFY(front.messages.isEmpty());
    QCOMPARE(engine.users[0].Name, loaded);
    QCOMPARE(engine.settings.Einheit, unit);
    QVERIFY(engine.SaveFile());

    QStringList names = QDir(home).entryList(QDir::Files);
    // Both lists are sorted by the same rule, so only the set of names counts and not the order in
    // which the folder is listed.
    std::sort(names.begin(), names.end());
    std::sort(after.begin(), after.end());
    QCOMPARE(names, after);
    // Spellings the program did not choose are left as they were.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString path = QDir(home).filePath(it.key());
        // The three files the engine worked with may have changed or gone; every other one has to
        // have the bytes it started with.
        if (path != files.configFile && path != files.backupFile && path != files.updateFile)
            QCOMPARE(readBytes(path), it.value());
    }
}

// A save touches no other file beside the configuration: not even one named
// like a temporary file, which may be a copy the user made.
void TestConfiguration::copiesMadeByHandSurviveTheSave()
{
    Rig rig;
    rig.write(quietConfiguration());
    // Several of these end in a dot and six characters, the form temporary file names commonly
    // have, such as "q7XkPz". "240315" and "Backup" fit it just as well, so the shape of a name
    // proves nothing about who made the file.
    const QStringList kept{
        QStringLiteral("Tallix.ini.backup"), QStringLiteral("Tallix.ini.Backup"),
        QStringLiteral("Tallix.ini.240315"), QStringLiteral("Tallix.BAK.orig01"),
        QStringLiteral("Tallix.ini.bak"),    QStringLiteral("Tallix.ini.VorUmzug"),
        QStringLiteral("Tallix.ini.q7XkPz"), QStringLiteral("Tallix.BAK.r2LmNw")};
    const QDir dir(rig.dir.path());
    for (const QString& name : kept)
        QVERIFY(writeBytes(dir.filePath(name), quietConfiguration()));
    // Loading and saving are both covered, so a clean-up in either step would be noticed.
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.engine.SaveFile());
    for (const QString& name : kept) {
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QCOMPARE(readBytes(dir.filePath(name)), quietConfiguration());
    }
}

// A FIFO, a device or a folder where the configuration belongs is never
// opened in a way that blocks, never read without end and never written
// over: the start says so plainly and ends with code 1000.
void TestConfiguration::configurationThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind causes a different trouble for a plain open and read: a FIFO waits for a writer,
    // /dev/zero never comes to an end, and a folder cannot be read as a file.
    for (const char* kind : {"fifo", "link to /dev/zero", "folder"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestConfiguration::configurationThatIsNoFile()
{
    QFETCH(QString, kind);
    Rig rig;
    // The POSIX calls below take the path as bytes in the encoding of the file system, not as a
    // QString.
    const QByteArray ini = QFile::encodeName(rig.files.configFile);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(ini.constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(rig.files.configFile));
    else
        QVERIFY(QFile::link("/dev/zero", rig.files.configFile));

    // That this returns at all is part of the test: a blocking open or an endless read would hang
    // here.
    QVERIFY(!rig.engine.OpenFile());
    QCOMPARE(rig.front.titles().value(0), QStringLiteral("Tallix - Zugriff auf Datei verweigert"));
    QVERIFY(rig.front.messages[0].text.contains(rig.files.configFile));
    QVERIFY(rig.front.messages[0].text.contains("keine gewöhnliche Datei"));
    // Nor does a save put a file in its place or write into it.
    QVERIFY(!rig.engine.SaveFile());
    const QFileInfo after(rig.files.configFile);
    struct stat st;
    // lstat looks at the entry itself and does not follow a link. A save that replaced the FIFO or
    // the folder with a new file would show in the type found here.
    QCOMPARE(::lstat(ini.constData(), &st), 0);
    if (kind == "fifo")
        QVERIFY(S_ISFIFO(st.st_mode));
    else if (kind == "folder")
        QVERIFY(S_ISDIR(st.st_mode));
    else
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
}

// The backup, the configuration and the update file are never written
// through a link that another user placed (it could point at any file of
// this user's); the user's own link is followed as before.
void TestConfiguration::neverWrittenThroughAnotherUsersLink_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("saved");
    // With another user's link in the way the whole save is refused, even when only the backup is
    // affected and the configuration could have been written.
    QTest::newRow("backup, another user's link") << "bak" << false << false;
    QTest::newRow("configuration, another user's link") << "ini" << false << false;
    QTest::newRow("backup, own link") << "bak" << true << true;
    QTest::newRow("configuration, own link") << "ini" << true << true;
}

void TestConfiguration::neverWrittenThroughAnotherUsersLink()
{
    QFETCH(QString, file);
    QFETCH(bool, own);
    QFETCH(bool, saved);
    Rig rig;
    // Stands for some other file of the user's. It lies in the temporary folder, so nothing
    // outside the test can be touched.
    const QString target = rig.dir.filePath("passwd");
    const QByteArray secret = "root:x:0:0:root:/root:/bin/bash\n";
    writeProfile(target, secret);
    const QString link = file == "bak" ? rig.files.backupFile : rig.files.configFile;
    // For the backup rows the configuration is an ordinary file and the link is where the backup
    // goes. For the other rows the target itself has to hold a valid configuration, because it is
    // read through the link.
    if (file == "bak")
        rig.write(quietConfiguration());
    else
        writeProfile(target, quietConfiguration());
    const QByteArray before = readBytes(target);
    QVERIFY(QFile::link(target, link));
    if (!own) {
        // Changing the owner needs root, so these two rows are skipped for an ordinary user, while
        // the rows with the user's own link run for everyone.
        if (::geteuid() != 0)
            QSKIP("only root can give a link to another user");
        // lchown changes the owner of the link and not of the file it points to, so the owner of
        // the link alone makes the difference between the rows.
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    }
    // The result of loading is deliberately left open in this case; what counts is that the save
    // afterwards is refused and the target stays the same.
    if (file == "ini" && !own) {
        // Read as any other file would be; never written.
        rig.engine.OpenFile();
    } else {
        QVERIFY(rig.engine.OpenFile());
    }
    QCOMPARE(rig.engine.SaveFile(), saved);
    // Holds for all rows: a save through the user's own link must write the file behind it and not
    // put a new file where the link was.
    QCOMPARE(QFileInfo(link).isSymLink(), true);
    if (saved)
        QVERIFY(readBytes(target) != before);
    else
        QCOMPARE(readBytes(target), before);
}

// The main function it creates uses no GUI application, so the tests run without a display. The
// moc file has to be included after it because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
