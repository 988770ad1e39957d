#include "log/LogWriter.h"

#include "storage/ProfileDocument.h"
#include "storage/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace tallix {

namespace {

qint64 dayOfStart(double start)
{
    // Toward zero, as the integer part of a date-time value.
    if (!std::isfinite(start) || std::fabs(start) > 1e15)
        return 0;
    return qint64(std::trunc(start));
}

// Through a temporary file renamed over the log. The buffer is flushed and
// checked before the rename: QSaveFile (Qt 6.4) commits a temporary file whose
// last buffered write failed, which would put a cut-off log in place of a
// whole one (seen with a full disk or a file size limit).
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
    ProfileDocument log;
    if (!log.load(result.check.path)) {
        result.status = LogWriteResult::Status::NotOpened;
        return result;
    }
    result.step = 2;
    result.record = appendLogRecord(log, entry, point, &result.cost);
    result.day = dayOfStart(entry.start);

    result.step = 9;
    // The log's own layout: whatever stood outside a section, the header line
    // of a new file included, goes.
    if (!log.save(result.check.path, ProfileDocument::Layout::Compact)) {
        result.status = LogWriteResult::Status::NotSaved;
        return result;
    }
    result.status = LogWriteResult::Status::Written;
    return result;
}

int appendLogRecord(ProfileDocument& log, const LogEntry& entry, const QString& point,
                    float* writtenCost)
{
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
    const float cost = deleteOverlappingCost(log, float(entry.cost), day, point);
    log.writeFloat(section, logKey(n, logkeys::Cost), double(cost), point);
    log.writeString(section, logKey(n, logkeys::Unit), entry.unit);
    if (writtenCost)
        *writtenCost = cost;
    return n;
}

float deleteOverlappingCost(const ProfileDocument& log, float cost, qint64 day,
                            const QString& point)
{
    const auto clamped = [](float value) { return value >= 0 ? value : 0.0f; };
    float remaining = cost;
    qint64 sectionDay = day;
    int daysWithoutMatch = 0;
    bool firstSection = true;
    while (remaining > 0 && daysWithoutMatch < 10) {
        const QString section = logSectionName(sectionDay);
        if (!log.hasSection(section))
            break;
        int count = 0;
        while (log.hasKey(section, logKey(count, logkeys::Event)))
            ++count;
        // In the new record's own section its predecessor is the one before
        // the last; in earlier days the last record.
        int index = firstSection ? count - 2 : count - 1;
        firstSection = false;
        for (;;) {
            const QString eventKey = logKey(index, logkeys::Event);
            if (!log.hasKey(section, eventKey))
                break;
            // The connection's earlier parts end at the record that ended
            // the connection before it.
            if (log.readString(section, eventKey) != kEventUserChanged)
                return clamped(remaining);
            daysWithoutMatch = 0;
            remaining -= float(log.readFloat(section, logKey(index, logkeys::Cost), 0.0, point));
            --index;
        }
        --sectionDay;
        ++daysWithoutMatch;
    }
    return clamped(remaining);
}

} // namespace tallix
