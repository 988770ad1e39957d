/*
 * Checks that desktop notices reach a D-Bus notification service and that they go to a second
 * notifier when they cannot. One private bus serves the whole run, while the mock service is
 * started by the tests that need it and stopped after each test. Its call log is the evidence of
 * what arrived. Replies come in through the event loop, so the tests wait on signals or poll the
 * log. The last test runs the real tray program on the same bus.
 */
#include "platform/DesktopNotifier.h"
#include "support/TestFiles.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <signal.h>

using namespace tallix;
using namespace tallix::test;

namespace {

// In milliseconds. It is an upper bound for waits that end as soon as their condition holds, so a
// large value costs time only on failure.
constexpr int kWait = 60000; // generous: a busy machine starts Python slowly

// Stands in for the fallback and keeps the notices it is given, so a test can tell whether, how
// often and with what content it was used.
struct RecordingNotifier : Notifier
{
    QList<Notice> notices;
    void notify(const Notice& notice) override { notices << notice; }
};

// The bus name that notification services own. Its presence on the bus tells startDaemon() and
// cleanup() whether the mock is up.
const QString kService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Notices on a private session bus, received by python-dbusmock's
// notification daemon; without one they go to the fallback.
class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void receivedByTheService_data();
    void receivedByTheService();
    void fallbackWithoutService();
    void fallbackWithoutBus();
    void fallbackWhenTheServiceHangs();
    void programWarnsAtStart();

private:
    void startDaemon();
    QString calls() const
    {
        // Gives an empty text while the log does not exist yet, so callers can poll this from the
        // moment the daemon starts.
        QFile log(m_dir.filePath(QStringLiteral("calls.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_address;
    // Optional because QDBusConnection has no default constructor and the address is known only
    // once the bus is running.
    std::optional<QDBusConnection> m_connection;
};

void TestDesktopNotifier::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With --nofork the bus stays the process that m_bus controls, so terminate() reaches it at
    // the end. The address goes to standard output, where it is read below.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(kWait), "dbus-daemon is not installed");
    // Output can arrive in pieces; reading before the line is complete would give a cut-off
    // address.
    while (!m_bus.canReadLine())
        QVERIFY(m_bus.waitForReadyRead(kWait));
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    m_connection = QDBusConnection::connectToBus(m_address, QStringLiteral("notices"));
    QVERIFY(m_connection->isConnected());
}

void TestDesktopNotifier::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("notices"));
    m_bus.terminate();
    m_bus.waitForFinished(kWait);
}

void TestDesktopNotifier::cleanup()
{
    // The hanging-service test leaves the daemon stopped, and a stopped process does not act on
    // SIGTERM until it is continued. The state check matters too: a process that is not running
    // has the id 0, and kill() with 0 signals the whole process group.
    if (m_daemon.state() != QProcess::NotRunning)
        ::kill(pid_t(m_daemon.processId()), SIGCONT);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(kWait);
    }
    // The next test may need a bus without the service, so the name must be released before it
    // begins.
    QTRY_VERIFY_WITH_TIMEOUT(!m_connection->interface()->isServiceRegistered(kService), kWait);
}

void TestDesktopNotifier::startDaemon()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the daemon at the private bus, so it does not claim the name on the session bus of
    // whoever runs the tests.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_daemon.setProcessEnvironment(env);
    // Each daemon starts with a fresh log; calls from an earlier test would otherwise satisfy the
    // checks of the next.
    QFile::remove(m_dir.filePath(QStringLiteral("calls.log")));
    m_daemon.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                    QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                    QStringLiteral("-l"), m_dir.filePath(QStringLiteral("calls.log"))});
    QVERIFY(m_daemon.waitForStarted(kWait));
    // A started process is not yet a service. Until the name is registered, a notice would take
    // the fallback path.
    QTRY_VERIFY_WITH_TIMEOUT(m_connection->interface()->isServiceRegistered(kService), kWait);
}

void TestDesktopNotifier::receivedByTheService_data()
{
    QTest::addColumn<int>("urgency");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    // The umlauts in the texts also check that non-ASCII characters survive the way over the bus.
    QTest::newRow("warning") << 1 << QStringLiteral("Tallix - Prognose für Nutzer 1")
                             << QStringLiteral("Bei gleichbleibender Nutzung wird das Limit von "
                                               "20,00 Euro am 24.12. erreicht.");
    QTest::newRow("passed limit") << 2 << QStringLiteral("Tallix - Geldbetrag überschritten")
                                  << QStringLiteral("Das Gesamtlimit von 20,00 Euro wurde um 1,00 "
                                                    "Euro überschritten.");
}

void TestDesktopNotifier::receivedByTheService()
{
    QFETCH(int, urgency);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    startDaemon();
    RecordingNotifier fallback;
    DesktopNotifier notifier(*m_connection, &fallback);
    notifier.setTimeout(kWait);
    // The spy is connected before the notice is sent, so the signal cannot be missed.
    QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
    notifier.notify(Notice{summary, body, NoticeUrgency(urgency)});
    QVERIFY(delivered.wait(kWait));
    QVERIFY(fallback.notices.isEmpty());

    // The daemon's record of the call: application, icon, texts, hints.
    QTRY_VERIFY_WITH_TIMEOUT(calls().contains(QLatin1String("Notify")), kWait);
    const QString line = calls();
    // The 0 says that no earlier notification is replaced, and the empty brackets are the list of
    // actions. The two-argument arg() fills both places in one pass, so a percent sign in the
    // summary cannot be taken for a placeholder.
    QVERIFY2(
        line.contains(
            QStringLiteral("Notify \"Tallix\" 0 \"tallix\" \"%1\" \"%2\" []").arg(summary, body)),
        qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("\"urgency\": %1").arg(urgency)), qPrintable(line));
}

