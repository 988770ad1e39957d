/*
 * Reads the kernel's route table to find the interface that carries the default route, and that
 * interface's flags file to see whether it is up. isOnline() repeats this look on each call and
 * leaves the name in m_defaultInterface. byteCounters() uses that name without a new look, so
 * isOnline() or defaultInterface() has to come first.
 */
#include "platform/RouteTableProbe.h"

#include <QFile>
#include <QFileInfo>

namespace tallix {

namespace {
constexpr unsigned kRouteUp = 0x1;     // RTF_UP
constexpr unsigned kInterfaceUp = 0x1; // IFF_UP
} // namespace

// m_statistics is built from m_interfaces, which must therefore stay declared before it.
RouteTableProbe::RouteTableProbe(QString routeTable, QString interfaces)
    : m_routeTable(std::move(routeTable)), m_interfaces(std::move(interfaces)),
      m_statistics(m_interfaces)
{
}

bool RouteTableProbe::available() const
{
    return QFileInfo(m_routeTable).isReadable();
}

bool RouteTableProbe::interfaceUp(const QString& name) const
{
    // Interface names come from the kernel's table; refuse anything that
    // could leave the interfaces folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return false;
    QFile flags(m_interfaces + QLatin1Char('/') + name + QStringLiteral("/flags"));
    if (!flags.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    // The flags are hexadecimal text: "0x1003" has its lowest bit set, so that interface is up.
    const unsigned value = QString::fromLatin1(flags.readAll()).trimmed().toUInt(&ok, 16);
    return ok && (value & kInterfaceUp);
}

bool RouteTableProbe::isOnline()
{
    return !defaultInterface().isEmpty();
}

std::optional<ByteCounters> RouteTableProbe::byteCounters()
{
    if (m_defaultInterface.isEmpty())
        return std::nullopt;
    return m_statistics.read(m_defaultInterface);
}

QString RouteTableProbe::defaultInterface()
{
    // Cleared first, so a failed look leaves no stale name for byteCounters().
    m_defaultInterface.clear();
    QFile table(m_routeTable);
    if (!table.open(QIODevice::ReadOnly))
        return {};
    table.readLine(); // header
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 4)
            continue;
        bool ok = false;
        const unsigned routeFlags = fields[3].toUInt(&ok, 16);
        const QString name = QString::fromLatin1(fields[0]);
        // A destination of all zeros marks a default route.
        if (fields[1] == "00000000" && ok && (routeFlags & kRouteUp) && interfaceUp(name)) {
            m_defaultInterface = name;
            return name;
        }
    }
    return {};
}

} // namespace tallix
