#include "log/LogWriter.h"

#include "common/Windows1252.h"
#include "log/CompactLog.h"
#include "log/LogFileLock.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string.h>
#include <sys/stat.h>
#include <vector>

namespace tallix {

namespace {

// Single precision as the log holds it; beyond its range the largest float,
// so that no conversion overflows.
float toSingle(double value)
{
    if (std::isnan(value))
        return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -largest, largest));
}

qint64 dayOfStart(double start)
{
    // Toward zero, as the integer part of a date-time value.
    if (!std::isfinite(start) || std::fabs(start) > 1e15)
        return 0;
    return qint64(std::trunc(start));
}

} // namespace

LogFileCheck checkLogFile(const QString& path, const QString& defaultPath, double now)
{
    LogFileCheck result;
    result.path = path;
    if (QFileInfo(path).isFile())
        return result;

    // A path without any folder counts as one whose folder is missing.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString dir = slash == 0 ? QStringLiteral("/") : path.left(slash);
    if (slash < 0 || !QFileInfo::exists(dir)) {
        result.path = defaultPath;
        result.movedToDefault = true;
        if (QFileInfo(defaultPath).isFile())
            return result;
    }

    QFile file(result.path);
    // Like every data file: readable by its owner only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Someone else may have created it just now; that one is as good.
        if (!QFileInfo(result.path).isFile())
            result.status = LogFileCheck::Status::NotCreated;
        return result;
    }
    const QByteArray header = toWindows1252(logHeaderLine(now) + QStringLiteral("\r\n"));
    if (file.write(header) != header.size() || !file.flush()) {
        file.close();
        file.remove();
        result.status = LogFileCheck::Status::NotCreated;
        return result;
    }
    result.status = LogFileCheck::Status::Created;
    return result;
}

namespace {

LogDayLookup wholeLog(const ProfileDocument& log)
{
    return [&log](qint64 day) { return log.hasSection(logSectionName(day)) ? &log : nullptr; };
}

// The usual case: the file is in the writer's own layout, so only the day's
// section is parsed and rebuilt; the walk back parses the earlier days it
// reaches, and everything else is copied as it stands.
bool appendToCompactLog(const CompactLog& log, const QString& path, const LogEntry& entry,
                        const QString& point, LogWriteResult& result)
{
    const qint64 day = dayOfStart(entry.start);
    const CompactLog::Span span =
        log.section(QByteArray::number(day)).value_or(CompactLog::Span{log.size(), log.size()});
    ProfileDocument section;
    section.loadBytes(log.bytes(span));

    std::map<qint64, ProfileDocument> earlier;
    const LogDayLookup earlierDays = [&](qint64 d) -> const ProfileDocument* {
        if (d == day)
            return &section;
        auto it = earlier.find(d);
        if (it == earlier.end()) {
            const std::optional<CompactLog::Span> found = log.section(QByteArray::number(d));
            if (!found)
                return nullptr;
            it = earlier.emplace(d, ProfileDocument()).first;
            it->second.loadBytes(log.bytes(*found));
        }
        return &it->second;
    };
    result.step = 2;
    result.record = appendLogRecord(section, earlierDays, entry, point, &result.cost);

    result.step = 9;
    const QByteArray rebuilt = section.toBytes(ProfileDocument::Layout::Compact);
    return writeFileAtomically(
        path, {log.bytes({0, span.begin}), rebuilt, log.bytes({span.end, log.size()})});
}

} // namespace

