// What the NetworkManager back end reads from NetworkManager's replies, for
// values of the expected and of other types.
#include "dialup/NetworkManagerReplies.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

using namespace tallix;
namespace nm = tallix::networkmanager;

namespace {

// Takes the call it gets, with its arguments as they came through libdbus.
class Receiver : public QDBusVirtualObject
{
public:
    // The last call handled. It stays here so that the test can look at the arguments after its
    // blocking call has returned.
    QDBusMessage received;

    QString introspect(const QString&) const override { return {}; }
    // The message is stored before the reply goes out, so the arguments are in place when the
    // caller's blocking call returns. The reply carries nothing, but without it the call would end
    // in an error and not in the ReplyMessage the test compares with. Returning true marks the
    // call as handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        received = message;
        connection.send(message.createReply());
        return true;
    }
};

} // namespace

class TestNetworkManagerReplies : public QObject
{
    Q_OBJECT

private slots:
    void otherTypesReadAsNothing_data();
    void otherTypesReadAsNothing();
    void expectedTypesAreRead();
    void otherShapesOffTheBusReadAsNothing();
};

// Each row is a value a reader might be handed in place of the map or list it wants. The same
// value then goes through all the readers in turn.
void TestNetworkManagerReplies::otherTypesReadAsNothing_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no argument") << QVariant();
    QTest::newRow("text") << QVariant(QStringLiteral("/org/freedesktop/NetworkManager"));
    // This has the type isDeactivated reads, but not the value: 4u is deactivated in
    // expectedTypesAreRead, 7u is not.
    QTest::newRow("number") << QVariant::fromValue(7u);
    // D-Bus tells a list of texts (as) from a list of object paths (ao), so objectPaths must
    // refuse "/a" although it looks like a path.
    QTest::newRow("list of texts") << QVariant(QStringList{QStringLiteral("/a")});
    // The readers of paths and states look inside a QDBusVariant, as expectedTypesAreRead shows.
    // Here it is the text found inside that has to be turned down.
    QTest::newRow("variant") << QVariant::fromValue(QDBusVariant(QStringLiteral("x")));
    // What a QVariant of an argument holds that came from no message.
    QTest::newRow("argument of no message") << QVariant::fromValue(QDBusArgument());
}

// A reply of another shape than asked for (another NetworkManager version,
// something else owning its name) reads as empty; reading the settings of
// such a reply crashed.
void TestNetworkManagerReplies::otherTypesReadAsNothing()
{
    QFETCH(QVariant, value);
    QVERIFY(nm::settings(value).isEmpty());
    QVERIFY(nm::properties(value).isEmpty());
    QVERIFY(nm::objectPaths(value).isEmpty());
    QVERIFY(!nm::isDeactivated(value));
    // The empty map goes on into activeConnection, the way a wrong reply would travel. Missing
    // keys must leave a connection that is not ignored and has no profile path.
    const nm::ActiveConnection active = nm::activeConnection(nm::properties(value));
    QVERIFY(!active.ignored);
    QVERIFY(active.profilePath.isEmpty());
}

