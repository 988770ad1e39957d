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
