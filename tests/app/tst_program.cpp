// The program as a user runs it: a data folder, a simulated network that is
// switched on and off, a second start, and SIGTERM at the end.
#include "storage/ProfileDocument.h"
#include "support/NetworkManagerMock.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void runsUntilTerminated();
    void connectionGoesIntoTheLog();
    void dialerNumberIsHungUp();
    void limitHangsUp();
    void limitBoxLeftOpen();
    void helpNeedsNoDisplay();
    void unknownOption_data();
    void unknownOption();
    void missingSimulationFile();
    void dataFolderOthersMayWriteIsRefused();
    void networkManagerConnectionGoesIntoTheLog();
    void forcedNetworkManagerAbsent();
    void windowsAsAWindowManagerSeesThem_data();
    void windowsAsAWindowManagerSeesThem();

private:
    // The only record of the log: its duration in whole seconds and its cost.
    static void onlyRecord(const QString& home, int& seconds, double& cost)
    {
        ProfileDocument log;
        QVERIFY(log.load(home + "/Tallix.LOG"));
        QCOMPARE(log.sections().size(), 1);
        const QString day = log.sections().first();
        QVERIFY(log.hasKey(day, "0_Event"));
        QVERIFY(!log.hasKey(day, "1_Event"));
        seconds = qRound(log.readFloat(day, "0_Duration", -1) * 86400);
        cost = log.readFloat(day, "0_Cost", -1);
    }
    // Starts the program on a data folder with the given configuration and
    // simulation; returns once it runs.
    static void start(QProcess& tallix, const QString& home, const QString& sim,
                      const QByteArray& config)
    {
        QDir().mkpath(home);
        writeProfile(home + "/Tallix.ini", config);
        tallix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tallix.start(program(), {"--home", home, "--simulate", sim});
        QVERIFY(tallix.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/Tallix.lock"), 60000);
    }
    static void stop(QProcess& tallix)
    {
        tallix.terminate();
        QVERIFY(tallix.waitForFinished(60000));
        QCOMPARE(tallix.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tallix.exitCode(), 0);
    }
    static void writeFile(const QString& path, const QByteArray& text)
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.commit());
    }
    static QString program() { return qEnvironmentVariable("TALLIX_BIN_DIR") + "/tallix"; }
    static void writeOnline(const QString& path, bool online)
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(online ? "[Internet]\nOnline=1\n" : "[Internet]\nOnline=0\n");
        QVERIFY(file.commit());
    }
};

void TestProgram::runsUntilTerminated()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    writeOnline(sim, false);
    QDir().mkpath(home);
    writeProfile(home + "/Tallix.ini", quietConfiguration());

    QProcess tallix;
    tallix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tallix.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(tallix.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/Tallix.lock"), 60000);
    QTest::qWait(1500);
    writeOnline(sim, true);
    QTest::qWait(2500);
    writeOnline(sim, false);
    QTest::qWait(1500);
    QCOMPARE(tallix.state(), QProcess::Running);

    QProcess second;
    second.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(tallix.state(), QProcess::Running);

    tallix.terminate(); // SIGTERM
    QVERIFY(tallix.waitForFinished(60000));
    QCOMPARE(tallix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tallix.exitCode(), 0);
    QVERIFY(!QFile::exists(home + "/Tallix.lock"));
    // The shutdown saved the configuration, the time counted while online too.
    ProfileDocument saved;
    QVERIFY(saved.load(home + "/Tallix.ini"));
    QVERIFY(saved.readFloat("User 0", "ActualTime", 0) > 1.0 / 86400);
    QVERIFY(QFile::exists(home + "/Tallix.BAK"));
}