void TestNetworkManagerReplies::expectedTypesAreRead()
{
    nm::Settings settings;
    settings[QStringLiteral("connection")] = {{QStringLiteral("type"), QStringLiteral("gsm")},
                                              {QStringLiteral("id"), QStringLiteral("Mobil")}};
    settings[QStringLiteral("gsm")] = {{QStringLiteral("number"), QStringLiteral("*99#")}};
    const nm::Settings read = nm::settings(QVariant::fromValue(settings));
    QCOMPARE(read, settings);
    QCOMPARE(nm::storedNumber(read), QStringLiteral("*99#"));

    const QList<QDBusObjectPath> paths = {QDBusObjectPath(QStringLiteral("/a/1")),
                                          QDBusObjectPath(QStringLiteral("/a/2"))};
    // The list comes wrapped in a variant, the form in which D-Bus hands over a single property.
    // The reader has to unwrap it before it turns each path into text.
    QCOMPARE(nm::objectPaths(QVariant::fromValue(QDBusVariant(QVariant::fromValue(paths)))),
             (QList<QString>{QStringLiteral("/a/1"), QStringLiteral("/a/2")}));

    // State 4 is what makes the connection ignored below. RxBytes is a plain number while TxBytes
    // sits in a variant of its own, so statistics has to read both forms: 5 received, 7 sent.
    const QVariantMap properties = {
        {QStringLiteral("State"), 4u},
        {QStringLiteral("Id"), QStringLiteral("Mobil")},
        {QStringLiteral("Connection"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/p")))},
        {QStringLiteral("RxBytes"), QVariant::fromValue(qulonglong(5))},
        {QStringLiteral("TxBytes"), QVariant::fromValue(QDBusVariant(qulonglong(7)))}};
    const nm::ActiveConnection active = nm::activeConnection(nm::properties(QVariant(properties)));
    QVERIFY(active.ignored); // deactivated
    QCOMPARE(active.id, QStringLiteral("Mobil"));
    QCOMPARE(active.profilePath, QStringLiteral("/p"));
    const nm::Statistics counts = nm::statistics(properties);
    QCOMPARE(counts.received, std::optional<quint64>(5));
    QCOMPARE(counts.sent, std::optional<quint64>(7));
    QVERIFY(nm::isDeactivated(QVariant::fromValue(QDBusVariant(4u))));
}

// Values as they come off the bus stay QDBusArgument until read; reading
// one of another shape than asked for (a map of variants as the settings,
// say) crashed inside libdbus. A call of this process to itself on a
// private bus sends them through libdbus.
void TestNetworkManagerReplies::otherShapesOffTheBusReadAsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is missing (package dbus-daemon, scripts/deps.sh)");
    const QString socket = dir.filePath(QStringLiteral("bus"));
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // A minimal bus with one socket in the temporary folder, login by the credentials of the local
    // user, and a policy that lets the test call itself. No session bus has to run for this.
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                 "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path=" +
                 socket.toUtf8() +
                 "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    QProcess bus;
    // Runs in the child between fork and exec. When the test dies without running its destructors,
    // the kernel kills the daemon, which would otherwise outlive it.
    bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    bus.setStandardErrorFile(QProcess::nullDevice());
    // With --nofork the daemon stays the direct child of this process, so bus.kill() at the end
    // reaches it.
    bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                       QStringLiteral("--nofork"), QStringLiteral("--nosyslog")});
    QVERIFY(bus.waitForStarted());
    const QString name = QStringLiteral("replies");
    QDBusConnection connection(name);
    const QDeadlineTimer deadline(60000);
    // The daemon needs a moment to make its socket, and the file can be there before connecting
    // works. A failed attempt is dropped by name, because connectToBus would hand back the
    // existing connection of that name on the next round.
    for (;;) {
        if (QFile::exists(socket)) {
            connection = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket, name);
            if (connection.isConnected())
                break;
            QDBusConnection::disconnectFromBus(name);
        }
        QVERIFY2(!deadline.hasExpired(), "cannot connect to the private bus");
        QThread::msleep(20);
    }
    Receiver receiver;
    const QString path = QStringLiteral("/org/freedesktop/NetworkManager/Reply");
    QVERIFY(connection.registerVirtualObject(path, &receiver));

    // Both types must be known to QtDBus before they can be sent. The list of numbers is
    // registered only to serve as a wrong shape.
    qDBusRegisterMetaType<nm::Settings>();
    qDBusRegisterMetaType<QList<uint>>();
    nm::Settings settings;
    settings[QStringLiteral("connection")] = {{QStringLiteral("type"), QStringLiteral("gsm")}};
    settings[QStringLiteral("gsm")] = {{QStringLiteral("number"), QStringLiteral("*99#")}};
    const QVariantMap properties = {{QStringLiteral("State"), 2u},
                                    {QStringLiteral("Id"), QStringLiteral("Mobil")}};
    const QList<QDBusObjectPath> paths = {QDBusObjectPath(QStringLiteral("/a/1"))};
    QDBusMessage call = QDBusMessage::createMethodCall(
        connection.baseService(), path, QStringLiteral("org.freedesktop.NetworkManager.Reply"),
        QStringLiteral("Reply"));
    // The checks below go by index: 0 settings, 1 properties, 2 object paths, 3 texts, 4 numbers,
    // 5 properties inside a variant. A new argument belongs at the end, or the indices shift.
    call.setArguments({QVariant::fromValue(settings), properties, QVariant::fromValue(paths),
                       QStringList{QStringLiteral("/a/1")}, QVariant::fromValue(QList<uint>{4}),
                       QVariant::fromValue(QDBusVariant(properties))});
    QCOMPARE(connection.call(call, QDBus::Block, 60000).type(), QDBusMessage::ReplyMessage);
    const QVariantList received = receiver.received.arguments();
    QCOMPARE(received.size(), 6);
    // These three must arrive unread. If they came already converted, the checks below would say
    // nothing about reading values off the bus.
    for (const int i : {0, 1, 2})
        QCOMPARE(received[i].metaType(), QMetaType::fromType<QDBusArgument>());

    // The properties read as settings: this one crashed.
    QVERIFY(nm::settings(received[1]).isEmpty());
    QCOMPARE(nm::settings(received[0]), settings);
    QVERIFY(nm::properties(received[0]).isEmpty());
    QVERIFY(nm::objectPaths(received[0]).isEmpty());
    // This argument was already offered to the settings reader above. That it still yields the
    // whole map shows that a refused read does not use it up.
    QCOMPARE(nm::properties(received[1]), properties);
    QVERIFY(nm::objectPaths(received[1]).isEmpty());
    QCOMPARE(nm::objectPaths(received[2]), QList<QString>{QStringLiteral("/a/1")});
    QVERIFY(nm::settings(received[2]).isEmpty());
    QVERIFY(nm::properties(received[2]).isEmpty());
    for (const int i : {3, 4}) {
        QVERIFY(nm::settings(received[i]).isEmpty());
        QVERIFY(nm::properties(received[i]).isEmpty());
        QVERIFY(nm::objectPaths(received[i]).isEmpty());
    }
    // Inside the variant is a map of variants, not a map of maps, so unwrapping it must not lead
    // to settings either.
    QVERIFY(nm::settings(received[5]).isEmpty());

    // The connection is given up while the bus still runs. The daemon is then killed and waited
    // for, since QProcess warns when it is destroyed with its process still running.
    QDBusConnection::disconnectFromBus(name);
    bus.kill();
    bus.waitForFinished(60000);
}

QTEST_GUILESS_MAIN(TestNetworkManagerReplies)
#include "tst_networkmanagerreplies.moc"
