#pragma once

#include "evaluation/LogTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tallix {

class LogReader;

// A money cell "12,34 Euro" as its number part (before the first blank) and
// its unit part (everything after it); both empty without a blank.
struct MoneyCell
{
    QString number;
    QString unit;
};
MoneyCell splitMoneyCell(const QString& cell);

// The table as shown, one CSV line per row below a header line: nine quoted
// fields (the money cells split into number and unit), Windows-1252, CR LF.
// A double quote inside a field is doubled, so that CSV readers get the
// field back whole.
QByteArray logTableCsv(const LogTable& table, const EvaluationFormat& format);

// The table as shown as a worksheet: the header row, one row per entry (the
// money parts as numbers), an empty row, "Zusammenfassung:" and the four
// totals lines. Empty when the entries do not fit (worksheetHolds).
QByteArray logTableWorksheet(const LogTable& table, const QStringList& totals,
                             const EvaluationFormat& format);

// The worksheet's rows: the entries and the seven rows around them.
inline constexpr int kWorksheetExtraRows = 7;
// The most entries a worksheet takes: its last row is the reader's last.
int worksheetMaxEntries();
bool worksheetHolds(qsizetype entries);
// Why a table of `entries` cannot be an Excel file, naming the limit.
QString worksheetTooSmallText(qsizetype entries);

// The records of a period in the old text layout of the log: five lines a
// record, oldest day first, then the seven closing lines with the sums.
struct OldLog
{
    QStringList lines;
    int entries = 0;
    double totalCost = 0;
    double totalDuration = 0;
};
OldLog buildOldLog(const LogReader& log, qint64 beginDay, qint64 endDay,
                   const EvaluationFormat& format, LogProgress* progress = nullptr);
// "(Zeitraum: n Tage)"
QString oldLogPeriod(qint64 beginDay, qint64 endDay);

// Lines as a text file: Windows-1252, each ended by CR LF.
QByteArray textFileBytes(const QStringList& lines);

} // namespace tallix