// Online for a few seconds, offline: the record is in the log with the cost
// the counters show.
void TestProgram::connectionGoesIntoTheLog()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    writeOnline(sim, false);
    QProcess tallix;
    // One Cent a second.
    start(tallix, home, sim,
          quietConfiguration("[Connect 0]\nName=Test\nTimeIndex=0\nHourCost 0=60\n"));
    QTest::qWait(1200);
    writeOnline(sim, true);
    QTest::qWait(3500);
    writeOnline(sim, false);
    QTest::qWait(1500);
    stop(tallix);

    ProfileDocument saved;
    QVERIFY(saved.load(home + "/Tallix.ini"));
    const double lastCost = saved.readFloat("Last Connection", "LastCost", 0);
    QVERIFY2(lastCost >= 0.03, qPrintable(QString::number(lastCost)));
    QCOMPARE(saved.readFloat("User 0", "ActualCost", 0), lastCost);

    ProfileDocument log;
    QVERIFY(log.load(home + "/Tallix.LOG"));
    QCOMPARE(log.sections().size(), 1);
    const QString day = log.sections().first();
    QCOMPARE(log.readString(day, "0_Event"), QStringLiteral("Event_Offline"));
    QCOMPARE(log.readString(day, "0_Verbindung"), QStringLiteral("Unbekannt"));
    QCOMPARE(log.readString(day, "0_User"), QStringLiteral("Nutzer 1"));
    QCOMPARE(log.readString(day, "0_Unit"), QStringLiteral("Euro"));
    QVERIFY(std::abs(log.readFloat(day, "0_Cost", -1) - lastCost) < 1e-6);
    QVERIFY(!log.hasKey(day, "1_Event"));
}

// A connection whose number holds "0190" is hung up at once.
void TestProgram::dialerNumberIsHungUp()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    const QByteArray entry = "[Entry Billig]\nCountryCode=49\nAreaCode=0190\nLocalNumber=123\n";
    writeFile(sim, entry + "Connected=0\n");
    QProcess tallix;
    start(tallix, home, sim,
          "[Intern]\nGetOnline=1\nDFUConnect=0\nAutoSave=0\n"
          "[Dialer]\nDNumberWarning=1\nDFUNumberWarning=0\n"
          "[Connect 0]\nName=Billig\nNumber=490190123\nDialerCheck=1\n" +
              quietConfiguration());
    QTest::qWait(1200);
    writeFile(sim, entry + "Connected=1\n");
    // Two ticks and the file written back; a busy machine may take long.
    QTRY_VERIFY_WITH_TIMEOUT(readBytes(sim).contains("Connected=0"), 60000);
    stop(tallix);
}

// A money limit of 0.01 with an immediate hang-up ends the connection.
void TestProgram::limitHangsUp()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    const QByteArray entry = "[Entry Arcor]\nCountryCode=49\nAreaCode=0191\nLocalNumber=011\n";
    writeFile(sim, entry + "Connected=0\n");
    QProcess tallix;
    start(tallix, home, sim,
          "[Intern]\nGetOnline=1\nDFUConnect=0\nAutoSave=0\n"
          "[Limits]\nLimitIndex=0\nLimitDisconnect=1\nLimitDisconnectTime=0\n"
          "[User 0]\nName=Anna\nLimit=0,01\n"
          "[Connect 0]\nName=Arcor\nNumber=490191011\nTimeIndex=0\nHourCost 0=60\n" +
              quietConfiguration());
    QTest::qWait(1200);
    writeFile(sim, entry + "Connected=1\n");
    QTRY_VERIFY_WITH_TIMEOUT(readBytes(sim).contains("Connected=0"), 60000);
    // The message about the hang-up stays open; the ticks behind it end the
    // connection when the line went down.
    QTest::qWait(4000);
    stop(tallix);
    ProfileDocument saved;
    QVERIFY(saved.load(home + "/Tallix.ini"));
    int seconds = -1;
    double cost = -1;
    onlyRecord(home, seconds, cost);
    // Hung up at the first tick online; the tick that sees it gone may come
    // late on a busy machine.
    QVERIFY2(seconds <= 10, qPrintable(QString::number(seconds)));
    // One Cent at once and one for each second after.
    QVERIFY2(std::abs(cost - 0.01 * (1 + seconds)) < 0.0105, qPrintable(QString::number(cost)));
    QVERIFY(std::abs(saved.readFloat("User 0", "ActualCost", 0) - cost) < 1e-6);
}

