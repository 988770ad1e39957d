// The program as a user runs it: a data folder, a simulated network that is
// switched on and off, a second start, and SIGTERM at the end.
#include "storage/ProfileDocument.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void runsUntilTerminated();
    void helpNeedsNoDisplay();
    void unknownOption();

private:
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
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/Tallix.lock"), 10000);
    QTest::qWait(1500);
    writeOnline(sim, true);
    QTest::qWait(2500);
    writeOnline(sim, false);
    QTest::qWait(1500);
    QCOMPARE(tallix.state(), QProcess::Running);

    QProcess second;
    second.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(tallix.state(), QProcess::Running);

    tallix.terminate(); // SIGTERM
    QVERIFY(tallix.waitForFinished(10000));
    QCOMPARE(tallix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tallix.exitCode(), 0);
    QVERIFY(!QFile::exists(home + "/Tallix.lock"));
    // The shutdown saved the configuration, the time counted while online too.
    ProfileDocument saved;
    QVERIFY(saved.load(home + "/Tallix.ini"));
    QVERIFY(saved.readFloat("User 0", "ActualTime", 0) > 1.0 / 86400);
    QVERIFY(QFile::exists(home + "/Tallix.BAK"));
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
    QVERIFY(tallix.waitForFinished(10000));
    QCOMPARE(tallix.exitCode(), 0);
    const QString out = QString::fromUtf8(tallix.readAllStandardOutput());
    QVERIFY(out.contains("--simulate DATEI"));
}

void TestProgram::unknownOption()
{
    QProcess tallix;
    tallix.start(program(), {"--frobnicate"});
    QVERIFY(tallix.waitForFinished(10000));
    QCOMPARE(tallix.exitCode(), 2);
    QVERIFY(QString::fromUtf8(tallix.readAllStandardError())
                .contains("Unbekannte Option: --frobnicate"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
