// Deleting entries of the log table from the log file: the pass that streams
// the file through once, parsing only the sections of the rows' days. Rows
// are taken from the table of the input log (the same row twice, a cell in
// other case, a cell changed, the empty last row, rows of days that have no
// section) and deleted from the file; the result is checked against the
// same rows deleted one by one from the log read whole: the same records
// found, and the file reading back as that log. A deletion that finds
// nothing leaves the file as it was, and nothing but the log is left in its
// folder.
//
// The input: a byte n, n bytes that choose the rows, and the log file.
#include "FuzzSupport.h"
#include "LogCompare.h"
#include "evaluation/LogEditing.h"
#include "evaluation/LogTable.h"
#include "log/LogFormat.h"
#include "storage/ProfileDocument.h"

#include <QDir>
#include <fuzzer/FuzzedDataProvider.h>

using namespace tallix;
using namespace tallix::fuzz;

namespace {

QString folder;

LogTableCells cellsOf(const LogTableRow& row, const EvaluationFormat& format)
{
    LogTableCells cells;
    for (int column = 0; column < LogColumnCount; ++column)
        cells[size_t(column)] = logTableCell(row, column, format);
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    folder = scratchFolder("deletion");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chosen = std::min<size_t>(data[0] & 0x3f, size - 1);
    FuzzedDataProvider choose(data + 1, chosen);
    const QByteArrayView log(reinterpret_cast<const char*>(data) + 1 + chosen,
                             qsizetype(size - 1 - chosen));

    const EvaluationFormat format{QStringLiteral(","), 2, 16.0};
    LogReader reader(format.point);
    reader.loadBytes(log);
    const LogTable table = buildLogTable(reader, {0, 0, true});

    std::vector<LogTableCells> rows;
    const int count = choose.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < count; ++i) {
        LogTableCells cells;
        if (!table.rows.empty())
            cells =
                cellsOf(table.rows[choose.ConsumeIntegralInRange<size_t>(0, table.rows.size() - 1)],
                        format);
        switch (choose.ConsumeIntegralInRange(0, 7)) {
        case 0: // a cell in other case
            cells[ColConnection] = cells[ColConnection].toUpper();
            cells[ColUser] = cells[ColUser].toLower();
            break;
        case 1: // a cell that matches nothing
            cells[size_t(choose.ConsumeIntegralInRange(0, LogColumnCount - 1))] +=
                QStringLiteral("x");
            break;
        case 2: // the empty last row
            cells = LogTableCells();
            break;
        case 3: // a day without a section, or another one's
            cells[ColDate] = formatShortDate(double(choose.ConsumeIntegralInRange(-1000, 80000)));
            break;
        default:
            break;
        }
        rows.push_back(cells);
    }

    const QString path = folder + QStringLiteral("/Tallix.log");
    replaceFile(path, log);
    int reported = 0;
    const LogDeletion deletion = deleteLogEntries(path, rows, format, [&](int done) {
        FUZZ_CHECK(done > reported && done <= int(rows.size()));
        reported = done;
    });
    FUZZ_CHECK(deletion.status == LogDeletion::Status::Done);
    FUZZ_CHECK(deletion.entries.size() == rows.size());
    FUZZ_CHECK(reported == int(rows.size()));
    FUZZ_CHECK(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
               QStringList{QStringLiteral("Tallix.log")});

    // The same rows deleted one by one from the log read whole.
    ProfileDocument expected;
    expected.loadBytes(log);
    bool any = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DeletedLogEntry one = deleteLogEntry(expected, rows[i], format);
        const DeletedLogEntry& streamed = deletion.entries[i];
        FUZZ_CHECK(one.deleted == streamed.deleted);
        if (one.deleted) {
            FUZZ_CHECK(one.day == streamed.day && one.record == streamed.record);
            FUZZ_CHECK(bitsOf(one.duration) == bitsOf(streamed.duration));
            FUZZ_CHECK(bitsOf(one.cost) == bitsOf(streamed.cost));
        }
        any |= one.deleted;
    }
    const QByteArray after = readFile(path);
    if (!any) {
        FUZZ_CHECK(after == log);
        return 0;
    }
    // A day whose only record went loses its section. The log read whole
    // loses every section of the day's name with it; the file keeps a later
    // one, which readers passed over before, as the log's own editors did.
    const LogReader whole(expected, format.point);
    std::vector<qint64> gone;
    for (const DeletedLogEntry& entry : deletion.entries) {
        if (entry.deleted && !whole.hasDay(entry.day) &&
            log.count(logSectionName(entry.day).toLatin1()) > 1)
            gone.push_back(entry.day);
    }
    LogReader written(format.point);
    written.loadBytes(after);
    checkSameLog(written, whole, gone);
    return 0;
}