// Online for five seconds at one Cent a second with a limit of 0,03: the
// limit box comes up and is left open; the line drops. The log has the five
// seconds and their cost, not the time the box was open.
void TestProgram::limitBoxLeftOpen()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    writeOnline(sim, false);
    QProcess tallix;
    start(tallix, home, sim,
          quietConfiguration("[Limits]\nLimitIndex=0\nLimitMessage=1\nLimitShowCost=0\n"
                             "LimitDisconnect=0\n[User 0]\nLimit=0,03\n"
                             "[Connect 0]\nName=Test\nTimeIndex=0\nHourCost 0=60\n"));
    QTest::qWait(1200);
    QElapsedTimer online;
    online.start();
    writeOnline(sim, true);
    QTest::qWait(5000);
    writeOnline(sim, false);
    const qint64 onlineMs = online.elapsed(); // more than 5000 on a busy machine
    QTest::qWait(6000);
    stop(tallix);

    int seconds = -1;
    double cost = -1;
    onlyRecord(home, seconds, cost);
    // The time online, give or take the ticks that saw it begin and end.
    QVERIFY2(seconds >= 4 && seconds <= onlineMs / 1000 + 3,
             qPrintable(QStringLiteral("%1 s of %2 ms").arg(seconds).arg(onlineMs)));
    QVERIFY2(std::abs(cost - 0.01 * (1 + seconds)) < 0.0105, qPrintable(QString::number(cost)));
}

void TestProgram::helpNeedsNoDisplay()
{
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    tallix.setProcessEnvironment(env);
    tallix.start(program(), {"--help"});
    QVERIFY(tallix.waitForFinished(60000));
    QCOMPARE(tallix.exitCode(), 0);
    const QString out = QString::fromUtf8(tallix.readAllStandardOutput());
    QVERIFY(out.contains("--simulate DATEI"));
}

// A mistyped option is answered before a display is needed, and Qt's own
// options are still Qt's.
void TestProgram::unknownOption_data()
{
    QTest::addColumn<bool>("display");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("with a display") << true << QStringList{"--frobnicate"};
    QTest::newRow("without a display") << false << QStringList{"--frobnicate"};
    QTest::newRow("after an option of Qt's")
        << false << QStringList{"-platform", "xcb", "--frobnicate"};
}

void TestProgram::unknownOption()
{
    QFETCH(bool, display);
    QFETCH(QStringList, args);
    QProcess tallix;
    if (!display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        tallix.setProcessEnvironment(env);
    }
    tallix.start(program(), args);
    QVERIFY(tallix.waitForFinished(60000));
    const QString errors = QString::fromUtf8(tallix.readAllStandardError());
    QCOMPARE(tallix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tallix.exitCode(), 2);
    QVERIFY2(errors.startsWith("Unbekannte Option: --frobnicate\n"), qPrintable(errors));
}

// A simulation file that is not there is named once on standard error (and
// once in a box) before anything else happens; the data folder stays untouched.
void TestProgram::missingSimulationFile()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("nicht-da.ini");
    QDir().mkpath(home);
    writeProfile(home + "/Tallix.ini", quietConfiguration());
    QProcess tallix;
    tallix.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(tallix.waitForStarted());
    const QString line = "Die Simulationsdatei \"" + sim +
                         "\" kann nicht gelesen werden.\nDas Programm wird beendet.\n";
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(tallix.readAllStandardError())).contains(line), 60000);
    // The box waits for a person; nothing else comes meanwhile.
    QTest::qWait(1500);
    errors += QString::fromLocal8Bit(tallix.readAllStandardError());
    tallix.kill();
    tallix.waitForFinished(60000);
    QCOMPARE(errors.count(line), 1);
    QVERIFY(!QFile::exists(home + "/Tallix.lock"));
    QVERIFY(!QFile::exists(home + "/Tallix.LOG"));
}

// A data folder everyone may write into (someone could put links there in
// place of the data files): named with the fix on standard error, and
// nothing in it is touched, not even the lock.
void TestProgram::dataFolderOthersMayWriteIsRefused()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    writeOnline(sim, false);
    QDir().mkpath(home);
    writeProfile(home + "/Tallix.ini", quietConfiguration());
    QVERIFY(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QByteArray config = readBytes(home + "/Tallix.ini");
    QProcess tallix;
    tallix.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(tallix.waitForStarted());
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(tallix.readAllStandardError())).contains("chmod go-w"),
        60000);
    tallix.kill();
    tallix.waitForFinished(60000);
    QVERIFY2(errors.contains(home), qPrintable(errors));
    QVERIFY(!QFile::exists(home + "/Tallix.lock"));
    QCOMPARE(readBytes(home + "/Tallix.ini"), config);
}