namespace {

// Tells whether the file is still as this process left it. A change by
// anyone else moves the change time (and mostly the size or the inode).
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& st)
{
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

// The day of a section name exactly as the writer spells it; only such
// names are ever looked up.
std::optional<qint64> dayOfName(QByteArrayView name)
{
    const qsizetype from = name.startsWith('-') ? 1 : 0;
    const qsizetype digits = name.size() - from;
    if (digits < 1 || digits > 15 || (name[from] == '0' && (digits > 1 || from)))
        return std::nullopt;
    qint64 day = 0;
    for (qsizetype i = from; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        day = day * 10 + (name[i] - '0');
    }
    return from ? -day : day;
}

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A section line exactly as the writer writes one, without its line end:
// "[name]" and nothing around the name.
bool isWrittenHeader(QByteArrayView line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    const QByteArrayView name = line.sliced(1, line.size() - 2);
    return !name.contains(']') &&
           (name.isEmpty() || (!isBlankByte(name.front()) && !isBlankByte(name.back())));
}

// Where the sections of a log in the writer's layout lie, kept from one
// append to the next for as long as the file is as this process left it.
//
// At first only the file's last section is known (read from its end); the
// first append that needs more passes once over the whole file for its
// section lines, piece by piece, without keeping the file.
struct LogIndex
{
    QString path; // empty: nothing known
    FileIdentity file;
    std::optional<CompactLog::Span> last; // the file's last section, in the writer's layout

    bool scanned = false;
    std::vector<qint64> headers; // where every section line begins, ascending
    QHash<qint64, qint64> days;  // where the section of each day begins
    QSet<qint64> repeated;       // days with more than one section
};

LogIndex& knownLog()
{
    static LogIndex index;
    return index;
}

std::optional<QByteArray> readSpan(QFile& file, CompactLog::Span span)
{
    if (!file.seek(span.begin))
        return std::nullopt;
    QByteArray bytes = file.read(span.end - span.begin);
    if (bytes.size() != span.end - span.begin)
        return std::nullopt;
    return bytes;
}

// A file's bytes from `from` to its end hold exactly one section in the
// writer's layout.
bool isOneWrittenSection(QByteArrayView bytes)
{
    const std::optional<CompactLog> check = CompactLog::index(bytes);
    return check && check->lastSection() && check->lastSection()->begin == 0;
}

// The log's last section, found from the file's end: the log is taken as
// one in the writer's layout when it begins with a section line and its last
// section is laid out as the writer lays it out. The rest is looked at when
// an append needs it.
std::optional<CompactLog::Span> lastSectionFromEnd(QFile& file, qint64 size)
{
    if (size < 4 || !file.seek(0) || file.read(1) != "[")
        return std::nullopt;
    // A day holds a few records; a last section of megabytes is no log of
    // this writer's.
    constexpr qint64 kFurthest = 16 * 1024 * 1024;
    for (qint64 length = std::min<qint64>(size, 64 * 1024);; length *= 4) {
        length = std::min({length, size, kFurthest});
        const std::optional<QByteArray> tail = readSpan(file, {size - length, size});
        if (!tail)
            return std::nullopt;
        // The last line that begins with "[" and holds a "]" is the last
        // section line to every reader.
        const QByteArrayView bytes(*tail);
        for (qsizetype at = bytes.size() - 1; at >= 0; --at) {
            at = bytes.lastIndexOf('[', at);
            if (at < 0 || (at == 0 && length < size))
                break;
            if (at > 0 && bytes[at - 1] != '\n')
                continue;
            const QByteArrayView section = bytes.sliced(at);
            const qsizetype lf = section.indexOf('\n');
            if (!section.first(lf < 0 ? section.size() : lf).sliced(1).contains(']'))
                continue;
            if (!isOneWrittenSection(section))
                return std::nullopt;
            return CompactLog::Span{size - section.size(), size};
        }
        if (length == size || length == kFurthest)
            return std::nullopt;
    }
}

// The pass over the whole log for its section lines. False when a line is
// not as the writer writes it where readers would take it for a section
// line (blanks before the "[", anything after the "]"), or when the log has
// no day: such a log is appended to the long way.
bool scanSections(QFile& file, qint64 size, LogIndex& index)
{
    index.headers.clear();
    index.days.clear();
    index.repeated.clear();
    if (!file.seek(0))
        return false;
    constexpr qsizetype kPiece = 1024 * 1024;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    qsizetype filled = 0; // an unfinished line carried over
    qint64 base = 0;      // file offset of buffer[0]
    qint64 total = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            return false;
        total += got;
        filled += qsizetype(got);
        const bool atEnd = got == 0;
        const char* const data = buffer.constData();
        // Whole lines only; at the end, the rest is a line as well.
        const char* lastLf = static_cast<const char*>(memrchr(data, '\n', size_t(filled)));
        const qsizetype whole = atEnd ? filled : (lastLf ? lastLf - data + 1 : 0);
        qsizetype pos = 0;
        while (pos < whole) {
            const void* found = std::memchr(data + pos, '[', size_t(whole - pos));
            if (!found)
                break;
            const qsizetype bracket = static_cast<const char*>(found) - data;
            qsizetype lineStart = bracket;
            while (lineStart > 0 && data[lineStart - 1] != '\n')
                --lineStart;
            const void* lf = std::memchr(data + bracket, '\n', size_t(whole - bracket));
            const qsizetype lineEnd = lf ? static_cast<const char*>(lf) - data : whole;
            pos = lineEnd + 1;
            const bool blanksBefore = std::all_of(data + lineStart, data + bracket, isBlankByte);
            if (lineStart != bracket) {
                if (blanksBefore)
                    return false; // a section line with blanks before it
                continue;         // a "[" inside a value
            }
            QByteArrayView line(data + bracket, lineEnd - bracket);
            if (!lf || !line.endsWith('\r'))
                return false;
            line.chop(1);
            if (!line.sliced(1).contains(']'))
                continue; // no section line to anyone
            if (!isWrittenHeader(line))
                return false;
            const qint64 begin = base + bracket;
            index.headers.push_back(begin);
            if (const std::optional<qint64> day = dayOfName(line.sliced(1, line.size() - 2))) {
                if (index.days.contains(*day))
                    index.repeated.insert(*day);
                else
                    index.days.insert(*day, begin);
            }
        }
        if (atEnd)
            break;
        std::memmove(buffer.data(), data + whole, size_t(filled - whole));
        base += whole;
        filled -= whole;
    }
    if (total != size || index.days.isEmpty() || index.headers.front() != 0)
        return false;
    index.scanned = true;
    return true;
}

