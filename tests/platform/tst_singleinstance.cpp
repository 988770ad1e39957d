#include "platform/SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace tallix;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyAsksTheFirst();
    void unreachableFirstCopy();
    void lockOfADeadProcessIsTakenOver();
    void lockNoCopyHoldsIsTakenOver_data();
    void lockNoCopyHoldsIsTakenOver();
    void lockThatCannotBeOpenedIsLeftAlone_data();
    void lockThatCannotBeOpenedIsLeftAlone();
    void answeringCopyCountsWhateverTheLockFile();
    void realSecondProgramEnds();
};

void TestSingleInstance::secondCopyAsksTheFirst()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("Tallix.lock"), dir.path());
    QVERIFY(first.tryLock());
    QVERIFY(first.listen());
    QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);

    std::atomic<int> secondResult{-1};
    std::thread second([&] {
        SingleInstance copy(dir.filePath("Tallix.lock"), dir.path());
        if (copy.tryLock()) {
            secondResult = 2; // wrongly took the lock
            return;
        }
        secondResult = copy.askRunningCopyToComeForward(60000) ? 1 : 0;
    });
    QVERIFY(forward.wait(60000));
    second.join();
    QCOMPARE(secondResult.load(), 1);
    QCOMPARE(forward.count(), 1);
}

// A first copy that holds the lock but does not answer yet (still starting).
void TestSingleInstance::unreachableFirstCopy()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("Tallix.lock"), dir.path());
    QVERIFY(first.tryLock());
    SingleInstance second(dir.filePath("Tallix.lock"), dir.path());
    QVERIFY(!second.tryLock());
    QVERIFY(!second.askRunningCopyToComeForward(300));
}

void TestSingleInstance::lockOfADeadProcessIsTakenOver()
{
    QTemporaryDir dir;
    QFile lock(dir.filePath("Tallix.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write("2147483646\ntallix\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    SingleInstance copy(lock.fileName(), dir.path());
    QVERIFY(copy.tryLock());
    QVERIFY(copy.listen());
}

// Whatever a lock file holds, when no live copy holds the lock it is stale:
// the next start takes it over, and from then on it works as a lock.
void TestSingleInstance::lockNoCopyHoldsIsTakenOver_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"empty", "cut off", "not a process", "read-only"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestSingleInstance::lockNoCopyHoldsIsTakenOver()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.lock");
    QFile lock(path);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    if (kind == "cut off")
        lock.write("21");
    else if (kind == "not a process")
        lock.write("\xff\xfe garbage\n\n\n");
    lock.close();
    if (kind == "read-only")
        QVERIFY(lock.setPermissions(QFileDevice::ReadOwner));

    {
        SingleInstance copy(path, dir.path());
        QVERIFY(copy.tryLock());
        QVERIFY(copy.listen());
        SingleInstance second(path, dir.path());
        QVERIFY(!second.tryLock());
        QVERIFY(second.problem().isEmpty());
    }
    // The copy that ended left nothing that blocks the next one.
    SingleInstance next(path, dir.path());
    QVERIFY(next.tryLock());
}

// A lock file that cannot be opened may be held by a copy this user cannot
// see (another user's): it is never removed, and the start is refused with
// a message that names it, instead of a second copy that counts every
// connection twice.
void TestSingleInstance::lockThatCannotBeOpenedIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"folder", "link to a file", "dangling link"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestSingleInstance::lockThatCannotBeOpenedIsLeftAlone()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.lock");
    const QString elsewhere = dir.filePath("elsewhere.txt");
    QFile other(elsewhere);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not to be touched\n");
    other.close();
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "link to a file")
        QVERIFY(QFile::link(elsewhere, path));
    else
        QVERIFY(QFile::link(dir.filePath("gone"), path));
    const QFileInfo before(path);

    SingleInstance copy(path, dir.path());
    QVERIFY(!copy.tryLock());
    QVERIFY2(copy.problem().contains(path), qPrintable(copy.problem()));
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    QFile target(elsewhere);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("not to be touched\n"));
    QVERIFY(!QFileInfo(dir.filePath("gone")).exists());
}

// A copy that answers runs, even when its lock file was replaced under it.
void TestSingleInstance::answeringCopyCountsWhateverTheLockFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.lock");
    SingleInstance first(path, dir.path());
    QVERIFY(first.tryLock());
    QVERIFY(first.listen());
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(dir.filePath("gone"), path));

    std::atomic<int> secondResult{-1};
    std::thread second([&] {
        SingleInstance copy(path, dir.path());
        secondResult = copy.tryLock() ? 1 : 0;
    });
    // The first copy answers from its event loop.
    QTRY_VERIFY_WITH_TIMEOUT(secondResult.load() != -1, 60000);
    second.join();
    QCOMPARE(secondResult.load(), 0);
}

// The program itself, started while a copy runs for the same data folder,
// brings that copy forward and ends without a window of its own.
void TestSingleInstance::realSecondProgramEnds()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("Tallix.lock"), dir.path());
    QVERIFY(first.tryLock());
    QVERIFY(first.listen());
    QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);

    QProcess program;
    program.start(qEnvironmentVariable("TALLIX_BIN_DIR") + "/tallix", {"--home", dir.path()});
    QVERIFY(program.waitForStarted());
    QVERIFY(forward.wait(60000));
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