// Without --simulate or --dialup, NetworkManager answering on the system bus
// is the dial-up networking: a profile's connection is charged by the entry
// that has its number, and its record names that entry.
void TestProgram::networkManagerConnectionGoesIntoTheLog()
{
    NetworkManagerMock mock;
    const QString failure = mock.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString device = mock.addDevice("wlan0");
    QVERIFY(!mock.addGsmProfile("Mobilfunk", "*99#").isEmpty());
    const QString hotel =
        mock.addProfile("Hotel-WLAN", "802-11-wireless", "7d3c1e5b-2f4a-4b6c-9d8e-0f1a2b3c4d5e");
    QVERIFY(!hotel.isEmpty());

    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QDir().mkpath(home);
    // One Cent a second in the hotel; the mobile line is free.
    writeProfile(home + "/Tallix.ini",
                 "[Intern]\nGetOnline=1\nDFUConnect=0\nAutoSave=0\n"
                 "[Connect 0]\nName=Mobilfunk\nNumber=*99#\nTimeIndex=0\nHourCost 0=0\n"
                 "[Connect 1]\nName=Hotel-WLAN\n"
                 "Number=NM:ndjchelb-ifka-kbmc-pdoe-gfhaibjckdle\nTimeIndex=0\nHourCost 0=60\n" +
                     quietConfiguration());
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", mock.address());
    tallix.setProcessEnvironment(env);
    tallix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tallix.start(program(), {"--home", home});
    QVERIFY(tallix.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/Tallix.lock"), 60000);
    QTest::qWait(1200);
    const QString active = mock.activate(hotel, device);
    QVERIFY(!active.isEmpty());
    QTest::qWait(3500);
    QVERIFY(mock.deactivate(active));
    QTest::qWait(1500);
    stop(tallix);

    int seconds = -1;
    double cost = -1;
    onlyRecord(home, seconds, cost);
    QVERIFY2(seconds >= 2 && seconds <= 5, qPrintable(QString::number(seconds)));
    QVERIFY2(std::abs(cost - 0.01 * (1 + seconds)) < 0.0105, qPrintable(QString::number(cost)));
    ProfileDocument log;
    QVERIFY(log.load(home + "/Tallix.LOG"));
    const QString day = log.sections().first();
    QCOMPARE(log.readString(day, "0_Verbindung"), QStringLiteral("Hotel-WLAN"));
    // Both profiles were known already: nothing was added.
    ProfileDocument saved;
    QVERIFY(saved.load(home + "/Tallix.ini"));
    QVERIFY(!saved.sections().contains("Connect 2"));
    QCOMPARE(mock.profiles().size(), 2);
}

// --dialup nm where NetworkManager does not answer: said once on standard
// error (and in a box), and nothing is charged.
void TestProgram::forcedNetworkManagerAbsent()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QDir().mkpath(home);
    writeProfile(home + "/Tallix.ini", quietConfiguration());
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    tallix.setProcessEnvironment(env);
    tallix.start(program(), {"--home", home, "--dialup", "nm"});
    QVERIFY(tallix.waitForStarted());
    const QString line = "NetworkManager antwortet nicht auf dem Systembus (D-Bus). Die Option "
                         "--dialup nm kann deshalb nicht verwendet werden.\nDas Programm wird "
                         "beendet.\n";
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(tallix.readAllStandardError())).contains(line), 60000);
    QTest::qWait(500);
    errors += QString::fromLocal8Bit(tallix.readAllStandardError());
    tallix.kill();
    tallix.waitForFinished(60000);
    QCOMPARE(errors.count(line), 1);
    QVERIFY(!QFile::exists(home + "/Tallix.LOG"));
}