// The bytes of the section that begins at `begin`: up to the next section
// line, so a damaged section brings along what readers give it.
std::optional<QByteArray> sectionAt(QFile& file, const LogIndex& index, qint64 begin)
{
    const auto next = std::upper_bound(index.headers.begin(), index.headers.end(), begin);
    return readSpan(file, {begin, next == index.headers.end() ? index.file.size : *next});
}

// A section in the writer's layout followed only by empty lines and
// comments (what an earlier move left): the length of the section itself.
std::optional<qsizetype> writtenSectionLength(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0 || !isOneWrittenSection(bytes.first(end + 4)))
        return std::nullopt;
    QByteArrayView rest = bytes.sliced(end + 4);
    while (!rest.isEmpty()) {
        const qsizetype lf = rest.indexOf('\n');
        const QByteArrayView line = lf < 0 ? rest : rest.first(lf);
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(';'))
            return std::nullopt; // key lines that readers give to this section
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
    }
    return end + 4;
}

// A section's lines turned into comments, byte for byte: readers pass over
// them, and the file keeps its length.
QByteArray commentedOut(QByteArrayView section)
{
    QByteArray bytes = section.toByteArray();
    bool lineStart = true;
    for (char& c : bytes) {
        if (lineStart && c != '\r' && c != '\n')
            c = ';';
        lineStart = c == '\n';
    }
    return bytes;
}

enum class InPlace
{
    NotTaken, // the log is not laid out as the writer lays it out, or not as known
    Written,
    Failed, // the file could not be written; it stays as it was
};

// A day holds a few records: one of megabytes is rewritten the long way.
constexpr qsizetype kLargestMovedSection = 16 * 1024 * 1024;

// The usual append writes the record's day's section anew at the end of the
// file: in place when it is the last section, as a new section after it when
// the day has none, and otherwise moved to the end, its old place turned
// into comments (a log whose last section is dated later, say after the
// clock was wrong once). Only these sections are read and written, plus the
// earlier days the walk back reaches.
InPlace appendInPlace(QFile& file, LogIndex& index, const LogEntry& entry, const QString& point,
                      LogWriteResult& result)
{
    const qint64 size = index.file.size;
    const qint64 day = dayOfStart(entry.start);
    if (!index.last || index.last->end != size)
        return InPlace::NotTaken;
    if (!index.scanned && !scanSections(file, size, index))
        return InPlace::NotTaken;
    if (index.repeated.contains(day) || index.headers.back() != index.last->begin)
        return InPlace::NotTaken;

    const CompactLog::Span last = *index.last;
    const std::optional<QByteArray> tail = readSpan(file, last);
    if (!tail || !isOneWrittenSection(*tail))
        return InPlace::NotTaken;

    const auto found = index.days.constFind(day);
    const bool newDay = found == index.days.constEnd();
    const bool isLast = !newDay && *found == last.begin;
    std::optional<QByteArray> moved; // the day's section where it stands now
    if (!newDay && !isLast) {
        moved = sectionAt(file, index, *found);
        const std::optional<qsizetype> length = moved ? writtenSectionLength(*moved) : std::nullopt;
        // The journal holds the section twice (its new place and the
        // comments over its old one) and must stay one a reader takes.
        if (!length || *length > kLargestMovedSection)
            return InPlace::NotTaken;
        moved->truncate(*length);
    }

    ProfileDocument section;
    if (isLast)
        section.loadBytes(*tail);
    else if (moved)
        section.loadBytes(*moved);
    std::map<qint64, ProfileDocument> earlier;
    const LogDayLookup earlierDays = [&](qint64 d) -> const ProfileDocument* {
        if (d == day)
            return &section;
        auto it = earlier.find(d);
        if (it == earlier.end()) {
            const auto begin = index.days.constFind(d);
            if (begin == index.days.constEnd())
                return nullptr;
            const std::optional<QByteArray> bytes =
                *begin == last.begin ? tail : sectionAt(file, index, *begin);
            it = earlier.emplace(d, ProfileDocument()).first;
            if (bytes)
                it->second.loadBytes(*bytes);
        }
        return &it->second;
    };
    result.step = 2;
    result.record = appendLogRecord(section, earlierDays, entry, point, &result.cost);

    result.step = 9;
    const QByteArray rebuilt = section.toBytes(ProfileDocument::Layout::Compact);
    const qint64 from = isLast ? last.begin : size;
    const QByteArrayView oldTail = isLast ? QByteArrayView(*tail) : QByteArrayView();
    std::optional<TailPatch> patch;
    QByteArray comments;
    if (moved) {
        comments = commentedOut(*moved);
        patch = TailPatch{*found, *moved, comments};
    }
    if (!writeTailDurably(index.path, from, oldTail, rebuilt, patch))
        return InPlace::Failed;
    const CompactLog::Span written{from, from + rebuilt.size()};
    if (moved) {
        const auto at = std::lower_bound(index.headers.begin(), index.headers.end(), *found);
        if (at != index.headers.end() && *at == *found)
            index.headers.erase(at);
    }
    if (!isLast)
        index.headers.push_back(written.begin);
    index.days.insert(day, written.begin);
    index.last = written;
    const std::optional<FileIdentity> now = identityOf(index.path);
    if (!now || now->size != written.end)
        index = LogIndex();
    else
        index.file = *now;
    result.inPlace = true;
    return InPlace::Written;
}

