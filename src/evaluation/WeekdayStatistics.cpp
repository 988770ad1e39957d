/*
 * Sums the log's connections, time and cost by day of the week and turns the sums into the texts
 * of a grid. Building walks a range of days and adds each record to several rows of a totals
 * array. The grid step then needs only that array, so it can run again with another format or unit
 * without reading the log.
 */
#include "evaluation/WeekdayStatistics.h"

#include "common/DayNumber.h"
#include "log/LogReader.h"

namespace tallix {

// Sunday's 7 wraps to 0 while Monday to Saturday keep 1 to 6, which matches RowSunday and
// RowSaturday.
int weekdayRow(qint64 day)
{
    // Qt counts Monday 1 .. Sunday 7.
    return dayZero().addDays(day).dayOfWeek() % 7;
}

WeekdayTotals buildWeekdayTotals(const LogReader& log, qint64 beginDay, qint64 endDay,
                                 LogProgress* progress)
{
    WeekdayTotals totals{};
    if (progress) {
        progress->maximum = int(qMax<qint64>(0, endDay - beginDay));
        progress->position = 0;
    }
    // Both ends are included; a beginDay after endDay leaves all rows zero.
    for (qint64 day = beginDay; day <= endDay; ++day) {
        if (progress)
            ++progress->position;
        const int count = log.hasDay(day) ? log.recordCount(day) : 0;
        if (count == 0)
            continue;
        const int row = weekdayRow(day);
        const int group = row == RowSunday || row == RowSaturday ? RowWeekend : RowWorkdays;
        for (int n = 0; n < count; ++n) {
            const std::optional<LogRecord> r = log.record(day, n);
            if (!r)
                break;
            // The rows overlap: a Saturday record goes into rows 6, 8 and 9, so adding up all ten
            // rows would count it three times.
            for (int target : {row, group, int(RowAll)}) {
                WeekdayRow& t = totals[size_t(target)];
                ++t.count;
                t.duration += r->duration;
                t.cost += r->cost;
            }
        }
    }
    return totals;
}

const std::array<int, WeekdayRowCount>& statisticRowOrder()
{
    static const std::array<int, WeekdayRowCount> order{1, 2, 3, 4, 5, 6, 0, 7, 8, 9};
    return order;
}

namespace {

const std::array<QString, WeekdayRowCount>& rowNames()
{
    // By totals row.
    static const std::array<QString, WeekdayRowCount> names{
        QStringLiteral("Sonntag:"),  QStringLiteral("Montag:"),     QStringLiteral("Dienstag:"),
        QStringLiteral("Mittwoch:"), QStringLiteral("Donnerstag:"), QStringLiteral("Freitag:"),
        QStringLiteral("Samstag:"),  QStringLiteral("Mo. - Fr.:"),  QStringLiteral("Sa. + So.:"),
        QStringLiteral("Gesamt:")};
    return names;
}

} // namespace

StatisticGrid statisticGrid(const WeekdayTotals& totals, const EvaluationFormat& format,
                            const QString& unit)
{
    StatisticGrid grid;
    grid[0] = {QString(),
               QStringLiteral("Verbin- dungen"),
               QStringLiteral("Zeit gesamt"),
               QStringLiteral("Zeit / Verbindung"),
               QStringLiteral("Kosten gesamt"),
               QStringLiteral("Kosten / Verbindung")};
    const QString money = QLatin1Char(' ') + unit;
    for (size_t line = 1; line < grid.size(); ++line) {
        const int row = statisticRowOrder()[line - 1];
        const WeekdayRow& t = totals[size_t(row)];
        StatisticLine& out = grid[line];
        out[StatName] = rowNames()[size_t(row)];
        // Handled apart because the averages below divide by the count.
        if (t.count == 0) {
            out[StatCount] = QStringLiteral("0");
            out[StatDuration] = out[StatDurationEach] = QStringLiteral("00:00:00");
            out[StatCost] = out[StatCostEach] = QLatin1Char('0') + money;
            continue;
        }
        out[StatCount] = QString::number(t.count);
        out[StatDuration] = formatDuration(t.duration);
        // Averaged in days before formatting: 0.5 days over 4 connections is 0.125, three hours
        // each.
        out[StatDurationEach] = formatDuration(t.duration / t.count);
        out[StatCost] = moneyText(t.cost, format) + money;
        out[StatCostEach] = moneyText(t.cost / t.count, format) + money;
    }
    return grid;
}

} // namespace tallix
