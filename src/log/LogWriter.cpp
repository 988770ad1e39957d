#include "log/LogWriter.h"

#include "common/Windows1252.h"
#include "log/CompactLog.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <map>

namespace tallix {

namespace {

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
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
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
    QFile file(result.check.path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    const QByteArray bytes = file.readAll();
    const bool read = file.error() == QFileDevice::NoError;
    file.close();
    if (!read) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    result.day = dayOfStart(entry.start);

    bool saved = false;
    if (const std::optional<CompactLog> compact = CompactLog::index(bytes)) {
        saved = appendToCompactLog(*compact, result.check.path, entry, point, result);
    } else {
        // A header line, a byte order mark, comments, blank lines or blanks
        // around "=": the log is rebuilt in its own layout, and whatever stood
        // outside a section goes.
        ProfileDocument log;
        log.loadBytes(bytes);
        result.step = 2;
        result.record = appendLogRecord(log, entry, point, &result.cost);
        result.step = 9;
        saved = log.save(result.check.path, ProfileDocument::Layout::Compact);
    }
    result.status = saved ? LogWriteResult::Status::Written : LogWriteResult::Status::NotSaved;
    return result;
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
    log.writeFloat(section, logKey(n, logkeys::Duration), entry.now - entry.start, point);
    // The running cost covers the whole connection; the parts logged at user
    // changes come off it. Single precision, as the log has always held it.
    const LogDayLookup days = [&](qint64 d) { return d == day ? &log : earlierDays(d); };
    const float cost = deleteOverlappingCost(days, float(entry.cost), day, point);
    log.writeFloat(section, logKey(n, logkeys::Cost), double(cost), point);
    log.writeString(section, logKey(n, logkeys::Unit), entry.unit);
    if (writtenCost)
        *writtenCost = cost;
    return n;
}

float deleteOverlappingCost(const LogDayLookup& days, float cost, qint64 day, const QString& point)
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
            if (log->readString(section, eventKey) != kEventUserChanged)
                return clamped(remaining);
            daysWithoutMatch = 0;
            remaining -= float(log->readFloat(section, logKey(index, logkeys::Cost), 0.0, point));
            --index;
        }
        --sectionDay;
        ++daysWithoutMatch;
    }
    return clamped(remaining);
}

} // namespace tallix
