/*
 * Turns the log into exportable data: the evaluation table as CSV or as a worksheet, and the
 * records of a period in a plain text layout. Both table exports take their rows from
 * exportFields, so their columns agree, and they start from the texts logTableCell shows. The text
 * layout reads records straight from the LogReader instead: OldLogBuilder keeps its place and its
 * sums between calls of next, and buildOldLog drives it to the end in one go. The results are
 * bytes or lines in memory, or pieces handed to a callback; storing them is left to the caller.
 */
#include "evaluation/LogExport.h"

#include "common/Windows1252.h"
#include "evaluation/BiffWriter.h"
#include "log/LogReader.h"

#include <QLocale>

namespace tallix {

MoneyCell splitMoneyCell(const QString& cell)
{
    const qsizetype blank = cell.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {};
    return {cell.left(blank), cell.mid(blank + 1)};
}

namespace {

// Each field is quoted because a money field may itself hold the separator, as in 12,34.
void appendCsvLine(QByteArray& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"';
        QString field = fields[i];
        // Doubled in a copy, before encoding: a user A"B is written as "A""B".
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        appendWindows1252(out, field);
        out += '"';
    }
    out += "\r\n";
}

const QString kUnitHeader = QStringLiteral("Einheit");
const QString kVolumeHeader = QStringLiteral("Volumen (Byte)");
// Zero-based place of the volume in exportFields; it has to move with any change to the field
// order there.
constexpr int kVolumeField = 9;

// The volume as a whole number of bytes, for reading on; empty when unknown.
QString volumeField(const LogTableRow& row)
{
    return row.received && row.sent ? QString::number(*row.received + *row.sent) : QString();
}

// The ten fields of one row: the money cells split, the cost's unit as
// seventh, the volume in bytes last.
QStringList exportFields(const LogTableRow& row, const EvaluationFormat& format)
{
    // The net cell's unit is dropped later, since both money cells carry the row's one unit.
    const MoneyCell net = splitMoneyCell(logTableCell(row, ColNetCost, format));
    const MoneyCell cost = splitMoneyCell(logTableCell(row, ColCost, format));
    return {logTableCell(row, ColDate, format),
            logTableCell(row, ColStart, format),
            logTableCell(row, ColEnd, format),
            logTableCell(row, ColDuration, format),
            net.number,
            cost.number,
            cost.unit,
            logTableCell(row, ColConnection, format),
            logTableCell(row, ColUser, format),
            volumeField(row)};
}

// Has to keep the order of exportFields, as headers and fields are matched by position alone.
QStringList exportHeaders()
{
    const auto& h = logTableHeaders();
    return {h[ColDate], h[ColStart], h[ColEnd],        h[ColDuration], h[ColNetCost],
            h[ColCost], kUnitHeader, h[ColConnection], h[ColUser],     kVolumeHeader};
}

double numberOf(const QString& text, const QString& point)
{
    QString plain = text;
    if (point != QStringLiteral("."))
        plain.replace(point, QStringLiteral("."));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

QByteArray logTableCsv(const LogTable& table, const EvaluationFormat& format)
{
    QByteArray out;
    // Only an estimate of 100 bytes a row; longer rows make the array grow.
    out.reserve(qsizetype(table.rows.size()) * 100 + 100);
    writeLogTableCsv(table, format, [&out](QByteArrayView line) { out += line; });
    return out;
}

// One buffer is reused for the lines, so the view given to `sink` holds only until `sink` returns;
// one that needs the bytes later must copy them.
void writeLogTableCsv(const LogTable& table, const EvaluationFormat& format,
                      const std::function<void(QByteArrayView)>& sink)
{
    QByteArray line;
    appendCsvLine(line, exportHeaders());
    sink(line);
    for (const LogTableRow& row : table.rows) {
        line.clear();
        appendCsvLine(line, exportFields(row, format));
        sink(line);
    }
}

int worksheetMaxEntries()
{
    return BiffWriter::kMaxRows - kWorksheetExtraRows;
}

bool worksheetHolds(qsizetype entries)
{
    return entries <= worksheetMaxEntries();
}

QString worksheetTooSmallText(qsizetype entries)
{
    // A fixed locale groups the thousands to suit the German text, 12345 as 12.345, whatever the
    // system's setting.
    const QLocale german(QLocale::German, QLocale::Germany);
    return QStringLiteral("Die Tabelle hat %1 Einträge. Eine Excel-Datei dieses Formats "
                          "(Excel 2.1) fasst höchstens %2 Zeilen, also %3 Einträge mit "
                          "Kopfzeile und Zusammenfassung.")
        .arg(german.toString(qint64(entries)), german.toString(BiffWriter::kMaxRows),
             german.toString(worksheetMaxEntries()));
}

QByteArray logTableWorksheet(const LogTable& table, const QStringList& totals,
                             const EvaluationFormat& format)
{
    // Checked before any cell is made. Callers must take an empty array as a refusal, not as an
    // empty sheet.
    if (!worksheetHolds(qsizetype(table.rows.size())))
        return {};
    BiffWriter sheet;
    const QStringList headers = exportHeaders();
    // Worksheet columns and rows count from 1, the field list from 0.
    for (int c = 0; c < headers.size(); ++c)
        sheet.addStrCell(c + 1, 1, BiffWriter::acCenter, headers[c]);
    int r = 2;
    for (const LogTableRow& row : table.rows) {
        const QStringList fields = exportFields(row, format);
        for (int c = 0; c < fields.size(); ++c) {
            // Indexes 4 and 5 are the net and the gross amount in exportFields.
            if (c == 4 || c == 5)
                sheet.addDoubleCell(c + 1, r, BiffWriter::acCenter,
                                    numberOf(fields[c], format.point));
            else if (c == kVolumeField && fields[c].isEmpty())
                continue; // unknown: the cell stays empty
            else if (c == kVolumeField)
                sheet.addDoubleCell(c + 1, r, BiffWriter::acCenter, fields[c].toDouble());
            else
                sheet.addStrCell(c + 1, r, BiffWriter::acCenter, fields[c]);
        }
        ++r;
    }
    // One row left empty after the entries.
    ++r;
    // With 3 entries r has gone from 2 to 5, row 5 stays empty, this title lands in row 6 and four
    // totals in rows 7 to 10: the 3 entries plus kWorksheetExtraRows.
    sheet.addStrCell(1, r++, BiffWriter::acLocked, QStringLiteral("Zusammenfassung:"));
    for (const QString& line : totals)
        sheet.addStrCell(1, r++, BiffWriter::acLocked, line);
    return sheet.fits() ? sheet.bytes() : QByteArray();
}

OldLog buildOldLog(const LogReader& log, qint64 beginDay, qint64 endDay,
                   const EvaluationFormat& format, LogProgress* progress)
{
    OldLogBuilder builder(log, beginDay, endDay, format);
    if (progress) {
        progress->maximum = builder.days();
        progress->position = 0;
    }
    QStringList lines;
    // Each call appends to the same list. The call that adds the closing lines still returns true,
    // so the loop ends one call later.
    while (builder.next(256, lines)) {
        if (progress)
            progress->position = builder.daysDone();
    }
    OldLog old = builder.sums();
    old.lines = std::move(lines);
    return old;
}

// The format is copied, so the caller's own may change or go away between calls of next.
OldLogBuilder::OldLogBuilder(const LogReader& log, qint64 beginDay, qint64 endDay,
                             const EvaluationFormat& format)
    : m_log(log), m_beginDay(beginDay), m_endDay(endDay), m_format(format), m_day(beginDay)
{
}

// Resumes at m_day and m_record and stops at the limit even in the middle of a day. `records` must
// be at least 1: with 0 the position would not move, and a caller looping on the result would not
// finish. When the last record just meets the limit, the closing lines come with the following
// call.
bool OldLogBuilder::next(int records, QStringList& lines)
{
    if (m_done)
        return false;
    static const QString rule(68, QLatin1Char('='));
    int given = 0;
    while (m_day <= m_endDay && given < records) {
        const std::optional<LogRecord> r =
            m_log.hasDay(m_day) ? m_log.record(m_day, m_record) : std::nullopt;
        // No section for the day or no record of this number: go on with record 0 of the next day.
        // A gap in the numbering therefore ends its day.
        if (!r) {
            ++m_day;
            m_record = 0;
            continue;
        }
        ++m_record;
        ++given;
        // The start holds date and time in one number, so a connection running past midnight gets
        // the next day's date in its end line.
        const double end = r->start + r->duration;
        lines << QStringLiteral("Verbindung gestartet am ") + formatShortDate(r->start) +
                     QStringLiteral(" um ") + formatLongTime(r->start) + QStringLiteral(" Uhr.")
              << QStringLiteral("Aktiver Benutzer: ") + r->user.value_or(QString())
              << QStringLiteral("Dauer: ") + formatDuration(r->duration) +
                     QStringLiteral(" ; Kosten: ") + moneyText(r->cost, m_format) +
                     QLatin1Char(' ') + r->unit + QStringLiteral(" (incl. MwSt.)")
              << QStringLiteral("Verbindung beendet am ") + formatShortDate(end) +
                     QStringLiteral(" um ") + formatLongTime(end) + QStringLiteral(" Uhr.")
              << rule;
        // Adds the unrounded cost, so the total can differ slightly from the sum of the printed
        // amounts.
        m_sums.totalCost += r->cost;
        m_sums.totalDuration += r->duration;
        ++m_sums.entries;
    }
    // Reached at once when the period ends before it begins; the closing lines then show zero
    // sums.
    if (m_day > m_endDay) {
        lines << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral("    Gesamt:")
              << QString(17, QLatin1Char('='))
              << QStringLiteral("Verbindungen: ") + QString::number(m_sums.entries)
              << QStringLiteral("Kosten:       ") + moneyText(m_sums.totalCost, m_format)
              << QStringLiteral("Dauer:        ") + formatDuration(m_sums.totalDuration);
        m_done = true;
        m_day = m_endDay + 1;
    }
    return true;
}

QString oldLogPeriod(qint64 beginDay, qint64 endDay)
{
    return QStringLiteral("(Zeitraum: ") + QString::number(endDay - beginDay) +
           QStringLiteral(" Tage)");
}

// Built on appendTextFileLine, so a file written line by line gets the same bytes.
QByteArray textFileBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        appendTextFileLine(out, line);
    return out;
}

void appendTextFileLine(QByteArray& out, QStringView line)
{
    appendWindows1252(out, line);
    out += "\r\n";
}

} // namespace tallix
