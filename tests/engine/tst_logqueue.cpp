// The end of a connection hands its log record and the configuration save to
// a thread of their own: the window thread never waits for the disk, the
// configuration never holds counters whose record is not yet in the log, and
// nothing handed over is lost when the program ends.
#include "common/Formatting.h"
#include "engine/ChargeEngine.h"
#include "log/LogFileLock.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace tallix;
using namespace tallix::test;

namespace {

// Keeps the log's lock on another thread, as a long append or a reader of the
// evaluation would, until released or until `longest` has passed.
class LogHeld
{
public:
    explicit LogHeld(std::chrono::milliseconds longest)
    {
        std::promise<void> taken;
        auto done = taken.get_future();
        m_thread = std::thread([this, longest, &taken] {
            const std::lock_guard lock(logFileMutex());
            taken.set_value();
            std::unique_lock wait(m_mutex);
            m_timedOut = !m_release.wait_for(wait, longest, [this] { return m_released; });
        });
        done.wait();
    }
    ~LogHeld()
    {
        release();
        m_thread.join();
    }
    // Let go only because the time ran out, not by release().
    bool timedOut()
    {
        const std::lock_guard lock(m_mutex);
        return m_timedOut;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    bool m_timedOut = false;
    std::thread m_thread;
};

struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    QTemporaryDir dir;
    std::unique_ptr<ChargeEngine> engine =
        std::make_unique<ChargeEngine>(clock, front, &probe, engineFilesIn(dir.path()));

    Rig()
    {
        clock.set(QDateTime(QDate(2024, 3, 6), QTime(12, 0)));
        engine->ResetToDefaults();
        engine->settings.AutoSave = false;
        engine->settings.GetOnline = 0;
        engine->settings.DFUConnect = 0;
        engine->settings.LogPath = engine->files().defaultLogFile;
        auto& table = engine->connections.entries[0].weekday;
        table.Hour = {24, 24, 24, 24, 24};
        table.HourCost = {6.0, 0, 0, 0, 0};
        table.TimeIndex = 0;
        engine->connections.count = 1;
        engine->users[1].Name = QStringLiteral("Nutzer 2");
    }

    QString logPath() const { return engine->files().defaultLogFile; }
    QString configPath() const { return engine->files().configFile; }

    // Online for a minute; the log gets its record when `ending` says so.
    void connectFor60Seconds()
    {
        engine->TimerTimer();
        probe.online = true;
        engine->TimerTimer();
        clock.advanceSeconds(60);
        engine->TimerTimer();
    }
    // Ends the connection, or changes the user while it runs: either writes
    // a record.
    void end(bool userChange)
    {
        if (userChange) {
            engine->ChangeActiveUser(1);
        } else {
            probe.online = false;
            engine->TimerTimer();
        }
    }
};

} // namespace

class TestLogQueue : public QObject
{
    Q_OBJECT

private slots:
    void recordIsWrittenAside_data();
    void recordIsWrittenAside();
    void configurationFollowsTheRecord();
    void queuedWorkReachesTheDiskAtTheEnd_data();
    void queuedWorkReachesTheDiskAtTheEnd();
};

void TestLogQueue::recordIsWrittenAside_data()
{
    QTest::addColumn<bool>("userChange");
    QTest::addColumn<QByteArray>("event");
    QTest::newRow("connection end") << false << QByteArray("1_Event=Event_Offline");
    QTest::newRow("user change") << true << QByteArray("1_Event=Event_UserChanged");
}

// While the log is busy (held by someone else until released) the window
// thread hands the record over and goes on: neither the log nor the
// configuration is touched until the log is free again.
void TestLogQueue::recordIsWrittenAside()
{
    QFETCH(bool, userChange);
    QFETCH(QByteArray, event);
    Rig rig;
    // An earlier connection: the log and the configuration exist.
    rig.connectFor60Seconds();
    rig.end(false);
    rig.engine->flushLog();
    const QByteArray logBefore = readBytes(rig.logPath());
    const QByteArray configBefore = readBytes(rig.configPath());
    QVERIFY(logBefore.contains("0_Event=Event_Offline\r\n"));
    QVERIFY(!configBefore.isEmpty());

    rig.connectFor60Seconds();
    {
        // Held far longer than any wait of the window thread could last.
        LogHeld held(std::chrono::minutes(2));
        rig.end(userChange);
        // Back while the log is still held: it never waited for it.
        QVERIFY(!held.timedOut());
        // Nothing on disk yet: not the record, and not the counters that
        // include it.
        QCOMPARE(readBytes(rig.logPath()), logBefore);
        QCOMPARE(readBytes(rig.configPath()), configBefore);
    }
    rig.engine->flushLog();
    QVERIFY(rig.front.messages.isEmpty());
    const QByteArray log = readBytes(rig.logPath());
    QVERIFY(log.startsWith(logBefore.chopped(2)));
    QVERIFY(log.contains(event + "\r\n"));
    // The counters that include the record follow it.
    QVERIFY(readBytes(rig.configPath()) != configBefore);
}

// The configuration save after a connection lands on disk only once the
// connection's record is there: whenever the counters are on disk, so is
// the record they include.
void TestLogQueue::configurationFollowsTheRecord()
{
    Rig rig;
    rig.connectFor60Seconds();
    {
        LogHeld held(std::chrono::minutes(2));
        rig.end(false);
        QTest::qWait(100);
        QVERIFY(!QFile::exists(rig.configPath()));
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.configPath()), 60000);
        QVERIFY(readBytes(rig.logPath()).contains("0_Event=Event_Offline\r\n"));
    }
    QVERIFY(
        readBytes(rig.configPath())
            .contains("\r\nLastCost=" + formatGeneral(rig.engine->st.LastCost).toUtf8() + "\r\n"));
}

void TestLogQueue::queuedWorkReachesTheDiskAtTheEnd_data()
{
    QTest::addColumn<bool>("shutdown"); // else the engine is only destroyed
    QTest::newRow("program end") << true;
    QTest::newRow("engine destroyed") << false;
}

// A record still queued when the program ends (the log was busy) is written
// before the end returns, and so is the save after it.
void TestLogQueue::queuedWorkReachesTheDiskAtTheEnd()
{
    QFETCH(bool, shutdown);
    Rig rig;
    rig.connectFor60Seconds();
    const QString log = rig.logPath();
    const QString config = rig.configPath();
    {
        // Freed by itself, while the end below waits for it.
        LogHeld held(std::chrono::milliseconds(300));
        rig.end(false);
        const QByteArray lastCost = formatGeneral(rig.engine->st.LastCost).toUtf8();
        QVERIFY(!readBytes(log).contains("0_Event"));
        if (shutdown)
            rig.engine->RunShutdown();
        else
            rig.engine.reset();
        QVERIFY(readBytes(log).contains("0_Event=Event_Offline\r\n"));
        QVERIFY(readBytes(config).contains("\r\nLastCost=" + lastCost + "\r\n"));
    }
}

QTEST_GUILESS_MAIN(TestLogQueue)
#include "tst_logqueue.moc"
