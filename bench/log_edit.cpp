// The evaluation's writes on a long log, the way of this build beside the
// way before it (kept here), one fresh process per run for
// bench/compare_edit.sh, which reads the peak memory.
//   bench_log_edit --delete old|new FILE       deletes one record of the log's middle day
//   bench_log_edit --csv old|new FILE OUT      exports the whole log as the table's CSV
//   bench_log_edit --text old|new FILE OUT     saves the whole log in the old text layout
// "old": the whole log as a profile document, and the export built whole in
// memory before it is written; "new": the program's own functions.
#include "evaluation/LogEditing.h"
#include "evaluation/LogExport.h"
#include "evaluation/LogTable.h"
#include "log/LogReader.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"

#include <cstdio>
#include <cstring>

using namespace tallix;

namespace {

EvaluationFormat format()
{
    EvaluationFormat f;
    f.point = QStringLiteral(",");
    return f;
}

bool load(LogReader& reader, const QString& path)
{
    return reader.load(path) == LogReader::Status::Loaded && !reader.days().empty();
}

// The cells of the first record of the log's middle day, as the table shows
// them.
std::optional<LogTableCells> middleRow(const QString& path)
{
    LogReader reader(format().point);
    if (!load(reader, path))
        return std::nullopt;
    const std::vector<qint64> days = reader.days();
    const qint64 day = days[days.size() / 2];
    const LogTable table = buildLogTable(reader, {day, day, false});
    if (table.rows.empty())
        return std::nullopt;
    LogTableCells cells;
    for (int c = 0; c < LogColumnCount; ++c)
        cells[size_t(c)] = logTableCell(table.rows.back(), c, format());
    return cells;
}

int deleteOne(bool old, const QString& path)
{
    const std::optional<LogTableCells> cells = middleRow(path);
    if (!cells)
        return 1;
    bool deleted = false;
    if (old) {
        ProfileDocument log;
        if (!log.load(path))
            return 1;
        deleted = deleteLogEntry(log, *cells, format()).deleted &&
                  log.save(path, ProfileDocument::Layout::Compact);
    } else {
        const LogDeletion result = deleteLogEntries(path, {*cells}, format());
        deleted = result.status == LogDeletion::Status::Done && result.entries[0].deleted;
    }
    std::printf("%s\n", deleted ? "deleted" : "not deleted");
    return deleted ? 0 : 1;
}

int csv(bool old, const QString& path, const QString& out)
{
    LogReader reader(format().point);
    if (!load(reader, path))
        return 1;
    const LogTable table = buildLogTable(reader, {0, 0, true});
    bool written = false;
    if (old) {
        written = writeFileAtomically(out, {logTableCsv(table, format())});
    } else {
        AtomicFileWriter file(out);
        writeLogTableCsv(table, format(), [&file](QByteArrayView line) { file.write(line); });
        written = file.commit();
    }
    std::printf("%zu rows\n", table.rows.size());
    return written ? 0 : 1;
}

int text(bool old, const QString& path, const QString& out)
{
    LogReader reader(format().point);
    if (!load(reader, path))
        return 1;
    const qint64 first = reader.days().front();
    const qint64 last = reader.days().back();
    bool written = false;
    if (old) {
        // What the window did: the lines, the text box's one string, and the
        // lines split again for the file.
        const QString whole = buildOldLog(reader, first, last, format()).lines.join(u'\n');
        written = writeFileAtomically(out, {textFileBytes(whole.split(u'\n'))});
    } else {
        OldLogBuilder builder(reader, first, last, format());
        AtomicFileWriter file(out);
        QStringList lines;
        QByteArray bytes;
        while (builder.next(256, lines)) {
            bytes.clear();
            for (const QString& line : lines)
                appendTextFileLine(bytes, line);
            lines.clear();
            file.write(bytes);
        }
        written = file.commit();
    }
    std::printf("written\n");
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4) {
        const bool old = std::strcmp(argv[2], "old") == 0;
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (std::strcmp(argv[1], "--delete") == 0 && argc == 4)
            return deleteOne(old, path);
        if (std::strcmp(argv[1], "--csv") == 0 && argc == 5)
            return csv(old, path, QString::fromLocal8Bit(argv[4]));
        if (std::strcmp(argv[1], "--text") == 0 && argc == 5)
            return text(old, path, QString::fromLocal8Bit(argv[4]));
    }
    std::fprintf(stderr, "usage: bench_log_edit --delete old|new FILE | --csv old|new FILE OUT | "
                         "--text old|new FILE OUT\n");
    return 2;
}
