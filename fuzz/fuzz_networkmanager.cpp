// NetworkManager's replies as the back end reads them: the object paths of
// the profiles, the active connections and the devices, a profile's
// settings and its number, an active connection's properties and state,
// the device statistics. The input builds the arguments of a reply, values
// of any D-Bus type and size (numbers of every width, texts, paths,
// signatures, variants in variants, arrays, maps), nested as deep as the
// bus allows, with the names NetworkManager uses among the keys. The
// arguments travel through libdbus as over the bus (a call of this process
// to itself on a private bus), so they arrive as they would from
// NetworkManager, and every reader gets each of them. None may crash, and
// what they give must hold together.
#include "FuzzSupport.h"
#include "dialup/NetworkManagerReplies.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/prctl.h>

using namespace tallix;
using namespace tallix::fuzz;
namespace nm = tallix::networkmanager;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager/Reply");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager.Reply");

// Receives the call with the reply's arguments, as they came through libdbus.
class Receiver : public QDBusVirtualObject
{
public:
    QDBusMessage received;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        received = message;
        connection.send(message.createReply());
        return true;
    }
};

struct Bus
{
    QTemporaryDir dir;
    QProcess daemon;
    QDBusConnection connection{QString()};
    Receiver receiver;
};

Bus* bus = nullptr;

void startBus()
{
    bus = new Bus;
    const QString socket = bus->dir.filePath(QStringLiteral("bus"));
    QFile config(bus->dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the bus configuration\n");
        std::abort();
    }
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                 "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path=" +
                 socket.toUtf8() +
                 "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    // A run that ends on a finding leaves no bus behind.
    bus->daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    bus->daemon.setStandardErrorFile(QProcess::nullDevice());
    bus->daemon.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                      {QStringLiteral("--config-file=") + config.fileName(),
                       QStringLiteral("--nofork"), QStringLiteral("--nosyslog")});
    if (!bus->daemon.waitForStarted()) {
        std::fprintf(stderr, "dbus-daemon does not start (package dbus-daemon)\n");
        std::abort();
    }
    const QDeadlineTimer deadline(20000);
    for (;;) {
        if (QFile::exists(socket)) {
            bus->connection =
                QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket, "fuzz");
            if (bus->connection.isConnected())
                break;
            QDBusConnection::disconnectFromBus(QStringLiteral("fuzz"));
        }
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "cannot connect to the private bus\n");
            std::abort();
        }
        QThread::msleep(20);
    }
    bus->connection.registerVirtualObject(kPath, &bus->receiver);
}

// Kinds of values the input picks from; the containers hold values of one
// kind each, as the bus wants it.
enum Kind
{
    Byte,
    Bool,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Double,
    Text,
    Path,
    Signature,
    Variant,
    Texts,       // as
    Bytes,       // ay
    Paths,       // ao
    UInts,       // au
    Counters,    // at
    Variants,    // av
    Properties,  // a{sv}
    SettingsMap, // a{sa{sv}}
    KindCount,
};

// Names NetworkManager's replies hold, and a few others.
const char* const kNames[] = {
    "State",          "StateFlags", "Type",    "Id",
    "Uuid",           "Connection", "RxBytes", "TxBytes",
    "RefreshRateMs",  "connection", "gsm",     "cdma",
    "number",         "type",       "id",      "uuid",
    "loopback",       "bluetooth",  "ppp",     "pppoe",
    "802-3-ethernet", "*99#",       "",        "Devices",
};

QString textFrom(FuzzedDataProvider& input)
{
    if (input.ConsumeBool())
        return QString::fromLatin1(
            kNames[input.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)]);
    // Valid UTF-8 without NUL, as the bus carries it.
    QString text = QString::fromUtf8(input.ConsumeRandomLengthString(64));
    text.remove(QChar(0));
    return text;
}

QDBusObjectPath pathFrom(FuzzedDataProvider& input)
{
    static const QString paths[] = {
        QStringLiteral("/"), QStringLiteral("/org/freedesktop/NetworkManager/Devices/1"),
        QStringLiteral("/org/freedesktop/NetworkManager/Settings/7"), QStringLiteral("/a/b_c/D9")};
    return QDBusObjectPath(paths[input.ConsumeIntegralInRange(0, 3)]);
}

QVariant valueOf(FuzzedDataProvider& input, Kind kind, int depth);

QVariant anyValue(FuzzedDataProvider& input, int depth)
{
    const int last = depth >= 6 ? int(Signature) : int(KindCount) - 1;
    return valueOf(input, Kind(input.ConsumeIntegralInRange(0, last)), depth + 1);
}

int countFrom(FuzzedDataProvider& input)
{
    // Mostly a few; now and then many.
    return input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 4)
                               : input.ConsumeIntegralInRange(0, 300);
}

