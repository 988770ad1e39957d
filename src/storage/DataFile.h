#pragma once

#include <QByteArray>
#include <QString>

namespace tallix {

// The data files (configuration, backup, update file, log) are regular files
// of their owner's. They are opened without blocking (a FIFO put in their
// place would hold the program for good), a link is followed only when it
// belongs to the user (anyone else's link could point the program at a file
// of the user's to overwrite), and they are read up to a size no data file
// reaches (a link to /dev/zero or an endless file would eat the memory).
enum class DataFileStatus
{
    Ok,
    Missing,
    ForeignLink, // a link that belongs to another user
    NotAFile,    // a folder, FIFO, device or socket
    TooLarge,
    Unreadable,
};

// Far beyond any log of decades (some 20 MB) and any configuration.
constexpr qint64 kMaxDataFileSize = qint64(256) << 20;

// Opens a data file with `flags` (O_RDONLY or O_RDWR; no O_CREAT) as said
// above. Returns the descriptor, or -1 with `status` telling why.
int openDataFile(const QString& path, int flags, DataFileStatus& status);

struct DataFileBytes
{
    DataFileStatus status = DataFileStatus::Ok;
    QByteArray bytes;

    bool ok() const { return status == DataFileStatus::Ok; }
};

// The whole file, as openDataFile opens it, up to `maxSize` bytes.
DataFileBytes readDataFile(const QString& path, qint64 maxSize = kMaxDataFileSize);
// The bytes of an open data file from its start; TooLarge beyond `maxSize`.
DataFileStatus readOpenDataFile(int fd, QByteArray& bytes, qint64 maxSize = kMaxDataFileSize);

// Whether a data file may be written (replaced) at `path`: nothing there, a
// regular file, or a link of the user's own to one (or to nothing yet).
DataFileStatus writableDataPath(const QString& path);

// One German sentence for the user on a file that is none of the above.
QString dataFileProblemText(const QString& path, DataFileStatus status);

} // namespace tallix
