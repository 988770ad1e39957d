/*
 * Opens, reads and checks data files, reporting each outcome as a DataFileStatus that
 * dataFileProblemText turns into a message. readDataFile chains the two steps, openDataFile and
 * readOpenDataFile, and closes the descriptor itself; a caller of openDataFile owns the descriptor
 * it gets. writableDataPath opens nothing and judges the path as it stands at that moment.
 */
#include "storage/DataFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

namespace {

DataFileStatus statusOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    // A parent in the path is not a folder, so no file can lie there.
    case ENOTDIR:
        return DataFileStatus::Missing;
    case EISDIR:
    case ENXIO: // a FIFO without a reader, opened for writing
        return DataFileStatus::NotAFile;
    default:
        return DataFileStatus::Unreadable;
    }
}

bool isOwnLink(const QByteArray& path)
{
    struct stat st;
    // lstat looks at the link itself, so the owner compared is the link's and not its target's.
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

int openDataFile(const QString& path, int flags, DataFileStatus& status)
{
    const QByteArray name = QFile::encodeName(path);
    const int common = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link; links among
    // the parent folders are still followed.
    int fd = ::open(name.constData(), flags | common | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        if (!isOwnLink(name)) {
            status = DataFileStatus::ForeignLink;
            return -1;
        }
        fd = ::open(name.constData(), flags | common);
    }
    if (fd < 0) {
        status = statusOfErrno(errno);
        return -1;
    }
    struct stat st;
    // Asking the descriptor rather than the path makes the check concern the very file that was
    // opened.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        status = DataFileStatus::Unreadable;
        return -1;
    }
    // Needed although open succeeded: a folder opens with O_RDONLY, and so does a FIFO with
    // O_NONBLOCK.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        status = DataFileStatus::NotAFile;
        return -1;
    }
    // A regular file never blocks; the flag only kept a FIFO from doing so.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    status = DataFileStatus::Ok;
    return fd;
}

DataFileStatus readOpenDataFile(int fd, QByteArray& bytes, qint64 maxSize)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return DataFileStatus::Unreadable;
    // Refuses by the reported size before any memory is taken for the content.
    if (st.st_size > maxSize)
        return DataFileStatus::TooLarge;
    bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
    // Counts the bytes read, while bytes.size() is only the room for them until the final
    // truncate.
    qint64 done = 0;
    for (;;) {
        // One byte beyond what is expected tells a file that keeps growing.
        if (done == bytes.size()) {
            if (done > maxSize)
                return DataFileStatus::TooLarge;
            // A 10-byte file fills its buffer, which grows to 4096; the next read returns 0 and
            // the result is cut back to 10. The cap of maxSize + 1 lets at most one byte too many
            // in, enough to detect the excess.
            bytes.resize(qsizetype(std::min(maxSize + 1, std::max<qint64>(done * 2, 4096))));
        }
        // pread takes its own position, so reading starts at byte 0 wherever the descriptor's
        // offset stands, and leaves that offset alone.
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return DataFileStatus::Unreadable;
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxSize)
        return DataFileStatus::TooLarge;
    bytes.truncate(qsizetype(done));
    return DataFileStatus::Ok;
}

DataFileBytes readDataFile(const QString& path, qint64 maxSize)
{
    DataFileBytes result;
    const int fd = openDataFile(path, O_RDONLY, result.status);
    if (fd < 0)
        return result;
    result.status = readOpenDataFile(fd, result.bytes, maxSize);
    ::close(fd);
    // A read that failed midway may have left part of the content behind; callers get all of it or
    // nothing.
    if (!result.ok())
        result.bytes.clear();
    return result;
}

DataFileStatus writableDataPath(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? DataFileStatus::Ok : DataFileStatus::Unreadable;
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid())
            return DataFileStatus::ForeignLink;
        // On success st now describes the target, which the last line then checks.
        if (::stat(name.constData(), &st) != 0)
            return DataFileStatus::Ok; // it points at nothing yet
    }
    return S_ISREG(st.st_mode) ? DataFileStatus::Ok : DataFileStatus::NotAFile;
}

QString dataFileProblemText(const QString& path, DataFileStatus status)
{
    switch (status) {
    case DataFileStatus::Ok:
        break;
    case DataFileStatus::Missing:
        return QStringLiteral("Die Datei %1 fehlt.").arg(path);
    case DataFileStatus::ForeignLink:
        return QStringLiteral("%1 kann nicht gelesen werden: eine Verknüpfung eines anderen "
                              "Benutzers, durch die Tallix weder liest noch schreibt. Bitte "
                              "entfernen Sie sie.")
            .arg(path);
    case DataFileStatus::NotAFile:
        return QStringLiteral("%1 kann nicht gelesen werden: keine gewöhnliche Datei, sondern ein "
                              "Ordner, eine Pipe oder ein Gerät. Tallix liest und schreibt nur "
                              "gewöhnliche Dateien.")
            .arg(path);
    case DataFileStatus::TooLarge:
        // The shift by 20 turns bytes into MB, here 256.
        return QStringLiteral("%1 kann nicht gelesen werden: größer als %2 MB.")
            .arg(path)
            .arg(kMaxDataFileSize >> 20);
    case DataFileStatus::Unreadable:
        return QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path);
    }
    // Reached for Ok, which has no problem to tell.
    return {};
}

} // namespace tallix
