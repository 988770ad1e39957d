// The program killed (SIGKILL) in the middle of a connection: what it saved
// last is what is left, the data volume included. While online the
// configuration is saved every five minutes of ticks, so this test waits
// for one such save; it takes that long.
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

namespace {

QString program()
{
    return qEnvironmentVariable("TALLIX_BIN_DIR") + "/tallix";
}

// The status mode's simulation: online or not, and the interface's counters.
void writeSimulation(const QString& path, bool online, quint64 received, quint64 sent)
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Internet]\nOnline=%1\nRxBytes=%2\nTxBytes=%3\n")
                   .arg(online ? 1 : 0)
                   .arg(received)
                   .arg(sent)
                   .toUtf8());
    QVERIFY(file.commit());
}

// A volume counter of the saved configuration; -1 while there is none.
qint64 savedVolume(const QString& home, const char* key)
{
    ProfileDocument saved;
    if (!saved.load(home + "/Tallix.ini"))
        return -1;
    bool ok = false;
    const qint64 value =
        saved.readString(QStringLiteral("User 0"), QLatin1String(key)).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

// Saves every five minutes, never clears the counters by itself, asks
// nothing.
const QByteArray kConfiguration = "[General]\nAskUser=0\n[Kosten]\nDeleteDayCounter=1\n"
                                  "[Intern]\nGetOnline=0\nDFUConnect=0\nAutoSave=1\n"
                                  "[Connect 0]\nName=Test\nDetect=1\nTimeIndex=0\nHourCost 0=60\n";

} // namespace

class TestProgramKill : public QObject
{
    Q_OBJECT

private slots:
    void killedOnlineKeepsTheVolumeOfTheLastSave();
};

void TestProgramKill::killedOnlineKeepsTheVolumeOfTheLastSave()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString sim = dir.filePath("sim.ini");
    QDir().mkpath(home);
    writeProfile(home + "/Tallix.ini", kConfiguration);
    quint64 received = 7000, sent = 300;
    writeSimulation(sim, false, received, sent);

    QProcess tallix;
    tallix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tallix.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(tallix.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/Tallix.lock"), 60000);
    QTest::qWait(1500);

    // Online, the counters growing for a minute. What the interface had
    // counted before the program saw the connection is not the
    // connection's: the program counts from one of these readings.
    QList<quint64> readings{received + sent};
    writeSimulation(sim, true, received, sent);
    for (int step = 0; step < 30; ++step) {
        QTest::qWait(2000);
        received += 1000000;
        sent += 20000;
        writeSimulation(sim, true, received, sent);
        readings << received + sent;
    }
    const quint64 total = received + sent;

    // The periodic save, five minutes of ticks after the start; the
    // counters stand still meanwhile.
    QTRY_VERIFY2_WITH_TIMEOUT(savedVolume(home, "ActualVolume") > 0, "no volume saved while online",
                              25 * 60 * 1000);
    QCOMPARE(tallix.state(), QProcess::Running);
    const qint64 saved = savedVolume(home, "ActualVolume");
    // All that grew after the first reading the program took, none before.
    bool fromAReading = false;
    for (qsizetype i = 0; i + 1 < readings.size(); ++i)
        fromAReading = fromAReading || quint64(saved) == total - readings[i];
    QVERIFY2(fromAReading, qPrintable(QString::number(saved)));
    QVERIFY(quint64(saved) <= total - readings.first());
    QCOMPARE(savedVolume(home, "AllVolume"), saved);

    // More comes through, and the program is killed before its next save.
    writeSimulation(sim, true, received + 50000000, sent + 1000000);
    QTest::qWait(3000);
    tallix.kill();
    QVERIFY(tallix.waitForFinished(60000));
    QCOMPARE(tallix.exitStatus(), QProcess::CrashExit);

    // Left behind: the counters of the last save, whole.
    QCOMPARE(savedVolume(home, "ActualVolume"), saved);
    QCOMPARE(savedVolume(home, "AllVolume"), saved);
    // A record of the connection, where one was written, holds no more.
    ProfileDocument log;
    if (log.load(home + "/Tallix.LOG")) {
        for (const QString& day : log.sections()) {
            for (int n = 0; log.hasKey(day, QStringLiteral("%1_Event").arg(n)); ++n) {
                const qint64 bytes =
                    log.readString(day, QStringLiteral("%1_RxBytes").arg(n)).toLongLong() +
                    log.readString(day, QStringLiteral("%1_TxBytes").arg(n)).toLongLong();
                QVERIFY2(bytes <= saved, qPrintable(QString::number(bytes)));
            }
        }
    }

    // The next start counts on from there: offline, ended in order, it saves
    // the same volume again.
    writeSimulation(sim, false, received, sent);
    // The killed program's lock file stays behind, unlocked; removed, its
    // return shows that the next start is up.
    QVERIFY(QFile::remove(home + "/Tallix.lock"));
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start(program(), {"--home", home, "--simulate", sim});
    QVERIFY(again.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/Tallix.lock"), 60000);
    QTest::qWait(1500);
    again.terminate();
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitStatus(), QProcess::NormalExit);
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(savedVolume(home, "ActualVolume"), saved);
    QCOMPARE(savedVolume(home, "AllVolume"), saved);
}

QTEST_GUILESS_MAIN(TestProgramKill)
#include "tst_programkill.moc"
