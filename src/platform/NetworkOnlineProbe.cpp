#include "platform/NetworkOnlineProbe.h"

#include "platform/RouteTableProbe.h"

#include <QNetworkInformation>

namespace tallix {

namespace {

class NetworkInformationProbe : public OnlineProbe
{
public:
    bool isOnline() override
    {
        const QNetworkInformation* info = QNetworkInformation::instance();
        return info && info->reachability() == QNetworkInformation::Reachability::Online;
    }

    // NetworkManager tells whether, the routing table through which: looked
    // at again every few reads, so a change of the way online is followed
    // without reading the table on every tick.
    std::optional<ByteCounters> byteCounters() override
    {
        if (m_reads++ % kReadsPerRouteLook == 0 || m_interface.isEmpty())
            m_interface = m_routes.defaultInterface();
        if (m_interface.isEmpty())
            return std::nullopt;
        std::optional<ByteCounters> counters = m_statistics.read(m_interface);
        if (!counters)
            m_interface.clear();
        return counters;
    }

private:
    static constexpr quint64 kReadsPerRouteLook = 16;
    RouteTableProbe m_routes;
    InterfaceStatistics m_statistics;
    QString m_interface;
    quint64 m_reads = 0;
};

} // namespace

std::unique_ptr<OnlineProbe> makeSystemOnlineProbe()
{
    if (QNetworkInformation::loadBackendByName(u"networkmanager") &&
        QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability))
        return std::make_unique<NetworkInformationProbe>();
    auto routes = std::make_unique<RouteTableProbe>();
    if (routes->available())
        return routes;
    return nullptr;
}

} // namespace tallix
