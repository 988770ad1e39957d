#include "log/LogWriter.h"

#include "common/Windows1252.h"
#include "log/CompactLog.h"
#include "log/LogFileLock.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sys/stat.h>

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

// Where the sections of a log in the writer's layout lie, kept from one
// append to the next for as long as the file is as this process left it.
struct LogIndex
{
    QString path; // empty: nothing known
    FileIdentity file;
    QHash<qint64, CompactLog::Span> days; // the first section of each day
    std::optional<CompactLog::Span> last;
};

LogIndex& knownLog()
{
    static LogIndex index;
    return index;
}

LogIndex indexOf(const CompactLog& log, const QString& path, const FileIdentity& file)
{
    LogIndex index;
    index.path = path;
    index.file = file;
    index.days.reserve(log.sections().size());
    for (auto it = log.sections().cbegin(); it != log.sections().cend(); ++it) {
        if (const std::optional<qint64> day = dayOfName(it.key()))
            index.days.insert(*day, it.value());
    }
    index.last = log.lastSection();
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

enum class InPlace
{
    NotTaken, // the record's section lies inside the file, or the end is not as known
    Written,
    Failed, // the file could not be written; it stays as it was
};

// The usual append: the record's day is the file's last section, or a new
// day after it. Only the last section is read (and checked to be in the
// writer's layout), plus the earlier days the walk back reaches; the new
// section replaces it in place.
InPlace appendInPlace(QFile& file, LogIndex& index, const LogEntry& entry, const QString& point,
                      LogWriteResult& result)
{
    const qint64 size = index.file.size;
    const qint64 day = dayOfStart(entry.start);
    const CompactLog::Span end{size, size};
    const CompactLog::Span last = index.last.value_or(end);
    const auto found = index.days.constFind(day);
    const bool newDay = found == index.days.constEnd();
    if (!newDay && found->end != size)
        return InPlace::NotTaken;

    const std::optional<QByteArray> tail = readSpan(file, last);
    if (!tail)
        return InPlace::NotTaken;
    if (index.last) {
        const std::optional<CompactLog> check = CompactLog::index(*tail);
        if (!check || !check->lastSection() || check->lastSection()->begin != 0)
            return InPlace::NotTaken;
    }

    ProfileDocument section;
    if (!newDay)
        section.loadBytes(*tail);
    std::map<qint64, ProfileDocument> earlier;
    const LogDayLookup earlierDays = [&](qint64 d) -> const ProfileDocument* {
        if (d == day)
            return &section;
        auto it = earlier.find(d);
        if (it == earlier.end()) {
            const auto span = index.days.constFind(d);
            if (span == index.days.constEnd())
                return nullptr;
            const std::optional<QByteArray> bytes =
                span->begin == last.begin ? tail : readSpan(file, *span);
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
    const CompactLog::Span replaced = newDay ? end : last;
    const QByteArrayView oldTail = newDay ? QByteArrayView() : QByteArrayView(*tail);
    if (!writeTailDurably(index.path, replaced.begin, oldTail, rebuilt))
        return InPlace::Failed;
    const CompactLog::Span written{replaced.begin, replaced.begin + rebuilt.size()};
    index.days.insert(day, written);
    index.last = written;
    const std::optional<FileIdentity> now = identityOf(index.path);
    if (!now || now->size != written.end)
        index.path.clear();
    else
        index.file = *now;
    result.inPlace = true;
    return InPlace::Written;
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
    if (index.path != logPath || !(index.file == identityOf(st))) {
        index = LogIndex();
        if (!readAll()) {
            result.status = LogWriteResult::Status::NotOpened;
            return result;
        }
        if (isForeignToLog(bytes)) {
            result.status = LogWriteResult::Status::NotALog;
            return result;
        }
        if (const std::optional<CompactLog> compact = CompactLog::index(bytes))
            index = indexOf(*compact, logPath, identityOf(st));
    }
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
    index = LogIndex();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || isForeignToLog(bytes))
        return;
    if (const std::optional<CompactLog> compact = CompactLog::index(bytes))
        index = indexOf(*compact, path, identityOf(st));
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
