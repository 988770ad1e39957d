#include "evaluation/LogEditing.h"

#include "log/LogFileLock.h"
#include "log/LogFormat.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"

namespace tallix {

namespace {

const QStringView kSuffixes[] = {logkeys::Event, logkeys::Connection, logkeys::User,
                                 logkeys::Start, logkeys::Duration,   logkeys::Cost,
                                 logkeys::Unit,  logkeys::RxBytes,    logkeys::TxBytes};

bool hasRecord(const ProfileDocument& log, const QString& section, int n)
{
    return log.hasKey(section, logKey(n, logkeys::Event));
}

LogTableRow rowOf(const ProfileDocument& log, const QString& section, qint64 day, int n,
                  const QString& point)
{
    LogTableRow row;
    row.day = day;
    row.record = n;
    row.start = log.readFloat(section, logKey(n, logkeys::Start), 0, point);
    row.duration = log.readFloat(section, logKey(n, logkeys::Duration), 0, point);
    row.cost = log.readFloat(section, logKey(n, logkeys::Cost), 0, point);
    row.unit = log.readString(section, logKey(n, logkeys::Unit));
    const QString connection = logKey(n, logkeys::Connection);
    row.connection =
        log.hasKey(section, connection) ? log.readString(section, connection) : kUnknownName;
    const QString user = logKey(n, logkeys::User);
    row.user = log.hasKey(section, user) ? log.readString(section, user) : kUnknownName;
    return row;
}

bool matches(const LogTableRow& row, const LogTableCells& cells, const EvaluationFormat& format)
{
    // Not the date (the section says it) and not the net cost.
    for (const int column : {ColStart, ColEnd, ColDuration, ColCost, ColConnection, ColUser}) {
        if (logTableCell(row, column, format).compare(cells[size_t(column)], Qt::CaseInsensitive) !=
            0)
            return false;
    }
    return true;
}

} // namespace

DeletedLogEntry deleteLogEntry(ProfileDocument& log, const LogTableCells& cells,
                               const EvaluationFormat& format)
{
    DeletedLogEntry result;
    const std::optional<qint64> day = dayOfDateCell(cells[ColDate]);
    if (!day)
        return result;
    const QString section = logSectionName(*day);
    for (int n = 0; hasRecord(log, section, n); ++n) {
        const LogTableRow row = rowOf(log, section, *day, n, format.point);
        if (!matches(row, cells, format))
            continue;
        result.deleted = true;
        result.day = *day;
        result.record = n;
        result.duration = row.duration;
        result.cost = row.cost;
        for (const QStringView suffix : kSuffixes)
            log.removeKey(section, logKey(n, suffix));
        int last = n;
        for (int later = n + 1; hasRecord(log, section, later); ++later) {
            for (const QStringView suffix : kSuffixes) {
                const QString from = logKey(later, suffix);
                const QString to = logKey(later - 1, suffix);
                // A key the later record lacks stays missing one number down.
                if (log.hasKey(section, from))
                    log.writeString(section, to, log.readString(section, from));
                else
                    log.removeKey(section, to);
            }
            last = later;
        }
        if (last > n) {
            for (const QStringView suffix : kSuffixes)
                log.removeKey(section, logKey(last, suffix));
        } else if (n == 0) {
            log.eraseSection(section);
        }
        return result;
    }
    return result;
}

LogDeletion deleteLogEntries(const QString& path, const std::vector<LogTableCells>& rows,
                             const EvaluationFormat& format,
                             const std::function<void(int)>& afterRow)
{
    LogDeletion result;
    // No append may fall between reading the file and writing it back.
    const std::lock_guard lock(logFileMutex());
    // Nor an append of another process; readers wait for the file written back.
    const LogFileLock fileLock(path, LogFileLock::Mode::Write);
    if (!fileLock.locked()) {
        result.status = LogDeletion::Status::NotOpened;
        return result;
    }
    replayTailJournal(path); // an append cut short by a crash
    ProfileDocument log;
    if (!log.load(path)) {
        result.status = LogDeletion::Status::NotOpened;
        return result;
    }
    bool changed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        result.entries.push_back(deleteLogEntry(log, rows[i], format));
        changed |= result.entries.back().deleted;
        if (afterRow)
            afterRow(int(i + 1));
    }
    if (changed && !log.save(path, ProfileDocument::Layout::Compact)) {
        result.status = LogDeletion::Status::NotSaved;
        for (DeletedLogEntry& entry : result.entries)
            entry = DeletedLogEntry();
    }
    return result;
}

} // namespace tallix
