#include "evaluation/LogEditing.h"

#include "log/CompactLog.h"
#include "log/LogFileLock.h"
#include "log/LogFormat.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"

#include <QFile>
#include <cstring>
#include <map>
#include <optional>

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

namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The name of a section line as a profile read takes it ("[" first after
// blanks, the name up to the first "]", trimmed); empty when the line is none.
std::optional<QByteArrayView> sectionLineName(QByteArrayView line)
{
    while (!line.isEmpty() && isBlankByte(line.front()))
        line = line.sliced(1);
    if (line.isEmpty() || line.front() != '[')
        return std::nullopt;
    const qsizetype close = line.indexOf(']', 1);
    if (close < 0)
        return std::nullopt;
    QByteArrayView name = line.sliced(1, close - 1);
    while (!name.isEmpty() && isBlankByte(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && isBlankByte(name.back()))
        name.chop(1);
    return name;
}

// One section as the log is always written back: as it stands when it is
// laid out that way already, rebuilt otherwise.
QByteArray writtenBack(QByteArrayView section)
{
    const std::optional<CompactLog> compact = CompactLog::index(section);
    if (compact && compact->lastSection() && compact->lastSection()->begin == 0)
        return section.toByteArray();
    ProfileDocument rebuilt;
    rebuilt.loadBytes(section);
    return rebuilt.toBytes(ProfileDocument::Layout::Compact);
}

} // namespace

LogDeletion deleteLogEntries(const QString& path, const std::vector<LogTableCells>& rows,
                             const EvaluationFormat& format,
                             const std::function<void(int)>& afterRow)
{
    LogDeletion result;
    result.entries.resize(rows.size());
    // The rows by the section of their day, each day's in the order given.
    std::map<QByteArray, std::vector<size_t>> byDay;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (const std::optional<qint64> day = dayOfDateCell(rows[i][ColDate]))
            byDay[logSectionName(*day).toLatin1()].push_back(i);
    }
    int rowsDone = int(rows.size());
    for (const auto& [name, dayRows] : byDay)
        rowsDone -= int(dayRows.size());
    if (afterRow && rowsDone > 0)
        afterRow(rowsDone);

    // No append may fall between reading the file and writing it back.
    const std::lock_guard lock(logFileMutex());
    // Nor an append of another process; readers wait for the file written back.
    const LogFileLock fileLock(path, LogFileLock::Mode::Write);
    if (!fileLock.locked()) {
        result.status = LogDeletion::Status::NotOpened;
        result.entries.clear();
        return result;
    }
    // An append cut short by a crash is completed first; a log whose
    // journal cannot be applied is not rewritten under it.
    if (replayTailJournal(path) == TailReplay::Failed) {
        result.status = LogDeletion::Status::NotOpened;
        result.entries.clear();
        return result;
    }
    QFile file;
    if (!file.open(fileLock.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        result.status = LogDeletion::Status::NotOpened;
        result.entries.clear();
        return result;
    }
    if (byDay.empty())
        return result; // nothing can match: the file stays as it is

    // The file streamed through once into its new version: every section
    // as it is written back, the rows' days with their records deleted.
    // Only a piece of the file and one section are held at a time.
    AtomicFileWriter out(path);
    bool changed = false;
    bool unreadable = false;
    QByteArray section; // the section being gathered, from its section line
    bool inSection = false;
    const auto endSection = [&] {
        if (!inSection)
            return;
        const qsizetype lf = section.indexOf('\n');
        const QByteArrayView header(section.constData(), lf < 0 ? section.size() : lf);
        const auto found = byDay.find(sectionLineName(header)->toByteArray());
        if (found == byDay.end()) {
            out.write(writtenBack(section));
        } else {
            ProfileDocument day;
            day.loadBytes(section);
            for (const size_t i : found->second) {
                result.entries[i] = deleteLogEntry(day, rows[i], format);
                changed |= result.entries[i].deleted;
            }
            rowsDone += int(found->second.size());
            if (afterRow)
                afterRow(rowsDone);
            // Only the first section of a name counts.
            byDay.erase(found);
            out.write(day.toBytes(ProfileDocument::Layout::Compact));
        }
        section.clear();
        inSection = false;
    };
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qsizetype filled = 0;
    bool atStart = true;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than the buffer
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            unreadable = true;
            break;
        }
        filled += qsizetype(got);
        const bool atEnd = got == 0;
        QByteArrayView rest(buffer.constData(), filled);
        if (atStart) {
            if (rest.size() < 3 && !atEnd)
                continue;
            atStart = false;
            if (rest.startsWith("\xef\xbb\xbf"))
                rest = rest.sliced(3);
        }
        while (!rest.isEmpty()) {
            const qsizetype lf = rest.indexOf('\n');
            if (lf < 0 && !atEnd)
                break;
            const QByteArrayView line = lf < 0 ? rest : rest.first(lf + 1);
            rest = rest.sliced(line.size());
            if (sectionLineName(line)) {
                endSection();
                inSection = true;
            }
            // Lines before the first section are not written back.
            if (inSection)
                section.append(line.data(), line.size());
        }
        const qsizetype used = filled - rest.size();
        std::memmove(buffer.data(), buffer.constData() + used, size_t(rest.size()));
        filled = rest.size();
        if (atEnd)
            break;
    }
    if (unreadable) {
        result.status = LogDeletion::Status::NotOpened;
        result.entries.clear();
        return result;
    }
    endSection();
    if (afterRow && !byDay.empty()) {
        for (const auto& [name, dayRows] : byDay)
            rowsDone += int(dayRows.size());
        afterRow(rowsDone);
    }
    if (changed && !out.commit()) {
        result.status = LogDeletion::Status::NotSaved;
        result.entries.assign(rows.size(), DeletedLogEntry());
    }
    return result;
}

} // namespace tallix
