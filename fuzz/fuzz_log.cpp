// The log reader and the evaluation built on it: the table with its totals,
// its exports, the charts, the weekday statistics, the old text layout and
// the damage report.
// The one-pass reader is also checked against the reader built on the
// profile document, which reads the file the way it is meant to be read.
#include "FuzzSupport.h"
#include "evaluation/BiffWriter.h"
#include "evaluation/ChartData.h"
#include "evaluation/LogDamage.h"
#include "evaluation/LogExport.h"
#include "evaluation/LogTable.h"
#include "evaluation/WeekdayStatistics.h"
#include "log/LogReader.h"
#include "log/ReferenceLogReader.h"

#include <algorithm>
#include <cstring>

using namespace tallix;
using namespace tallix::fuzz;

namespace {

quint64 bitsOf(double v)
{
    quint64 u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Leaves the received and sent counts out of the comparison; a difference there alone passes as
// the same record.
bool same(const LogRecord& a, const LogRecord& b)
{
    return a.number == b.number && a.event == b.event && a.connection == b.connection &&
           a.user == b.user && bitsOf(a.start) == bitsOf(b.start) &&
           bitsOf(a.duration) == bitsOf(b.duration) && bitsOf(a.cost) == bitsOf(b.cost) &&
           a.unit == b.unit && a.damaged == b.damaged;
}

// The slow reader sets the expected answers. Its day list drives the loop, so the day lists must
// be found equal first, or a day known only to the fast reader would go unnoticed.
template <typename Reader> void compare(const LogReader& fast, const Reader& slow)
{
    const std::vector<qint64> days = slow.days();
    FUZZ_CHECK(fast.days() == days);
    for (const qint64 day : days) {
        FUZZ_CHECK(fast.hasDay(day));
        FUZZ_CHECK(fast.recordCount(day) == slow.recordCount(day));
        FUZZ_CHECK(fast.highestRecordNumber(day) == slow.highestRecordNumber(day));
        const std::vector<LogRecord> a = fast.records(day);
        const std::vector<LogRecord> b = slow.records(day);
        // Must come before the loop, which indexes both vectors by the size of one.
        FUZZ_CHECK(a.size() == b.size());
        for (size_t i = 0; i < a.size(); ++i)
            FUZZ_CHECK(same(a[i], b[i]));
        // Single lookups at the edges: with three records these are -1, 3 and 4. Both readers must
        // agree on whether a record is there.
        for (const int n : {-1, int(b.size()), int(b.size()) + 1}) {
            const std::optional<LogRecord> x = fast.record(day, n);
            const std::optional<LogRecord> y = slow.record(day, n);
            FUZZ_CHECK(bool(x) == bool(y));
            if (x)
                FUZZ_CHECK(same(*x, *y));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The whole input is the log, with no leading choice bytes, so a plain log file can serve as a
    // seed.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString point = QStringLiteral(",");
    LogReader log(point);
    log.loadBytes(bytes);
    {
        ProfileDocument doc;
        doc.loadBytes(bytes);
        // Has to be built before the next line moves the document away.
        const LogReader fromDocument(doc, point);
        const reference::ProfileLogReader slow(std::move(doc), point);
        compare(log, slow);
        compare(fromDocument, slow);
    }

    const EvaluationFormat format;
    LogProgress progress;
    const LogTable table = buildLogTable(log, {0, 0, true}, &progress);
    FUZZ_CHECK(int(table.rows.size()) == table.entryCount);
    // The date parser gets the text of every column, not just the date's. The results are dropped:
    // this only looks for crashes and sanitizer reports.
    for (const LogTableRow& row : table.rows) {
        for (int column = 0; column < LogColumnCount; ++column)
            dayOfDateCell(logTableCell(row, column, format));
    }
    const LogTotals totals =
        logTotals(double(table.beginDay), double(table.endDay) + 0.5, table.entryCount,
                  table.totalDuration, table.totalCost, format);
    logTableCsv(table, format);
    const QByteArray sheet = logTableWorksheet(table, totals.lines(), format);
    // The sheet must be empty exactly when the table has more rows than a worksheet holds.
    FUZZ_CHECK(sheet.isEmpty() == !worksheetHolds(qsizetype(table.rows.size())));

    const LogDamage damage = findLogDamage(log, bytes);
    FUZZ_CHECK(damage.damagedRecords >= 0 && damage.recordsBehindGap >= 0 &&
               damage.recordsOutsideDays >= 0 && damage.linesWithoutEquals >= 0);
    FUZZ_CHECK(logDamageNote(damage).isEmpty() == !damage.any());

    const std::vector<qint64> days = log.days();
    // Without days, front() and back() below would be undefined.
    if (days.empty())
        return 0;
    // The evaluation walks every day of the period the user picks: a window
    // of two months before the log's last day, as the pickers offer it.
    const qint64 last = days.back();
    // With a last day of 45290 the window starts at 45228, or at the log's first day if that is
    // later.
    const qint64 first = std::max(days.front(), last - 62);
    for (const PieKey key : {PieKey::User, PieKey::Connection}) {
        for (const PieMeasure measure : {PieMeasure::Duration, PieMeasure::Cost})
            buildPieData(log, first, last, key, measure, format, &progress);
    }
    // The chart's own limit can shorten the window further, but never moves its start before
    // first.
    for (const DayMeasure measure : {DayMeasure::Cost, DayMeasure::Volume})
        buildDayChartData(log, std::max(first, last - kDayChartMaxDays), last, measure, &progress);
    const WeekdayTotals weekdays = buildWeekdayTotals(log, first, last, &progress);
    statisticGrid(weekdays, format, QStringLiteral("Euro"));
    const OldLog old = buildOldLog(log, first, last, format, &progress);
    textFileBytes(old.lines);
    return 0;
}