QVariantMap propertiesFrom(FuzzedDataProvider& input, int depth)
{
    QVariantMap map;
    for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
        map.insert(textFrom(input), anyValue(input, depth));
    return map;
}

QVariant valueOf(FuzzedDataProvider& input, Kind kind, int depth)
{
    switch (kind) {
    case Byte:
        return QVariant::fromValue(input.ConsumeIntegral<uchar>());
    case Bool:
        return QVariant::fromValue(input.ConsumeBool());
    case Int16:
        return QVariant::fromValue(input.ConsumeIntegral<short>());
    case UInt16:
        return QVariant::fromValue(input.ConsumeIntegral<ushort>());
    case Int32:
        return QVariant::fromValue(input.ConsumeIntegral<int>());
    case UInt32:
        return QVariant::fromValue(input.ConsumeIntegral<uint>());
    case Int64:
        return QVariant::fromValue(input.ConsumeIntegral<qlonglong>());
    case UInt64:
        return QVariant::fromValue(input.ConsumeIntegral<qulonglong>());
    case Double:
        return QVariant::fromValue(input.ConsumeFloatingPoint<double>());
    case Text:
        return textFrom(input);
    case Path:
        return QVariant::fromValue(pathFrom(input));
    case Signature:
        return QVariant::fromValue(
            QDBusSignature(input.ConsumeBool() ? QStringLiteral("a{sv}") : QStringLiteral("u")));
    case Variant:
        return QVariant::fromValue(QDBusVariant(anyValue(input, depth)));
    case Texts: {
        QStringList texts;
        for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
            texts << textFrom(input);
        return texts;
    }
    case Bytes:
        return QByteArray::fromStdString(input.ConsumeRandomLengthString(256));
    case Paths: {
        QList<QDBusObjectPath> paths;
        for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
            paths << pathFrom(input);
        return QVariant::fromValue(paths);
    }
    case UInts: {
        QList<uint> numbers;
        for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
            numbers << input.ConsumeIntegral<uint>();
        return QVariant::fromValue(numbers);
    }
    case Counters: {
        QList<qulonglong> numbers;
        for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
            numbers << input.ConsumeIntegral<qulonglong>();
        return QVariant::fromValue(numbers);
    }
    case Variants: {
        QVariantList values;
        for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
            values << anyValue(input, depth);
        return values;
    }
    case Properties:
        return propertiesFrom(input, depth);
    case SettingsMap: {
        nm::Settings settings;
        for (int i = countFrom(input); i > 0 && input.remaining_bytes() > 0; --i)
            settings.insert(textFrom(input), propertiesFrom(input, depth));
        return QVariant::fromValue(settings);
    }
    case KindCount:
        break;
    }
    return {};
}

void readAsEveryReply(const QVariant& value)
{
    for (const QString& path : nm::objectPaths(value))
        FUZZ_CHECK(path.startsWith(QLatin1Char('/')));
    const nm::Settings settings = nm::settings(value);
    const QString number = nm::storedNumber(settings);
    if (!number.isEmpty())
        FUZZ_CHECK(settings.contains(QStringLiteral("gsm")) ||
                   settings.contains(QStringLiteral("cdma")));
    nm::textIn(settings, QStringLiteral("connection"), QStringLiteral("uuid"));
    const QVariantMap properties = nm::properties(value);
    const nm::ActiveConnection active = nm::activeConnection(properties);
    if (!active.profilePath.isEmpty())
        FUZZ_CHECK(active.profilePath.startsWith(QLatin1Char('/')));
    nm::isDeactivated(value);
    nm::statistics(properties);
    // A change notice carries the map itself.
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        nm::statistics(value.toMap());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    qDBusRegisterMetaType<nm::Settings>();
    qDBusRegisterMetaType<QList<uint>>();
    qDBusRegisterMetaType<QList<qulonglong>>();
    startBus();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QVariantList arguments;
    for (int i = input.ConsumeIntegralInRange(1, 3); i > 0; --i)
        arguments << anyValue(input, 0);

    // The plain values first, as a reply of Qt's own types would give them.
    for (const QVariant& value : std::as_const(arguments))
        readAsEveryReply(value);

    QDBusMessage call = QDBusMessage::createMethodCall(bus->connection.baseService(), kPath,
                                                       kInterface, QStringLiteral("Reply"));
    call.setArguments(arguments);
    bus->receiver.received = QDBusMessage();
    const QDBusMessage reply = bus->connection.call(call, QDBus::Block, 60000);
    // Too large or too deep for the bus: NetworkManager cannot send it either.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 0;
    const QList<QVariant> received = bus->receiver.received.arguments();
    FUZZ_CHECK(received.size() == arguments.size());
    for (const QVariant& value : received)
        readAsEveryReply(value);
    return 0;
}
