// A process saving the configuration is killed with SIGKILL at random
// moments. After every kill the file and its backup must load and hold the
// configuration before the interrupted save or after it, and no half-written
// file may be left behind.
#include "ConfigurationKillTest.h"
#include "storage/ProfileDocument.h"
#include "support/FakeFrontEnd.h"
#include "support/KilledChild.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

class TestConfigurationKill : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSaving();
};

namespace {

int counterIn(const QString& path)
{
    ProfileDocument doc;
    if (!doc.load(path))
        return -1;
    return int(doc.readFloat(kKillCounterSection, kKillCounterKey, -1.0));
}

// Files in the directory that are neither the configuration, its backup nor
// what the rig put there.
QStringList strayFiles(const QString& dir)
{
    QStringList stray = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    stray.removeAll(QStringLiteral("Tallix.ini"));
    stray.removeAll(QStringLiteral("Tallix.BAK"));
    stray.removeAll(QStringLiteral("help.html"));
    return stray;
}

} // namespace

void TestConfigurationKill::killedWhileSaving()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineFiles files = engineFilesIn(dir.path());

    // The saves the child makes, made here first: states[k] is the file
    // after the save with counter k.
    // In memory where there is some: the disk's syncs would slow every trial.
    QTemporaryDir referenceDir(QDir(QStringLiteral("/dev/shm")).exists()
                                   ? QStringLiteral("/dev/shm/tallix-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/tallix-XXXXXX"));
    QVERIFY(referenceDir.isValid());
    const EngineFiles referenceFiles = engineFilesIn(referenceDir.path());
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine reference{clock, front, nullptr, referenceFiles};
    fillRealisticConfiguration(reference);
    setKillTestCounter(reference, 0);
    QVERIFY(reference.SaveFile());
    QVERIFY(QFile::copy(referenceFiles.configFile, files.configFile));
    QVERIFY(QFile::copy(referenceFiles.configFile, files.backupFile));
    QVERIFY(reference.OpenFile());
    std::vector<QByteArray> states;
    const auto state = [&](int k) -> const QByteArray& {
        while (int(states.size()) <= k) {
            setKillTestCounter(reference, int(states.size()));
            if (!reference.SaveFile())
                qFatal("reference save failed");
            states.push_back(readBytes(referenceFiles.configFile));
        }
        return states[size_t(k)];
    };
    // A save takes a few milliseconds here, many more on a loaded machine or
    // under the sanitizers: the kills are spread over the time one takes.
    qint64 saveMicroseconds = 0;
    {
        QTemporaryDir timingDir;
        QVERIFY(timingDir.isValid());
        ChargeEngine timing{clock, front, nullptr, engineFilesIn(timingDir.path())};
        fillRealisticConfiguration(timing);
        QVERIFY(timing.SaveFile());
        QElapsedTimer saveTime;
        saveTime.start();
        for (int k = 1; k <= 10; ++k) {
            setKillTestCounter(timing, k);
            QVERIFY(timing.SaveFile());
        }
        saveMicroseconds = qMax<qint64>(saveTime.nsecsElapsed() / 10000, 200);
    }
    QVERIFY2(state(0).size() > 2000, qPrintable(QString::number(state(0).size())));
    QCOMPARE(readBytes(files.configFile), state(0));

    QRandomGenerator random(5209);
    QElapsedTimer clockTime;
    clockTime.start();
    int saved = 0; // the counter in the file
    int kills = 0;
    int savesReported = 0;
    int killedBusy = 0; // the save in progress had gone in
    int straysSeen = 0;
    int backupsAhead = 0; // the interrupted save had copied the file
    while (kills < 200) {
        // Once it has loaded the file, kill it somewhere in its first two
        // saves.
        const KilledChild child =
            killChildAfter(QStringLiteral(CONFIGURATION_SAVE_CHILD),
                           {dir.path(), QString::number(saved + 1), QStringLiteral("1000000")}, 1,
                           static_cast<unsigned long>(random.bounded(3 * saveMicroseconds / 2)));
        QVERIFY2(child.error.isEmpty(), qPrintable(child.error));
        const QByteArray& out = child.output;
        ++kills;

        int completed = saved;
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty() || line == "loaded")
                continue;
            bool ok = false;
            const int number = line.toInt(&ok);
            QVERIFY2(ok && number == completed + 1, line.constData());
            completed = number;
            ++savesReported;
        }

        const QByteArray bytes = readBytes(files.configFile);
        QVERIFY2(counterIn(files.configFile) >= 0, "Tallix.ini does not load");
        if (bytes == state(completed + 1)) {
            saved = completed + 1;
            ++killedBusy;
        } else {
            QCOMPARE(counterIn(files.configFile), completed);
            QCOMPARE(bytes, state(completed));
            saved = completed;
        }
        // The backup holds the file as the save found it: the state before
        // the last save or, once the interrupted save has copied it, the last.
        QVERIFY2(QFile::exists(files.backupFile), "Tallix.BAK is gone");
        const int backupCounter = counterIn(files.backupFile);
        QVERIFY2(backupCounter >= 0, "Tallix.BAK does not load");
        QVERIFY2(backupCounter == saved - 1 || backupCounter == saved,
                 qPrintable(QString::number(backupCounter)));
        QCOMPARE(readBytes(files.backupFile), state(backupCounter));
        if (backupCounter == saved)
            ++backupsAhead;
        // A kill between naming a temporary file and renaming it may leave
        // one; nothing else may appear. They are not removed by guessing
        // from their names: a copy the user made could look the same.
        const QStringList stray = strayFiles(dir.path());
        for (const QString& name : stray)
            QVERIFY2(name.startsWith(QLatin1String("Tallix.ini.")) ||
                         name.startsWith(QLatin1String("Tallix.BAK.")),
                     qPrintable(name));
        if (!stray.isEmpty())
            ++straysSeen;
    }
    qInfo("%d kills, %d saves reported, counter at %d, %d killed after the busy save went in, "
          "%d after it had made the backup, %d left a temporary file, %lld us a save, %lld ms",
          kills, savesReported, saved, killedBusy, backupsAhead, straysSeen, saveMicroseconds,
          clockTime.elapsed());
    QVERIFY2(kills >= 200, qPrintable(QString::number(kills)));
}

QTEST_GUILESS_MAIN(TestConfigurationKill)
#include "tst_configurationkill.moc"
