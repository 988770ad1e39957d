#pragma once

#include "common/Formatting.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace tallix {

class LogReader;

// How the evaluation writes numbers: the settings it depends on.
struct EvaluationFormat
{
    QString point = decimalPoint();
    int decimals = 2;   // Round: digits of the money pattern
    double mwst = 16.0; // value added tax in percent
};

// Money in the pattern "####0." with `decimals` zeros, without unit.
QString moneyText(double amount, const EvaluationFormat& format);

// The columns of the log table.
enum LogColumn
{
    ColDate,
    ColStart,
    ColEnd,
    ColDuration,
    ColNetCost,
    ColCost,
    ColConnection,
    ColUser,
    ColVolume, // bytes received and sent; empty where the record has none
    LogColumnCount,
};

const std::array<QString, LogColumnCount>& logTableHeaders();

// One record as the table keeps it; its texts are made when asked for, so
// that a table of decades stays cheap to load.
struct LogTableRow
{
    qint64 day = 0;
    int record = 0;
    double start = 0;
    double duration = 0;
    double cost = 0;
    QString unit;
    QString connection; // "Unbekannt" when missing
    QString user;       // "Unbekannt" when missing
    // The data volume; none for a record without it.
    std::optional<quint64> received, sent;
};

// The text of one cell as the table shows it.
QString logTableCell(const LogTableRow& row, int column, const EvaluationFormat& format);

// The table of a period: newest day first, within a day the highest record
// number first. The empty row below the entries is the view's business.
struct LogTable
{
    std::vector<LogTableRow> rows;
    double totalCost = 0;
    double totalDuration = 0;
    int entryCount = 0;
    // No section of the file lay outside the period: the check box "all
    // entries" may stay ticked.
    bool complete = true;
    // The period used (the file's first and last day when loading all).
    qint64 beginDay = 0;
    qint64 endDay = 0;

    void reverse();
};

struct LogTableRequest
{
    qint64 beginDay = 0;
    qint64 endDay = 0;
    bool loadAll = false; // the period becomes the file's first to last day
};

// Counts the sections walked, for a gauge read from another thread.
struct LogProgress
{
    std::atomic<int> maximum{0};
    std::atomic<int> position{0};
};

// The table of the records in the loaded log. Sections whose name is not a
// day number (a damaged file) are passed over.
LogTable buildLogTable(const LogReader& log, const LogTableRequest& request,
                       LogProgress* progress = nullptr);

// The four texts of the totals line. `begin` and `end` are the pickers'
// date-time values.
struct LogTotals
{
    QString days;
    QString entries;
    QString duration;
    QString cost;

    QStringList lines() const { return {days, entries, duration, cost}; }
};
LogTotals logTotals(double begin, double end, int entryCount, double totalDuration,
                    double totalCost, const EvaluationFormat& format);
// Before the first load.
LogTotals emptyLogTotals();

// The day of a date cell "dd.mm.yy"; a year below 1000 is 20yy up to 50 and
// 19yy above. Empty for an empty or unreadable cell.
std::optional<qint64> dayOfDateCell(const QString& cell);

} // namespace tallix
