#pragma once

#include <QString>
#include <optional>

namespace tallix {

// What an interface has carried so far, as it counts: totals since it came up,
// which may wrap or start again from 0.
struct ByteCounters
{
    // What counts them (an interface name, a device, a section of the
    // simulation). Counts from different sources are never compared.
    QString source;
    quint64 received = 0;
    quint64 sent = 0;

    friend bool operator==(const ByteCounters&, const ByteCounters&) = default;
};

// The kernel's counters of one network interface, in
// <root>/<interface>/statistics/rx_bytes and tx_bytes. The two files stay open
// between reads, so a read costs two reads of the same open files and a look
// whether they are still there; they are opened again only when the interface
// changes or went away.
class InterfaceStatistics
{
public:
    explicit InterfaceStatistics(QString root = QStringLiteral("/sys/class/net"));
    ~InterfaceStatistics();
    InterfaceStatistics(const InterfaceStatistics&) = delete;
    InterfaceStatistics& operator=(const InterfaceStatistics&) = delete;

    // Nullopt when the interface has no counters (it is gone, or the name is
    // no interface name).
    std::optional<ByteCounters> read(const QString& interface);

    // Files opened so far, for tests and measurements.
    quint64 filesOpened() const { return m_filesOpened; }

private:
    bool open(const QString& interface);
    void close();

    QString m_root;
    QString m_interface;
    int m_rx = -1;
    int m_tx = -1;
    quint64 m_filesOpened = 0;
};

} // namespace tallix
