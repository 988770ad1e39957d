/*
 * Turns values received over D-Bus into plain Qt types and small structs, keeping no state between
 * calls. Containers pass through contentsOf(), which checks their shape before decoding them;
 * unwrapped() first peels off a variant where one may surround the value. The decoded maps are
 * then the input of the second step: storedNumber() takes what settings() returned, while
 * activeConnection() and statistics() pick their fields out of a property map.
 */
#include "dialup/NetworkManagerReplies.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace tallix::networkmanager {

namespace {

constexpr uint kStateDeactivated = 4;     // NM_ACTIVE_CONNECTION_STATE_DEACTIVATED
constexpr uint kStateFlagExternal = 0x80; // NM_ACTIVATION_STATE_FLAG_EXTERNAL

// A container as it comes off the bus: read only when it has the
// signature asked for (reading one of another shape, or an argument that
// came from no message, crashes inside libdbus). One of Qt's own types (a
// call within this process) is taken as it is.
template <typename T> T contentsOf(const QVariant& value, const char* signature)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return T();
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() == QDBusArgument::UnknownType ||
        argument.currentSignature() != QLatin1String(signature))
        return T();
    return qdbus_cast<T>(argument);
}

} // namespace

// Removes one layer only; a value that is not wrapped comes back unchanged, so callers need not
// know which form they hold.
QVariant unwrapped(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QList<QString> objectPaths(const QVariant& reply)
{
    const auto paths = contentsOf<QList<QDBusObjectPath>>(unwrapped(reply), "ao");
    QList<QString> result;
    for (const QDBusObjectPath& path : paths)
        result << path.path();
    return result;
}

Settings settings(const QVariant& value)
{
    qDBusRegisterMetaType<Settings>();
    return contentsOf<Settings>(value, "a{sa{sv}}");
}

QString textIn(const Settings& settings, const QString& setting, const QString& key)
{
    return settings.value(setting).value(key).toString();
}

// The type is checked first, so a gsm setting inside a profile of an unlisted type is ignored. A
// listed type without a gsm or cdma number still gives an empty string; where both hold one, gsm
// wins.
QString storedNumber(const Settings& settings)
{
    static const QStringList dialling = {QStringLiteral("gsm"), QStringLiteral("cdma"),
                                         QStringLiteral("bluetooth"), QStringLiteral("ppp"),
                                         QStringLiteral("pppoe")};
    if (!dialling.contains(textIn(settings, QStringLiteral("connection"), QStringLiteral("type"))))
        return {};
    for (const QString& setting : {QStringLiteral("gsm"), QStringLiteral("cdma")}) {
        const QString number = textIn(settings, setting, QStringLiteral("number"));
        if (!number.isEmpty())
            return number;
    }
    return {};
}

QVariantMap properties(const QVariant& value)
{
    return contentsOf<QVariantMap>(value, "a{sv}");
}

ActiveConnection activeConnection(const QVariantMap& properties)
{
    ActiveConnection connection;
    // Missing properties read as 0 or empty text, so an empty map is not ignored. StateFlags is a
    // bit set: 0x84 has the external bit and is ignored, 0x04 is not.
    connection.ignored =
        properties.value(QStringLiteral("State")).toUInt() == kStateDeactivated ||
        properties.value(QStringLiteral("Type")).toString() == QLatin1String("loopback") ||
        (properties.value(QStringLiteral("StateFlags")).toUInt() & kStateFlagExternal);
    connection.id = properties.value(QStringLiteral("Id")).toString();
    connection.uuid = properties.value(QStringLiteral("Uuid")).toString();
    connection.profilePath =
        properties.value(QStringLiteral("Connection")).value<QDBusObjectPath>().path();
    return connection;
}

// An absent or unreadable state reads as 0 and so counts as not over.
bool isDeactivated(const QVariant& state)
{
    return unwrapped(state).toUInt() == kStateDeactivated;
}

// A counter that is missing or not numeric stays empty, which differs from a count of 0. A map
// holding just RxBytes = 1500 gives received 1500, sent empty and a refresh rate of 0, so that 0
// can also mean the rate was not in the map.
Statistics statistics(const QVariantMap& properties)
{
    Statistics result;
    bool ok = false;
    if (const auto it = properties.constFind(QStringLiteral("RxBytes")); it != properties.cend()) {
        const quint64 value = unwrapped(*it).toULongLong(&ok);
        if (ok)
            result.received = value;
    }
    if (const auto it = properties.constFind(QStringLiteral("TxBytes")); it != properties.cend()) {
        const quint64 value = unwrapped(*it).toULongLong(&ok);
        if (ok)
            result.sent = value;
    }
    result.refreshRateMs = unwrapped(properties.value(QStringLiteral("RefreshRateMs"))).toUInt();
    return result;
}

} // namespace tallix::networkmanager
