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
        secondResult = copy.askRunningCopyToComeForward(5000) ? 1 : 0;
    });
    QVERIFY(forward.wait(5000));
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
    QVERIFY(forward.wait(10000));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
