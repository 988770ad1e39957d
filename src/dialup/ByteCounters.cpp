#include "dialup/ByteCounters.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

namespace {

// A counter file's number; nullopt when it cannot be read (the interface went
// away: the kernel answers ENODEV on the open file) or holds no number.
std::optional<quint64> readNumber(int fd)
{
    char buffer[32];
    ssize_t got = -1;
    do
        got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    quint64 value = 0;
    ssize_t i = 0;
    for (; i < got && buffer[i] >= '0' && buffer[i] <= '9'; ++i) {
        if (value > (~quint64(0) - 9) / 10)
            return std::nullopt;
        value = value * 10 + quint64(buffer[i] - '0');
    }
    if (i == 0)
        return std::nullopt;
    return value;
}

// A file whose last name is gone (a folder removed under it) still reads
// what it held; it counts as gone.
bool removed(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && info.st_nlink == 0);
}

bool isInterfaceName(const QString& name)
{
    return !name.isEmpty() && name.size() < 64 && !name.contains(QLatin1Char('/')) &&
           !name.startsWith(QLatin1Char('.'));
}

} // namespace

InterfaceStatistics::InterfaceStatistics(QString root) : m_root(std::move(root)) {}

InterfaceStatistics::~InterfaceStatistics()
{
    close();
}

void InterfaceStatistics::close()
{
    for (int* fd : {&m_rx, &m_tx}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_interface.clear();
}

bool InterfaceStatistics::open(const QString& interface)
{
    close();
    if (!isInterfaceName(interface))
        return false;
    const QString folder = m_root + QLatin1Char('/') + interface + QStringLiteral("/statistics/");
    const QByteArray rx = QFile::encodeName(folder + QStringLiteral("rx_bytes"));
    const QByteArray tx = QFile::encodeName(folder + QStringLiteral("tx_bytes"));
    m_filesOpened += 2;
    m_rx = ::open(rx.constData(), O_RDONLY | O_CLOEXEC);
    m_tx = ::open(tx.constData(), O_RDONLY | O_CLOEXEC);
    if (m_rx < 0 || m_tx < 0) {
        close();
        return false;
    }
    m_interface = interface;
    return true;
}

std::optional<ByteCounters> InterfaceStatistics::read(const QString& interface)
{
    // Open files of a vanished interface are given up and tried once afresh:
    // an interface of the same name may have come in its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_interface != interface || m_rx < 0) {
            if (!open(interface))
                return std::nullopt;
        }
        const std::optional<quint64> received = readNumber(m_rx);
        const std::optional<quint64> sent = readNumber(m_tx);
        if (received && sent && !removed(m_rx))
            return ByteCounters{interface, *received, *sent};
        close();
    }
    return std::nullopt;
}

} // namespace tallix
