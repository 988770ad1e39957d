#pragma once

#include "evaluation/LogTable.h"

#include <QString>
#include <array>

namespace tallix {

class LogReader;

// Connections, time and cost of a period by day of the week.
struct WeekdayRow
{
    int count = 0;
    double duration = 0; // days
    double cost = 0;     // large currency unit
};

// Rows 0..6 are Sunday .. Saturday, then Monday to Friday, Saturday and
// Sunday, and all days.
enum WeekdayTotalsRow
{
    RowSunday = 0,
    RowSaturday = 6,
    RowWorkdays = 7,
    RowWeekend = 8,
    RowAll = 9,
    WeekdayRowCount = 10,
};
using WeekdayTotals = std::array<WeekdayRow, WeekdayRowCount>;

// The row of a day's weekday: 0 for Sunday .. 6 for Saturday.
int weekdayRow(qint64 day);

// Each record counts once, whole, for the day of its section.
WeekdayTotals buildWeekdayTotals(const LogReader& log, qint64 beginDay, qint64 endDay,
                                 LogProgress* progress = nullptr);

// The grid: a header row and ten rows of six columns. Screen row r (1..10)
// shows totals row statisticRowOrder()[r - 1].
enum StatisticColumn
{
    StatName,
    StatCount,
    StatDuration,
    StatDurationEach,
    StatCost,
    StatCostEach,
    StatisticColumnCount,
};
using StatisticLine = std::array<QString, StatisticColumnCount>;
using StatisticGrid = std::array<StatisticLine, WeekdayRowCount + 1>;

const std::array<int, WeekdayRowCount>& statisticRowOrder();

// The texts of the grid; rows without connections show zeros. `unit` is
// the setting Einheit.
StatisticGrid statisticGrid(const WeekdayTotals& totals, const EvaluationFormat& format,
                            const QString& unit);

} // namespace tallix
