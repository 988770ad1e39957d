#pragma once

#include "evaluation/LogTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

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
// The same bytes handed to `sink` a line at a time, for a file written as
// they come.
void writeLogTableCsv(const LogTable& table, const EvaluationFormat& format,
                      const std::function<void(QByteArrayView)>& sink);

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

// The same lines a few records at a time, for a text box filled in pieces or
// a file written as they come. The log must outlive the builder.
class OldLogBuilder
{
public:
    OldLogBuilder(const LogReader& log, qint64 beginDay, qint64 endDay,
                  const EvaluationFormat& format);

    // Adds the lines of up to `records` more records to `lines`, and after
    // the last record the seven closing lines. False when all were given
    // before.
    bool next(int records, QStringList& lines);
    bool done() const { return m_done; }
    // Days looked at so far, of endDay - beginDay.
    int daysDone() const { return int(m_day - m_beginDay); }
    int days() const { return int(qMax<qint64>(0, m_endDay - m_beginDay)); }
    // The sums so far; whole once done.
    const OldLog& sums() const { return m_sums; }

private:
    const LogReader& m_log;
    qint64 m_beginDay;
    qint64 m_endDay;
    EvaluationFormat m_format;
    qint64 m_day;
    int m_record = 0;
    bool m_done = false;
    OldLog m_sums; // without lines
};
// "(Zeitraum: n Tage)"
QString oldLogPeriod(qint64 beginDay, qint64 endDay);

// Lines as a text file: Windows-1252, each ended by CR LF.
QByteArray textFileBytes(const QStringList& lines);
// One line of such a file.
void appendTextFileLine(QByteArray& out, QStringView line);

} // namespace tallix