// Under a real X server the windows carry exactly their captions, one fixed
// size (so no window manager offers to maximise or resize them) and only the
// title bar buttons they may have.
void TestProgram::windowsAsAWindowManagerSeesThem_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: no configuration file at all
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("minimise");
    const QByteArray rest = "[Intern]\nGetOnline=0\nAutoSave=0\n[Connect 0]\nName=Test\n";
    QTest::newRow("cost window") << "[General]\nAskUser=0\nShowOnStart=0\n" + rest
                                 << "Tallix - Kosten-Fenster" << true;
    QTest::newRow("account choice")
        << "[General]\nAskUser=1\n[User 0]\nName=Anna\n[User 1]\nName=Bernd\n" + rest
        << "Benutzerauswahl" << false;
    QTest::newRow("message box") << QByteArray() << "Tallix - Initialisierungsdatei nicht gefunden"
                                 << false;
}

void TestProgram::windowsAsAWindowManagerSeesThem()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, title);
    QFETCH(bool, minimise);
    for (const char* tool : {"Xvfb", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
    }
    QProcess xserver;
    xserver.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    QVERIFY(xserver.waitForStarted());
    QByteArray number;
    QTRY_VERIFY_WITH_TIMEOUT((number += xserver.readAllStandardOutput()).endsWith('\n'), 60000);
    const QString display = ":" + QString::fromLatin1(number.trimmed());
    const auto x = [&](const QString& tool, const QStringList& args) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("LC_ALL", "C.UTF-8"); // names are UTF-8
        run.setProcessEnvironment(env);
        run.start(tool, args);
        run.waitForFinished(60000);
        return QString::fromUtf8(run.readAllStandardOutput());
    };

    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    writeOnline(sim, false);
    QDir().mkpath(home);
    if (!config.isEmpty())
        writeProfile(home + "/Tallix.ini", config);
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    tallix.setProcessEnvironment(env);
    tallix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tallix.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(tallix.waitForStarted());

    // The window whose name begins with the caption, as the server has it.
    const QRegularExpression listed(
        QStringLiteral("^\\s*(0x[0-9a-f]+) \"(%1[^\"]*)\":").arg(QRegularExpression::escape(title)),
        QRegularExpression::MultilineOption);
    QRegularExpressionMatch found;
    QTRY_VERIFY_WITH_TIMEOUT((found = listed.match(x("xwininfo", {"-root", "-tree"}))).hasMatch(),
                             60000);
    // A window is listed as soon as it exists; its size hints may follow a
    // moment later, so ask until they are there.
    const QRegularExpression minimum("program specified minimum size: (\\d+) by (\\d+)");
    const QRegularExpression maximum("program specified maximum size: (\\d+) by (\\d+)");
    QString properties;
    const auto readProperties = [&] {
        properties = x("xprop", {"-id", found.captured(1), "_NET_WM_NAME", "WM_NORMAL_HINTS",
                                 "_MOTIF_WM_HINTS"});
        return minimum.match(properties).hasMatch() && maximum.match(properties).hasMatch();
    };
    QTRY_VERIFY_WITH_TIMEOUT(readProperties(), 60000);
    tallix.kill();
    tallix.waitForFinished(60000);
    xserver.terminate();
    xserver.waitForFinished(60000);

    QVERIFY2(properties.contains("_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n"),
             qPrintable(properties));
    const QRegularExpressionMatch least = minimum.match(properties);
    const QRegularExpressionMatch most = maximum.match(properties);
    QVERIFY2(least.hasMatch() && most.hasMatch(), qPrintable(properties));
    QCOMPARE(least.captured(1) + "x" + least.captured(2),
             most.captured(1) + "x" + most.captured(2));
    // Motif hints: flags, functions, decorations. Functions 8 and
    // decorations 32 are minimise, 16 and 64 maximise.
    const QRegularExpressionMatch motif =
        QRegularExpression("_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (0x[0-9a-f]+), (0x[0-9a-f]+), "
                           "(0x[0-9a-f]+)")
            .match(properties);
    QVERIFY2(motif.hasMatch(), qPrintable(properties));
    const uint functions = motif.captured(2).toUInt(nullptr, 16);
    const uint decorations = motif.captured(3).toUInt(nullptr, 16);
    QCOMPARE(bool(functions & 8), minimise);
    QCOMPARE(bool(decorations & 32), minimise);
    QVERIFY(!(functions & 16));
    QVERIFY(!(decorations & 64));
    QVERIFY(functions & 32); // close
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
