/*
 * Builds the evaluation table from the log and makes the texts shown for it. buildLogTable walks
 * the log's days from newest to oldest and copies the raw values of each record in the period into
 * rows, adding up duration and cost on the way. Text is made only later, by logTableCell for a
 * single cell and logTotals for the summary, both using the number settings in EvaluationFormat.
 * dayOfDateCell goes the other way and turns a date cell back into a day number.
 */
#include "evaluation/LogTable.h"

#include "common/DayNumber.h"
#include "log/LogFormat.h"
#include "log/LogReader.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tallix {

QString moneyText(double amount, const EvaluationFormat& format)
{
    return formatFixed(amount, format.decimals, format.point);
}

const std::array<QString, LogColumnCount>& logTableHeaders()
{
    static const std::array<QString, LogColumnCount> headers{QStringLiteral("Datum"),
                                                             QStringLiteral("Verb.-Start"),
                                                             QStringLiteral("Verb.-Ende"),
                                                             QStringLiteral("Dauer"),
                                                             QStringLiteral("Kosten (o. MwSt)"),
                                                             QStringLiteral("Kosten"),
                                                             QStringLiteral("Verbindung"),
                                                             QStringLiteral("Benutzer"),
                                                             QStringLiteral("Volumen")};
    return headers;
}

namespace {

// "dd.mm.yy" whatever the locale.
QString dateCell(qint64 day)
{
    // Day numbers count from dayZero. Only the last two digits of the year are kept, 2007 as 07,
    // so dayOfDateCell has to choose the century when reading the cell back.
    const QDate date = dayZero().addDays(day);
    return formatInteger(date.day(), 2) + QLatin1Char('.') + formatInteger(date.month(), 2) +
           QLatin1Char('.') + formatInteger(date.year() % 100, 2);
}

} // namespace

QString logTableCell(const LogTableRow& row, int column, const EvaluationFormat& format)
{
    switch (column) {
    case ColDate:
        return dateCell(row.day);
    case ColStart:
        return formatLongTime(row.start);
    case ColEnd:
        return formatLongTime(row.start + row.duration);
    case ColDuration:
        return formatDuration(row.duration);
    case ColNetCost:
        // Takes the tax out of the gross cost: at 16 percent, 116 gives 116 * 100 / 116 = 100.
        return moneyText(row.cost * 100 / (format.mwst + 100), format) + QLatin1Char(' ') +
               row.unit;
    case ColCost:
        return moneyText(row.cost, format) + QLatin1Char(' ') + row.unit;
    case ColConnection:
        return row.connection;
    case ColUser:
        return row.user;
    case ColVolume:
        // Both directions are needed; a record with just one of them shows an empty cell, not a
        // partial sum.
        return row.received && row.sent ? formatVolume(*row.received + *row.sent, format.point)
                                        : QString();
    default:
        return QString();
    }
}

void LogTable::reverse()
{
    std::reverse(rows.begin(), rows.end());
}

LogTable buildLogTable(const LogReader& log, const LogTableRequest& request, LogProgress* progress)
{
    LogTable table;
    table.beginDay = request.beginDay;
    table.endDay = request.endDay;
    // Must be in ascending order: front and back give the period when loading all, and the walk
    // below stops at the first day that is too old.
    const std::vector<qint64> days = log.days();
    // An empty log keeps the requested period, as there is no first or last day to take.
    if (request.loadAll && !days.empty()) {
        table.beginDay = days.front();
        table.endDay = days.back();
    }
    if (progress) {
        // Counts the sections outside the period too, so position can stop short of maximum when
        // the walk ends early.
        progress->maximum = int(days.size());
        progress->position = 0;
    }
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        if (progress)
            ++progress->position;
        const qint64 day = *it;
        // The days still to come are older yet, so nothing more can match.
        if (day < table.beginDay) {
            table.complete = false;
            break;
        }
        // Too new, but older days may still lie in the period, so the walk goes on.
        if (day > table.endDay) {
            table.complete = false;
            continue;
        }
        // Down from the highest number found stepping up from 1, while the
        // records exist.
        for (int n = log.highestRecordNumber(day); n >= 0; --n) {
            std::optional<LogRecord> r = log.record(day, n);
            // A record that cannot be read ends its day; lower numbers are not tried.
            if (!r)
                break;
            LogTableRow row;
            row.day = day;
            row.record = n;
            row.start = r->start;
            row.duration = r->duration;
            row.cost = r->cost;
            row.unit = std::move(r->unit);
            row.connection = r->connectionOrUnknown();
            row.user = r->userOrUnknown();
            row.received = r->received;
            row.sent = r->sent;
            table.totalDuration += row.duration;
            table.totalCost += row.cost;
            table.rows.push_back(std::move(row));
        }
    }
    table.entryCount = int(table.rows.size());
    return table;
}

LogTotals logTotals(double begin, double end, int entryCount, double totalDuration,
                    double totalCost, const EvaluationFormat& format)
{
    LogTotals t;
    // Both end days count, and a time of day in the pickers is cut off: 100.0 to 102.5 gives 3.5,
    // shown as 3.
    t.days = QStringLiteral("Zeitraum: ") + QString::number(qint64(std::trunc(end - begin + 1))) +
             QStringLiteral(" Tage");
    t.entries = QStringLiteral("Verbindungen: ") + QString::number(entryCount);
    t.duration = QStringLiteral("Dauer (insges.): ") + formatDuration(totalDuration);
    t.cost = QStringLiteral("Kosten (insges.): ") + moneyText(totalCost, format);
    return t;
}

// Fixed texts with a bare 0, independent of the number settings logTotals uses.
LogTotals emptyLogTotals()
{
    return LogTotals{QStringLiteral("Zeitraum: 0 Tage"), QStringLiteral("Verbindungen: 0"),
                     QStringLiteral("Dauer (insges.): 0"), QStringLiteral("Kosten (insges.): 0")};
}

std::optional<qint64> dayOfDateCell(const QString& cell)
{
    const QStringList parts = cell.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    bool okDay = false, okMonth = false, okYear = false;
    const int d = parts[0].toInt(&okDay);
    const int m = parts[1].toInt(&okMonth);
    int y = parts[2].toInt(&okYear);
    if (!okDay || !okMonth || !okYear)
        return std::nullopt;
    // 07 becomes 2007, 50 becomes 2050 and 51 becomes 1951; a four-digit year such as 1998 is
    // kept. Cells made by dateCell thus read back to the same day for the years 1951 to 2050.
    if (y < 1000)
        y += y <= 50 ? 2000 : 1900;
    // Refuses numbers that form no calendar day, such as 31.02.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return dayZero().daysTo(date);
}

} // namespace tallix
