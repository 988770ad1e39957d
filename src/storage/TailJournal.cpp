#include "storage/TailJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

namespace {

constexpr char kMagic[8] = {'T', 'L', 'X', 'T', 'A', 'I', 'L', '1'};
// Magic, offset, old length of the file, length of the new tail.
constexpr qsizetype kHeaderSize = 8 + 3 * 8;
constexpr qsizetype kChecksumSize = 8;

quint64 fnv1a(QByteArrayView bytes)
{
    quint64 hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

void appendNumber(QByteArray& out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

quint64 numberAt(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.data() + at);
}

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAllAt(int fd, QByteArrayView bytes, qint64 offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool syncDirectoryOf(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    Fd fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.ok() && ::fsync(fd.get()) == 0;
}

// The tail goes in and the file ends after it.
bool applyTail(const QString& path, qint64 offset, QByteArrayView tail)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC));
    return fd.ok() && writeAllAt(fd.get(), tail, offset) &&
           ::ftruncate(fd.get(), off_t(offset + tail.size())) == 0 && ::fdatasync(fd.get()) == 0 &&
           fd.close();
}

void removeJournal(const QString& journal)
{
    ::unlink(QFile::encodeName(journal).constData());
}

} // namespace

QString tailJournalPath(const QString& path)
{
    return path + QStringLiteral(".journal");
}

QByteArray tailJournal(qint64 offset, QByteArrayView oldTail, QByteArrayView newTail)
{
    QByteArray journal;
    journal.reserve(kHeaderSize + newTail.size() + kChecksumSize);
    journal.append(kMagic, sizeof kMagic);
    appendNumber(journal, quint64(offset));
    appendNumber(journal, quint64(offset + oldTail.size()));
    appendNumber(journal, quint64(newTail.size()));
    journal.append(newTail.data(), newTail.size());
    appendNumber(journal, fnv1a(journal));
    return journal;
}

bool writeTailDurably(const QString& path, qint64 offset, QByteArrayView oldTail,
                      QByteArrayView newTail)
{
    const QString journalPath = tailJournalPath(path);
    {
        const QByteArray journal = tailJournal(offset, oldTail, newTail);
        Fd fd(::open(QFile::encodeName(journalPath).constData(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd.ok())
            return false;
        // The journal's name must be on disk too before the file is touched.
        if (!writeAllAt(fd.get(), journal, 0) || ::fdatasync(fd.get()) != 0 || !fd.close() ||
            !syncDirectoryOf(path)) {
            removeJournal(journalPath);
            return false;
        }
    }
    if (!applyTail(path, offset, newTail)) {
        // A full disk or a size limit: put the old end back. If even that
        // fails, the journal completes the change at the next start.
        if (applyTail(path, offset, oldTail))
            removeJournal(journalPath);
        return false;
    }
    // Not synced: a journal that comes back after a power cut is applied to
    // a file that already holds its tail, which changes nothing.
    removeJournal(journalPath);
    return true;
}

TailReplay replayTailJournal(const QString& path)
{
    const QString journalPath = tailJournalPath(path);
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? TailReplay::Failed : TailReplay::None;
    const QByteArray journal = file.readAll();
    file.close();

    const auto discard = [&] {
        removeJournal(journalPath);
        return TailReplay::Discarded;
    };
    if (journal.size() < kHeaderSize + kChecksumSize ||
        QByteArrayView(journal).first(sizeof kMagic) != QByteArrayView(kMagic, sizeof kMagic))
        return discard();
    const quint64 offset = numberAt(journal, 8);
    const quint64 oldLength = numberAt(journal, 16);
    const quint64 tailLength = numberAt(journal, 24);
    if (tailLength != quint64(journal.size() - kHeaderSize - kChecksumSize) || oldLength < offset ||
        offset > quint64(std::numeric_limits<qint64>::max() / 2))
        return discard();
    const qsizetype body = journal.size() - kChecksumSize;
    if (numberAt(journal, body) != fnv1a(QByteArrayView(journal).first(body)))
        return discard(); // cut off or garbled while it was being written

    // The file stands before, after or part way through the change; any
    // other length means the journal belongs to an older state of it.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return discard();
    const quint64 newLength = offset + tailLength;
    const quint64 size = quint64(st.st_size);
    if (size < std::min(oldLength, newLength) || size > std::max(oldLength, newLength))
        return discard();
    if (!applyTail(path, qint64(offset), QByteArrayView(journal).sliced(kHeaderSize, tailLength)))
        return TailReplay::Failed;
    removeJournal(journalPath);
    return TailReplay::Applied;
}

} // namespace tallix