// What is known of the log at `path` from its end, for the next append.
LogIndex indexFromEnd(QFile& file, const QString& path, const struct stat& st)
{
    LogIndex index;
    const FileIdentity identity = identityOf(st);
    if (std::optional<CompactLog::Span> last = lastSectionFromEnd(file, identity.size)) {
        index.path = path;
        index.file = identity;
        index.last = last;
    }
    return index;
}

} // namespace

bool isForeignToLog(QByteArrayView bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3);
    // The line a new log starts with, up to its date.
    const QByteArrayView header = "Tallix - Log-Datei:";
    bool other = false;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith(header))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            QByteArrayView name =
                close < 0 ? QByteArrayView() : line.sliced(1, close - 1).trimmed();
            if (name.startsWith('-'))
                name = name.sliced(1);
            if (!name.isEmpty() &&
                std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false; // a day: this is a log
        }
        other = true;
    }
    return other;
}

LogWriteResult updateLogFile(const QString& path, const QString& defaultPath, const LogEntry& entry,
                             const QString& point)
{
    LogWriteResult result;
    result.check = checkLogFile(path, defaultPath, entry.now);
    if (!result.check.ok()) {
        result.status = LogWriteResult::Status::NotCreated;
        return result;
    }

    result.step = 1;
    const QString& logPath = result.check.path;
    // Alone on the log until the record is in: readers in other processes
    // see it before or after, never in between.
    const LogFileLock lock(logPath, LogFileLock::Mode::Write);
    if (!lock.locked()) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    // An append cut short by a crash is completed (or dropped) first.
    if (replayTailJournal(logPath) == TailReplay::Failed) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    QFile file;
    struct stat st;
    if (!file.open(lock.handle(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle) ||
        ::fstat(file.handle(), &st) != 0 || st.st_size > kMaxDataFileSize) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    result.day = dayOfStart(entry.start);

    LogIndex& index = knownLog();
    QByteArray bytes;
    bool readWhole = false;
    const auto readAll = [&] {
        file.seek(0);
        bytes = file.readAll();
        readWhole = true;
        return file.error() == QFileDevice::NoError;
    };
    if (index.path != logPath || !(index.file == identityOf(st)))
        index = indexFromEnd(file, logPath, st);
    if (!index.path.isEmpty()) {
        switch (appendInPlace(file, index, entry, point, result)) {
        case InPlace::Written:
            result.status = LogWriteResult::Status::Written;
            return result;
        case InPlace::Failed:
            index = LogIndex();
            result.status = LogWriteResult::Status::NotSaved;
            return result;
        case InPlace::NotTaken:
            break;
        }
    }
    // The whole file is written anew; what is known of it is no longer true.
    index = LogIndex();
    if (!readWhole && !readAll()) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    if (isForeignToLog(bytes)) {
        result.status = LogWriteResult::Status::NotALog;
        return result;
    }
    file.close();

    bool saved = false;
    if (const std::optional<CompactLog> compact = CompactLog::index(bytes)) {
        saved = appendToCompactLog(*compact, logPath, entry, point, result);
    } else {
        // A header line, a byte order mark, comments, blank lines or blanks
        // around "=": the log is rebuilt in its own layout, and whatever stood
        // outside a section goes.
        ProfileDocument log;
        log.loadBytes(bytes);
        result.step = 2;
        result.record = appendLogRecord(log, entry, point, &result.cost);
        result.step = 9;
        saved = log.save(logPath, ProfileDocument::Layout::Compact);
    }
    result.status = saved ? LogWriteResult::Status::Written : LogWriteResult::Status::NotSaved;
    return result;
}

void indexLogFile(const QString& path)
{
    const LogFileLock lock(path, LogFileLock::Mode::Write);
    if (!lock.locked() || replayTailJournal(path) == TailReplay::Failed)
        return;
    QFile file;
    struct stat st;
    if (!file.open(lock.handle(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle) ||
        ::fstat(file.handle(), &st) != 0 || st.st_size > kMaxDataFileSize)
        return;
    LogIndex& index = knownLog();
    if (index.path == path && index.file == identityOf(st))
        return;
    index = indexFromEnd(file, path, st);
}

int appendLogRecord(ProfileDocument& log, const LogEntry& entry, const QString& point,
                    float* writtenCost)
{
    return appendLogRecord(log, wholeLog(log), entry, point, writtenCost);
}

int appendLogRecord(ProfileDocument& daySection, const LogDayLookup& earlierDays,
                    const LogEntry& entry, const QString& point, float* writtenCost)
{
    ProfileDocument& log = daySection;
    const qint64 day = dayOfStart(entry.start);
    const QString section = logSectionName(day);

    // The free number is looked for by the start key, so a record that lost
    // its start is written over.
    int n = 0;
    while (log.hasKey(section, logKey(n, logkeys::Start)))
        ++n;

    log.writeString(section, logKey(n, logkeys::Event),
                    entry.event == LogEvent::Offline ? kEventOffline : kEventUserChanged);
    log.writeString(section, logKey(n, logkeys::Connection),
                    entry.dialUp ? entry.connection : kUnknownName);
    log.writeString(section, logKey(n, logkeys::User), entry.user);
    log.writeFloat(section, logKey(n, logkeys::Start), entry.start, point);
    log.writeFloat(section, logKey(n, logkeys::Duration),
                   entry.duration.value_or(entry.now - entry.start), point);
    // The running cost covers the whole connection; the parts logged at user
    // changes come off it. Single precision, as the log has always held it.
    const LogDayLookup days = [&](qint64 d) { return d == day ? &log : earlierDays(d); };
    const float cost =
        deleteOverlappingCost(days, toSingle(entry.cost), day, point, entry.earlierParts);
    log.writeFloat(section, logKey(n, logkeys::Cost), double(cost), point);
    log.writeString(section, logKey(n, logkeys::Unit), entry.unit);
    if (entry.received && entry.sent) {
        log.writeString(section, logKey(n, logkeys::RxBytes), QString::number(*entry.received));
        log.writeString(section, logKey(n, logkeys::TxBytes), QString::number(*entry.sent));
    }
    if (writtenCost)
        *writtenCost = cost;
    return n;
}

float deleteOverlappingCost(const LogDayLookup& days, float cost, qint64 day, const QString& point,
                            int earlierParts)
{
    const auto clamped = [](float value) { return value >= 0 ? value : 0.0f; };
    float remaining = cost;
    qint64 sectionDay = day;
    int daysWithoutMatch = 0;
    bool firstSection = true;
    while (remaining > 0 && daysWithoutMatch < 10) {
        const ProfileDocument* log = days(sectionDay);
        if (!log)
            break;
        const QString section = logSectionName(sectionDay);
        int count = 0;
        while (log->hasKey(section, logKey(count, logkeys::Event)))
            ++count;
        // In the new record's own section its predecessor is the one before
        // the last; in earlier days the last record.
        int index = firstSection ? count - 2 : count - 1;
        firstSection = false;
        for (;;) {
            const QString eventKey = logKey(index, logkeys::Event);
            if (!log->hasKey(section, eventKey))
                break;
            // The connection's earlier parts end at the record that ended
            // the connection before it.
            if (log->readString(section, eventKey) != kEventUserChanged || earlierParts == 0)
                return clamped(remaining);
            if (earlierParts > 0)
                --earlierParts;
            daysWithoutMatch = 0;
            remaining -=
                toSingle(log->readFloat(section, logKey(index, logkeys::Cost), 0.0, point));
            --index;
        }
        --sectionDay;
        ++daysWithoutMatch;
    }
    return clamped(remaining);
}

} // namespace tallix
