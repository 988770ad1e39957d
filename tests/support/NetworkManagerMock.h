/*
 * Runs a private message bus and a NetworkManager mock as child processes and gives tests short
 * methods to set up and change what the mock offers. start() has to succeed first, since it
 * creates the address and the connection that the other methods use. Requests to the mock pass
 * through call(), and small helpers turn the replies into paths, texts or true and false. The mock
 * can be stopped and started again while the bus and the test's connection stay up.
 */
#pragma once

// A private D-Bus daemon that stands for the system bus, with python3-dbusmock's
// NetworkManager template on it. Needs the packages dbus-daemon and
// python3-dbusmock (scripts/deps.sh); without them start() says what is
// missing and the test fails.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <sys/prctl.h>

namespace tallix::test {

class NetworkManagerMock
{
public:
    using Settings = QMap<QString, QVariantMap>;

    // The bus name that calls are addressed to. kManager below has the same text but is used as an
    // interface name.
    static inline const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
    static inline const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
    static inline const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
    static inline const QString kSettingsPath =
        QStringLiteral("/org/freedesktop/NetworkManager/Settings");
    static inline const QString kProfile =
        QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
    // The interface that dbusmock adds to its objects for changing them at run time;
    // NetworkManager itself does not have it.
    static inline const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

    // Tells Qt how to send the nested map over D-Bus. Without the registration addProfile() could
    // not pass its settings as an argument.
    NetworkManagerMock() { qDBusRegisterMetaType<Settings>(); }
    ~NetworkManagerMock()
    {
        // Qt keeps a named connection until it is told to drop it, so this has to be done by name
        // and not just by destroying m_bus.
        QDBusConnection::disconnectFromBus(m_name);
        // The mock goes first and the bus it is connected to second. Waiting after kill() makes
        // sure that the process is gone before its QProcess object is destroyed.
        for (QProcess* process : {&m_mock, &m_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(60000);
            }
        }
    }

    // Starts the bus and the mock; the empty text on success, else what failed.
    QString start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("dbus-daemon is missing (package dbus-daemon, scripts/deps.sh)");
        const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
        // The socket lies in this object's own temporary folder, so several objects can each have
        // a bus without getting in each other's way.
        m_address = QStringLiteral("unix:path=") + socket;
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus configuration");
        // The rules let any user own names and send and receive the four message types, so the
        // mock can claim NetworkManager's name and the test can call it without system-wide policy
        // files.
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>system</type><listen>" +
                     m_address.toUtf8() +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow user=\"*\"/><allow own=\"*\"/>"
                     "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/>"
                     "<allow send_type=\"method_return\"/><allow send_type=\"error\"/>"
                     "<allow receive_type=\"method_call\"/><allow receive_type=\"signal\"/>"
                     "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/>"
                     "</policy></busconfig>\n");
        // Closing writes out the buffered text; the daemon started below reads the file by name
        // and needs it complete.
        config.close();
        // A test that dies leaves no bus behind.
        for (QProcess* process : {&m_daemon, &m_mock})
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // It complains about the file limit it may not raise; nothing else.
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // With --nofork the daemon stays the direct child of this process, so kill() and state()
        // of m_daemon concern the daemon itself.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                                QStringLiteral("--nofork"), QStringLiteral("--nosyslog")});
        if (!m_daemon.waitForStarted())
            return QStringLiteral("dbus-daemon does not start");
        // One limit of ten seconds for both waits: the time spent until the socket appears is no
        // longer available for connecting.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(socket) && !deadline.hasExpired())
            QThread::msleep(20);