// A bus without a notification service: the error comes back, the notice
// goes to the tray's balloon.
void TestDesktopNotifier::fallbackWithoutService()
{
    RecordingNotifier fallback;
    DesktopNotifier notifier(*m_connection, &fallback);
    notifier.setTimeout(kWait);
    QSignalSpy fellBack(&notifier, &DesktopNotifier::fellBack);
    notifier.notify(Notice{QStringLiteral("Tallix - 80 % des Limits erreicht"),
                           QStringLiteral("Nutzer 1 hat 80 % seines/ihres Limits von 20,00 Euro "
                                          "erreicht."),
                           NoticeUrgency::Normal});
    // Sent without waiting: nothing has fallen back before the loop runs.
    QVERIFY(fallback.notices.isEmpty());
    // Waiting runs the event loop, which is what lets the error reply arrive and the fallback be
    // called.
    QVERIFY(fellBack.wait(kWait));
    QCOMPARE(fallback.notices.size(), 1);
    QCOMPARE(fallback.notices[0].summary, QStringLiteral("Tallix - 80 % des Limits erreicht"));
    QCOMPARE(fallback.notices[0].urgency, NoticeUrgency::Normal);
}

void TestDesktopNotifier::fallbackWithoutBus()
{
    RecordingNotifier fallback;
    // A connection name that was never opened gives a disconnected QDBusConnection. There is no
    // reply to wait for, so the fallback must have the notice as soon as notify() returns.
    DesktopNotifier notifier(QDBusConnection(QStringLiteral("not connected")), &fallback);
    notifier.notify(Notice{QStringLiteral("S"), QStringLiteral("B"), NoticeUrgency::Critical});
    QCOMPARE(fallback.notices.size(), 1);
    QCOMPARE(fallback.notices[0].urgency, NoticeUrgency::Critical);
}

// A service that holds the name but does not answer: the call gives up after
// its timeout and the notice goes to the fallback.
void TestDesktopNotifier::fallbackWhenTheServiceHangs()
{
    startDaemon();
    // A stopped process keeps its bus connection open and so still owns the name. The call is
    // therefore sent and stays unanswered, unlike in the test without a service, where an error
    // comes back.
    QCOMPARE(::kill(pid_t(m_daemon.processId()), SIGSTOP), 0);
    RecordingNotifier fallback;
    DesktopNotifier notifier(*m_connection, &fallback);
    // Short, so that the call gives up quickly; the long kWait only bounds the wait for the
    // signal.
    notifier.setTimeout(200);
    QSignalSpy fellBack(&notifier, &DesktopNotifier::fellBack);
    QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
    notifier.notify(Notice{QStringLiteral("S"), QStringLiteral("B"), NoticeUrgency::Normal});
    QVERIFY(fallback.notices.isEmpty());
    QVERIFY(fellBack.wait(kWait));
    QCOMPARE(fallback.notices.size(), 1);
    QCOMPARE(delivered.size(), 0);
}

// The tray program on this bus: an account at 85 % of its limit is warned
// about at the end of the start-up.
void TestDesktopNotifier::programWarnsAtStart()
{
    startDaemon();
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString sim = m_dir.filePath(QStringLiteral("sim.ini"));
    QDir().mkpath(home);
    writeProfile(sim, "[Internet]\nOnline=0\n");
    // A cost of 17 against a limit of 20 is 85 %, past the 80 % mark but below the limit, so the
    // 80 % notice is the one expected.
    writeProfile(home + QStringLiteral("/Tallix.ini"),
                 quietConfiguration("[Limits]\nLimitIndex=0\n[Kosten]\nDeleteDayCounter=1\n"
                                    "[User 0]\nName=Anna\nActualCost=17\nLimit=20\n"));
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    tallix.setProcessEnvironment(env);
    tallix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tallix.start(qEnvironmentVariable("TALLIX_BIN_DIR") + QStringLiteral("/tallix"),
                 {QStringLiteral("--home"), home, QStringLiteral("--simulate"), sim});
    QVERIFY(tallix.waitForStarted(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(calls().contains(QLatin1String("Notify")), kWait);
    tallix.terminate();
    QVERIFY(tallix.waitForFinished(kWait));
    // The program must answer SIGTERM with an orderly exit.
    QCOMPARE(tallix.exitCode(), 0);
    const QString line = calls();
    QVERIFY2(line.contains(QStringLiteral("Notify \"Tallix\" 0 \"tallix\" \"Tallix - 80 % des "
                                          "Limits erreicht\" \"Anna hat 80 % seines/ihres Limits "
                                          "von 20,00 Euro erreicht.\"")),
             qPrintable(line));
    QVERIFY2(line.contains(QLatin1String("\"urgency\": 1")), qPrintable(line));
    // The log is read after the program has ended, so a second warning during shutdown would be
    // counted too.
    QCOMPARE(line.count(QLatin1String("Notify")), 1);
}

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
