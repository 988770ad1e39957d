#include "storage/TailJournal.h"

#include "storage/DataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

namespace {

constexpr char kMagic[8] = {'T', 'L', 'X', 'T', 'A', 'I', 'L', '1'};
// With a patch: two more numbers, its offset and length, and its bytes after
// the tail's.
constexpr char kPatchMagic[8] = {'T', 'L', 'X', 'T', 'A', 'I', 'L', '2'};
// Magic, offset, old length of the file, length of the new tail.
constexpr qsizetype kHeaderSize = 8 + 3 * 8;
constexpr qsizetype kPatchHeaderSize = kHeaderSize + 2 * 8;
constexpr qsizetype kChecksumSize = 8;
// A tail is one day's section: a journal beyond this is none of ours.
constexpr qint64 kMaxJournalSize = 64 * 1024 * 1024;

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
bool applyTailTo(int fd, qint64 offset, QByteArrayView tail)
{
    return writeAllAt(fd, tail, offset) && ::ftruncate(fd, off_t(offset + tail.size())) == 0 &&
           ::fdatasync(fd) == 0;
}

// The patch first: the tail's sync covers it.
bool applyTail(const QString& path, qint64 offset, QByteArrayView tail, qint64 patchOffset = 0,
               QByteArrayView patch = {})
{
    DataFileStatus status;
    Fd fd(openDataFile(path, O_WRONLY, status));
    return fd.ok() && (patch.isEmpty() || writeAllAt(fd.get(), patch, patchOffset)) &&
           applyTailTo(fd.get(), offset, tail) && fd.close();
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

QByteArray tailJournal(qint64 offset, QByteArrayView oldTail, QByteArrayView newTail,
                       const std::optional<TailPatch>& patch)
{
    QByteArray journal;
    const qsizetype patchSize = patch ? patch->after.size() : 0;
    journal.reserve(kPatchHeaderSize + newTail.size() + patchSize + kChecksumSize);
    journal.append(patch ? kPatchMagic : kMagic, sizeof kMagic);
    appendNumber(journal, quint64(offset));
    appendNumber(journal, quint64(offset + oldTail.size()));
    appendNumber(journal, quint64(newTail.size()));
    if (patch) {
        appendNumber(journal, quint64(patch->offset));
        appendNumber(journal, quint64(patchSize));
    }
    journal.append(newTail.data(), newTail.size());
    if (patch)
        journal.append(patch->after.data(), patchSize);
    appendNumber(journal, fnv1a(journal));
    return journal;
}

bool writeTailDurably(const QString& path, qint64 offset, QByteArrayView oldTail,
                      QByteArrayView newTail, const std::optional<TailPatch>& patch)
{
    if (patch && (patch->before.size() != patch->after.size() || patch->offset < 0 ||
                  patch->offset + patch->after.size() > offset))
        return false;
    const qint64 patchOffset = patch ? patch->offset : 0;
    const QByteArrayView patchAfter = patch ? patch->after : QByteArrayView();
    const QByteArrayView patchBefore = patch ? patch->before : QByteArrayView();
    const QString journalPath = tailJournalPath(path);
    {
        const QByteArray journal = tailJournal(offset, oldTail, newTail, patch);
        // A journal larger than a reader takes would be thrown away after a
        // crash, and the change with it.
        if (journal.size() > kMaxJournalSize)
            return false;
        Fd fd(::open(QFile::encodeName(journalPath).constData(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.ok())
            return false;
        // The journal's name must be on disk too before the file is touched.
        if (!writeAllAt(fd.get(), journal, 0) || ::fdatasync(fd.get()) != 0 || !fd.close() ||
            !syncDirectoryOf(path)) {
            removeJournal(journalPath);
            return false;
        }
    }
    if (!applyTail(path, offset, newTail, patchOffset, patchAfter)) {
        // A full disk or a size limit: put the old end back. If even that
        // fails, the journal completes the change at the next start.
        if (applyTail(path, offset, oldTail, patchOffset, patchBefore))
            removeJournal(journalPath);
        return false;
    }
    // Not synced: a journal that comes back after a power cut is applied to
    // a file that already holds its tail, which changes nothing.
    removeJournal(journalPath);
    return true;
}

namespace {

// What a journal found beside a file of `size` bytes says.
struct JournalCheck
{
    enum class Kind
    {
        Whole,    // complete and fitting: `offset` and `tail` hold the change
        Unusable, // torn, garbled or older than the file
    } kind = Kind::Unusable;
    qint64 offset = 0;
    QByteArrayView tail;
    qint64 patchOffset = 0;
    QByteArrayView patch;
};

JournalCheck checkJournal(QByteArrayView journal, quint64 size)
{
    JournalCheck result;
    if (journal.size() < kHeaderSize + kChecksumSize)
        return result;
    const QByteArrayView magic = journal.first(sizeof kMagic);
    const bool patched = magic == QByteArrayView(kPatchMagic, sizeof kPatchMagic);
    if (!patched && magic != QByteArrayView(kMagic, sizeof kMagic))
        return result;
    const qsizetype headerSize = patched ? kPatchHeaderSize : kHeaderSize;
    if (journal.size() < headerSize + kChecksumSize)
        return result;
    const quint64 offset = numberAt(journal, 8);
    const quint64 oldLength = numberAt(journal, 16);
    const quint64 tailLength = numberAt(journal, 24);
    const quint64 patchOffset = patched ? numberAt(journal, 32) : 0;
    const quint64 patchLength = patched ? numberAt(journal, 40) : 0;
    const quint64 bodyLength = quint64(journal.size() - headerSize - kChecksumSize);
    if (tailLength > bodyLength || patchLength != bodyLength - tailLength || oldLength < offset ||
        offset > quint64(std::numeric_limits<qint64>::max() / 2) || patchOffset > offset ||
        patchLength > offset - patchOffset)
        return result;
    const qsizetype body = journal.size() - kChecksumSize;
    if (numberAt(journal, body) != fnv1a(journal.first(body)))
        return result; // cut off or garbled while it was being written
    // The file stands before, after or part way through the change; any
    // other length means the journal belongs to an older state of it.
    const quint64 newLength = offset + tailLength;
    if (size < std::min(oldLength, newLength) || size > std::max(oldLength, newLength))
        return result;
    result.kind = JournalCheck::Kind::Whole;
    result.offset = qint64(offset);
    result.tail = journal.sliced(headerSize, qsizetype(tailLength));
    result.patchOffset = qint64(patchOffset);
    result.patch = journal.sliced(headerSize + qsizetype(tailLength), qsizetype(patchLength));
    return result;
}

enum class JournalFile
{
    None,    // no journal
    Read,    // its bytes are read
    NotOurs, // a link, something other than a regular file, or far too large
    Unreadable,
};

// The journal's bytes, never read through a link.
JournalFile readJournal(const QString& journalPath, QByteArray& bytes)
{
    Fd fd(::open(QFile::encodeName(journalPath).constData(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) {
        if (errno == ENOENT)
            return JournalFile::None;
        return errno == ELOOP ? JournalFile::NotOurs : JournalFile::Unreadable;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return JournalFile::Unreadable;
    // A journal is a small regular file: the tail of one section.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxJournalSize)
        return JournalFile::NotOurs;
    bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return JournalFile::Unreadable;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return JournalFile::Read;
}

} // namespace

std::optional<PendingTail> pendingTailJournal(const QString& path, qint64 size)
{
    QByteArray journal;
    if (readJournal(tailJournalPath(path), journal) != JournalFile::Read || size < 0)
        return std::nullopt;
    const JournalCheck check = checkJournal(journal, quint64(size));
    if (check.kind != JournalCheck::Kind::Whole)
        return std::nullopt;
    return PendingTail{check.offset, check.tail.toByteArray(), check.patchOffset,
                       check.patch.toByteArray()};
}

void PendingTail::patchRead(char* bytes, qint64 size, qint64 at) const
{
    const qint64 from = std::max(at, patchOffset);
    const qint64 to = std::min(at + size, patchOffset + qint64(patch.size()));
    if (from < to)
        std::memcpy(bytes + (from - at), patch.constData() + (from - patchOffset),
                    size_t(to - from));
}

TailReplay replayTailJournal(const QString& path)
{
    const QString journalPath = tailJournalPath(path);
    QByteArray journal;
    const auto discard = [&] {
        removeJournal(journalPath); // a link goes, never what it points to
        return TailReplay::Discarded;
    };
    switch (readJournal(journalPath, journal)) {
    case JournalFile::None:
        return TailReplay::None;
    case JournalFile::Unreadable:
        return TailReplay::Failed;
    case JournalFile::NotOurs:
        return discard();
    case JournalFile::Read:
        break;
    }
    DataFileStatus status;
    Fd fd(openDataFile(path, O_RDWR, status));
    if (!fd.ok())
        return status == DataFileStatus::Missing ? discard() : TailReplay::Failed;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return TailReplay::Failed;
    const JournalCheck check = checkJournal(journal, quint64(st.st_size));
    if (check.kind != JournalCheck::Kind::Whole)
        return discard();
    if ((!check.patch.isEmpty() && !writeAllAt(fd.get(), check.patch, check.patchOffset)) ||
        !applyTailTo(fd.get(), check.offset, check.tail) || !fd.close())
        return TailReplay::Failed;
    removeJournal(journalPath);
    return TailReplay::Applied;
}

} // namespace tallix
