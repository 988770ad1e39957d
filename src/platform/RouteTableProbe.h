#pragma once

#include "dialup/OnlineProbe.h"

#include <QString>

namespace tallix {

// Online when the kernel has a default route on an interface that is up. Used
// where no network manager answers.
class RouteTableProbe : public OnlineProbe
{
public:
    explicit RouteTableProbe(QString routeTable = QStringLiteral("/proc/net/route"),
                             QString interfaces = QStringLiteral("/sys/class/net"));

    bool isOnline() override;
    bool available() const;

private:
    bool interfaceUp(const QString& name) const;

    QString m_routeTable;
    QString m_interfaces;
};

} // namespace tallix
