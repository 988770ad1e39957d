// The periods of the evaluation window: what its pickers take in and what
// is built from them. A picker gets a typed date (the text is checked as the
// table's date cells and as the picker's own format, with and without its
// points) or a value stored in the settings (any number: the file may be
// damaged), comes to a date inside its range, and the other picker follows
// a choice as the chart tabs make it follow. Then the table, its totals,
// the pies, the daily chart, the weekday statistics and the old text layout
// are built for the period from a log. Checked: a date cell reads back as
// the day it was written for; the pickers' rules leave begin before end and
// the daily chart within its days; the table holds the period's records
// only, as many as it counts.
//
// The input: a byte n, n bytes of choices, the typed text up to a line
// end, and the log.
#include "FuzzSupport.h"
#include "LogCompare.h"
#include "common/DayNumber.h"
#include "evaluation/ChartData.h"
#include "evaluation/LogExport.h"
#include "evaluation/LogTable.h"
#include "evaluation/WeekdayStatistics.h"

#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>

using namespace tallix;
using namespace tallix::fuzz;

namespace {

constexpr qint64 kWalkedDays = 3 * 366;

// The range of a date picker.
const QDate kFirstDate(100, 1, 1);
const QDate kLastDate(9999, 12, 31);

// A picker set to `value`: an invalid date-time leaves it as it was; it
// keeps inside its range and to its latest date.
double pickerValue(double value, double was, QDate latest)
{
    QDateTime at = dateTimeOf(value);
    if (!at.isValid())
        return was;
    if (at.date() < kFirstDate)
        at = QDateTime(kFirstDate, at.time());
    if (at.date() > latest)
        at = QDateTime(latest, at.time());
    return dayNumberFrom(at);
}

double storedValue(FuzzedDataProvider& choose, double near)
{
    switch (choose.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return choose.ConsumeBool() ? 1e300 : -1e300;
    case 2:
        return choose.ConsumeFloatingPoint<double>();
    case 3:
        return near + choose.ConsumeIntegralInRange(-40, 40) +
               choose.ConsumeIntegralInRange(0, 1439) / 1440.0;
    default:
        return near + choose.ConsumeIntegralInRange(-3, 3) + choose.ConsumeProbability<double>();
    }
}

qint64 wholeDay(double value)
{
    return qint64(std::floor(value));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chosen = std::min<size_t>(data[0] & 0x1f, size - 1);
    FuzzedDataProvider choose(data + 1, chosen);
    QByteArrayView rest(reinterpret_cast<const char*>(data) + 1 + chosen,
                        qsizetype(size - 1 - chosen));
    const qsizetype lf = rest.indexOf('\n');
    const QString typed = QString::fromUtf8(lf < 0 ? rest : rest.first(lf));
    const QByteArrayView logBytes = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);

    const EvaluationFormat format{QStringLiteral(","), 2, 16.0};
    LogReader log(format.point);
    log.loadBytes(logBytes);
    const std::vector<qint64> days = log.days();
    const double near = days.empty() ? 45290.0 : double(days[days.size() / 2]);

    // The typed text as a date cell of the table.
    if (const std::optional<qint64> day = dayOfDateCell(typed)) {
        const QDate date = dayZero().addDays(*day);
        FUZZ_CHECK(date.isValid());
        if (date.year() >= 1000 && date.year() <= 9999)
            FUZZ_CHECK(dayOfDateCell(formatShortDate(double(*day))) == day);
    }
    // As the picker's format takes it, with and without the points.
    QDate typedDate = QDate::fromString(typed, shortDateFormat());
    if (!typedDate.isValid())
        typedDate = QDate::fromString(typed, QString(shortDateFormat()).remove(QLatin1Char('.')));
    if (typedDate.isValid()) {
        const double value = dayNumberFrom(typedDate);
        FUZZ_CHECK(dateOf(value) == typedDate);
        if (typedDate.year() >= 1000)
            FUZZ_CHECK(dayOfDateCell(formatShortDate(value)) == dayZero().daysTo(typedDate));
    }

    // Both pickers, from the settings, the typed date or one another.
    const QDate today = dateOf(near + choose.ConsumeIntegralInRange(0, 400));
    const QDate latest = choose.ConsumeBool() ? today : kLastDate;
    double begin = pickerValue(storedValue(choose, near), dayNumberFrom(today), latest);
    double end = pickerValue(storedValue(choose, near), dayNumberFrom(today), latest);
    if (typedDate.isValid())
        (choose.ConsumeBool() ? begin : end) = pickerValue(dayNumberFrom(typedDate), begin, latest);
    FUZZ_CHECK(std::isfinite(begin) && std::isfinite(end));

    const int maxDays = choose.ConsumeBool() ? kDayChartMaxDays : 0;
    const bool beginPicked = choose.ConsumeBool();
    const ChartPeriod after = beginPicked ? afterBeginPicked({begin, end}, maxDays)
                                          : afterEndPicked({begin, end}, maxDays);
    FUZZ_CHECK(wholeDay(after.begin) <= wholeDay(after.end));
    FUZZ_CHECK(beginPicked ? after.begin == begin : after.end == end);
    if (maxDays > 0)
        FUZZ_CHECK(wholeDay(after.end) - wholeDay(after.begin) <= maxDays);
    // The pickers take what the rules gave them, within their range.
    begin = pickerValue(after.begin, begin, latest);
    end = pickerValue(after.end, end, latest);
    const qint64 beginDay = wholeDay(begin);
    const qint64 endDay = wholeDay(end);

    LogProgress progress;
    const LogTable table = buildLogTable(log, {beginDay, endDay, false}, &progress);
    FUZZ_CHECK(int(table.rows.size()) == table.entryCount);
    for (const LogTableRow& row : table.rows)
        FUZZ_CHECK(row.day >= beginDay && row.day <= endDay);
    const LogTotals totals =
        logTotals(begin, end, table.entryCount, table.totalDuration, table.totalCost, format);
    FUZZ_CHECK(!totals.days.isEmpty() && !totals.entries.isEmpty());

    if (endDay < beginDay)
        return 0; // the window says the period is invalid and builds nothing
    // The charts, the statistics and the old layout walk the period day by
    // day: a period of millennia takes seconds under the sanitizers, so they
    // get periods of up to a few years here.
    if (endDay - beginDay > kWalkedDays)
        return 0;
    for (const PieKey key : {PieKey::User, PieKey::Connection}) {
        for (const PieMeasure measure : {PieMeasure::Duration, PieMeasure::Cost})
            buildPieData(log, beginDay, endDay, key, measure, format, &progress);
    }
    if (maxDays > 0) {
        const DayChartData chart =
            buildDayChartData(log, beginDay, endDay, DayMeasure::Cost, &progress);
        FUZZ_CHECK(qint64(chart.labels.size()) <= kDayChartMaxDays + 1);
    }
    chartPeriod(beginDay, endDay);
    const WeekdayTotals weekdays = buildWeekdayTotals(log, beginDay, endDay, &progress);
    statisticGrid(weekdays, format, QStringLiteral("Euro"));
    const OldLog old = buildOldLog(log, beginDay, endDay, format, &progress);
    FUZZ_CHECK(old.entries >= 0 && old.lines.size() >= 7);
    oldLogPeriod(beginDay, endDay);
    return 0;
}