        // The socket may be there a moment before the daemon listens on it.
        static int serial = 0;
        for (;;) {
            // connectToBus() returns the existing connection when a name is already in use, so
            // every attempt takes a new one: nm-mock-1, nm-mock-2 and so on. The counter is
            // static, which keeps the names of several objects apart too.
            m_name = QStringLiteral("nm-mock-%1").arg(++serial);
            m_bus = QDBusConnection::connectToBus(m_address, m_name);
            if (m_bus.isConnected())
                break;
            QDBusConnection::disconnectFromBus(m_name);
            // Checked after an attempt, so at least one is made even if waiting for the socket
            // used up the time.
            if (deadline.hasExpired())
                return QStringLiteral("cannot connect to the private bus: ") +
                       m_bus.lastError().message();
            QThread::msleep(20);
        }
        return startMock();
    }

    // A NetworkManager that starts afresh on the same bus, with nothing set up.
    QString restartMock()
    {
        // Waits for the old name to leave the bus. Otherwise startMock() could find the previous
        // owner still registered and report success before the new mock is ready.
        stopMock();
        return startMock();
    }

    // For pointing the code under test at this bus; empty until start() has chosen the socket.
    QString address() const { return m_address; }
    QDBusConnection bus() const { return m_bus; }
    // Makes NetworkManager's name vanish from the bus.
    void stopMock()
    {
        m_mock.kill();
        m_mock.waitForFinished(60000);
        QDeadlineTimer deadline(5000);
        // The process may be gone a moment before the daemon notices the closed connection and
        // releases the name, so the end of the process alone is not enough.
        while (ownerPresent() && !deadline.hasExpired())
            QThread::msleep(20);
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        // Blocks for up to ten seconds. A refusal or a timeout comes back as an error message and
        // not as an exception, so callers have to look at the type of the reply.
        return m_bus.call(message, QDBus::Block, 10000);
    }

    // A profile; returns its object path, empty on failure.
    QString addProfile(const QString& id, const QString& type, const QString& uuid = {},
                       Settings extra = {})
    {
        // The id, type and uuid given as arguments replace those in extra, while its other keys
        // and groups are kept. extra is a copy, so the caller's map does not change.
        extra[QStringLiteral("connection")][QStringLiteral("id")] = id;
        extra[QStringLiteral("connection")][QStringLiteral("type")] = type;
        // NetworkManager writes a uuid without braces, while QUuid would add them by default.
        extra[QStringLiteral("connection")][QStringLiteral("uuid")] =
            uuid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uuid;
        const QDBusMessage reply =
            call(kSettingsPath, QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                 QStringLiteral("AddConnection"), {QVariant::fromValue(extra)});
        return pathIn(reply);
    }
    QString addGsmProfile(const QString& id, const QString& number)
    {
        Settings gsm;
        // The index operators create the missing group and key. After addProfile() the profile has
        // two groups: gsm with the number and connection with id, type and uuid.
        gsm[QStringLiteral("gsm")][QStringLiteral("number")] = number;
        return addProfile(id, QStringLiteral("gsm"), {}, gsm);
    }
    // A device to activate profiles on (deactivation in the mock needs one).
    QString addDevice(const QString& name)
    {
        // The method answers with the path as a plain string and not as an object path, hence
        // textIn() and not pathIn().
        return textIn(
            call(kManagerPath, kMock, QStringLiteral("AddEthernetDevice"), {name, name, 30}));
    }
    // Activates a profile; returns the active connection's path.
    QString activate(const QString& profile, const QString& device)
    {
        // The paths are wrapped so that they are sent as D-Bus object paths; plain strings would
        // not match the method's signature. The last one names no specific object, and since a
        // D-Bus path cannot be empty, "/" stands for none.
        return pathIn(call(kManagerPath, kManager, QStringLiteral("ActivateConnection"),
                           {QVariant::fromValue(QDBusObjectPath(profile)),
                            QVariant::fromValue(QDBusObjectPath(device)),
                            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))}));
    }
    bool deactivate(const QString& active)
    {
        // True when a normal reply arrives; an error and a timeout both give false. The other
        // methods here that return bool follow the same rule.
        return call(kManagerPath, kManager, QStringLiteral("DeactivateConnection"),
                    {QVariant::fromValue(QDBusObjectPath(active))})
                   .type() == QDBusMessage::ReplyMessage;
    }
    bool deleteProfile(const QString& profile)
    {
        // Delete is a method of the profile's own object, so the call goes to that path and not to
        // the settings object.
        return call(profile, kProfile, QStringLiteral("Delete")).type() ==
               QDBusMessage::ReplyMessage;
    }
    QStringList activeConnections()
    {
        const QDBusMessage reply =
            call(kManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {kManager, QStringLiteral("ActiveConnections")});
        // Get returns its value inside a D-Bus variant, which has to be opened before the list can
        // be read. A failed call ends as an empty list and looks the same as having no active
        // connections.
        return pathsIn(reply.arguments().value(0).value<QDBusVariant>().variant());
    }
    QStringList profiles()
    {
        // Here the list is the first argument itself, with no variant around it as in
        // activeConnections().
        return pathsIn(call(kSettingsPath,
                            QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                            QStringLiteral("ListConnections"))
                           .arguments()
                           .value(0));
    }
    // Gives an object a property it lacks (the template leaves some out).
    bool addProperty(const QString& path, const QString& interface, const QString& name,
                     const QVariant& value)
    {
        // The value is wrapped because the mock expects a variant at this place, whatever type the
        // property has.
        return call(path, kMock, QStringLiteral("AddProperty"),
                    {interface, name, QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }
    // Makes a method answer with the D-Bus error `errorName`.
    bool refuse(const QString& path, const QString& interface, const QString& method,
                const QString& inSignature, const QString& errorName)
    {
        // The text is Python code that the mock runs as the body of the method. errorName is
        // placed between single quotes, so it must not contain one itself.
        return replaceMethod(path, interface, method, inSignature,
                             QStringLiteral("raise dbus.exceptions.DBusException('refused', "
                                            "name='%1')")
                                 .arg(errorName));
    }
    // Makes a method answer only after `seconds`.
    bool hang(const QString& path, const QString& interface, const QString& method,
              const QString& inSignature, double seconds)
    {
        // The sleep is the whole body of the method: 2.5 seconds become time.sleep(2.5), after
        // which the reply carries no values and the method's usual work has not been done.
        return replaceMethod(path, interface, method, inSignature,
                             QStringLiteral("time.sleep(%1)").arg(seconds));
    }

private:
    QString startMock()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes the mock take the private bus for the system bus. It is set for the child alone;
        // the environment of the test process stays as it is.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        // It logs every call with its arguments: unread, a full pipe would
        // hold it up after a few dozen profiles.
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                      QStringLiteral("--template"), QStringLiteral("networkmanager")});
        if (!m_mock.waitForStarted())
            return QStringLiteral("/usr/bin/python3 does not start");
        QDeadlineTimer deadline(10000);
        // Ends in one of three ways: the mock has died, its name is on the bus, or ten seconds
        // have passed. A started process is not enough, because Python first has to load the
        // template and claim the name.
        while (!deadline.hasExpired()) {
            // This is where a missing dbusmock module shows: Python itself starts, then exits with
            // an error. Standard error is not redirected, so its text can be added to the message.
            if (m_mock.state() == QProcess::NotRunning) {
                return QStringLiteral("the NetworkManager mock ended (is python3-dbusmock "
                                      "installed? scripts/deps.sh): ") +
                       QString::fromLocal8Bit(m_mock.readAllStandardError());
            }
            if (ownerPresent())
                return {};
            // Serves as the pause between two looks at the bus as well. No event loop runs here,
            // so without this call state() would not change when the process ends.
            m_mock.waitForFinished(50); // notes an early end
        }
        return QStringLiteral("the NetworkManager mock does not come up: ") +
               QString::fromLocal8Bit(m_mock.readAllStandardError());
    }
    bool ownerPresent()
    {
        // The question goes to the bus daemon itself, so it gets an answer even when no mock is
        // running.
        QDBusMessage has = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        has << kService;
        const QDBusMessage reply = m_bus.call(has);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }
    bool replaceMethod(const QString& path, const QString& interface, const QString& method,
                       const QString& inSignature, const QString& code)
    {
        // The empty text is the signature of the result: the new method returns nothing.
        // inSignature has to describe the arguments that callers will send.
        return call(path, kMock, QStringLiteral("AddMethod"),
                    {interface, method, inSignature, QString(), code})
                   .type() == QDBusMessage::ReplyMessage;
    }
    static QString pathIn(const QDBusMessage& reply)
    {
        // An error reply carries a text as its argument and no path, so it is turned into an empty
        // result here.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    static QString textIn(const QDBusMessage& reply)
    {
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                          : QString();
    }
    static QStringList pathsIn(const QVariant& value)
    {
        QList<QDBusObjectPath> paths;
        // Depending on how Qt unpacked the message, the list is still packed in a QDBusArgument or
        // already converted, and both forms are accepted. A value of another kind gives an empty
        // list.
        if (value.metaType() == QMetaType::fromType<QDBusArgument>())
            paths = qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
        else
            paths = value.value<QList<QDBusObjectPath>>();
        QStringList result;
        for (const QDBusObjectPath& path : paths)
            result << path.path();
        return result;
    }

    // Declared before the processes and so destroyed after them: the folder with the socket and
    // the configuration is removed last.
    QTemporaryDir m_dir;
    QString m_address;
    // The name of the latest connection attempt, kept because the destructor needs it to close the
    // connection.
    QString m_name;
    QDBusConnection m_bus{QString()};
    QProcess m_daemon;
    QProcess m_mock;
};

} // namespace tallix::test
