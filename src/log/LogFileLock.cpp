#include "log/LogFileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

std::mutex& logFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogFileLock::LogFileLock(const QString& path, Mode mode)
{
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int fd = openDataFile(path, mode == Mode::Write ? O_RDWR : O_RDONLY, m_status);
        if (fd < 0)
            return;
        int locked;
        do
            locked = ::flock(fd, mode == Mode::Write ? LOCK_EX : LOCK_SH);
        while (locked != 0 && errno == EINTR);
        // A file system without locks (some network ones) still serves one
        // program alone: it goes on unlocked.
        if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
            ::close(fd);
            m_status = DataFileStatus::Unreadable;
            return;
        }
        // Still the file of that name? A writer may have replaced or removed
        // it while this one waited.
        struct stat held;
        struct stat named;
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_status = DataFileStatus::Ok;
            return;
        }
        ::close(fd);
    }
}

LogFileLock::~LogFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // which ends the lock
}

} // namespace tallix
