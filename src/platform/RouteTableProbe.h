#pragma once

#include "dialup/ByteCounters.h"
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
    // The counters of the interface the last isOnline() found the default
    // route on.
    std::optional<ByteCounters> byteCounters() override;
    bool available() const;

    // The interface of the first default route whose interface is up; empty
    // when there is none.
    QString defaultInterface();

private:
    bool interfaceUp(const QString& name) const;

    QString m_routeTable;
    QString m_interfaces;
    QString m_defaultInterface; // as the last look at the table found it
    InterfaceStatistics m_statistics;
};

} // namespace tallix
