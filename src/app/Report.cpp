/*
 * Turns the connection log, or the accounts' counters, into a table for people, data for programs
 * or an exported file. runSubcommand() checks the options, settles the period, reads the settings
 * and loads the log, in that order, and stops with a German text at the first step that fails. The
 * report builders fill a Report with texts for textTable() and with values for csvTable() and
 * jsonReport(), so the output format matters only at the end. A forecast leaves before the log is
 * read, and an export writes to its target without a Report.
 */
#include "app/Report.h"

#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "engine/Forecast.h"
#include "evaluation/ChartData.h"
#include "evaluation/LogDamage.h"
#include "evaluation/LogExport.h"
#include "evaluation/LogTable.h"
#include "evaluation/VolumeTotals.h"
#include "evaluation/WeekdayStatistics.h"
#include "log/LogReader.h"
#include "storage/AtomicFile.h"
#include "storage/DataDirectory.h"
#include "storage/DataFile.h"
#include "storage/ProfileDocument.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace tallix {

namespace {

// Why a run ends early. The exit code is 2 for arguments that make no sense and for files that
// cannot be read or written, and 1 when all was understood but there is nothing to deliver, such
// as a forecast without a reset period.
struct Failure
{
    int exitCode;
    QString message;
};

// The settings the evaluation reads, from the configuration as the program
// would read it at start, without restoring or writing anything.
struct ReportSettings
{
    QString logPath;
    QString unit = QStringLiteral("Euro");
    EvaluationFormat format; // the window's: the locale's decimal point
    // The accounts' adjustable counters and the reset rule, for the forecast.
    struct Account
    {
        QString name;
        double cost = 0, time = 0, lastCleared = 0;
        quint64 volume = 0; // bytes received and sent
    };
    std::array<Account, 3> accounts{};
    int deleteDayCounter = 1;
    double delDay = 0;
};

// Tries the configuration, then its backup. A missing file or one without sections leads on to the
// next, but one that exists and cannot be read properly ends the run at once, even if the backup
// would be fine. With neither usable the defaults stand: the default log file, Euro, and three
// accounts without names.
std::optional<ReportSettings> readSettings(const DataDirectory& data, Failure& failure)
{
    ReportSettings settings;
    settings.logPath = data.defaultLogFile();
    // A configuration without sections counts as missing; the program
    // would take its backup back at the next start.
    ProfileDocument doc;
    bool found = false;
    for (const QString& path : {data.configFile(), data.backupFile()}) {
        const DataFileStatus status = doc.loadFile(path);
        if (status == DataFileStatus::Missing)
            continue;
        if (status != DataFileStatus::Ok) {
            failure = {2, status == DataFileStatus::Unreadable
                              ? QStringLiteral("Die Konfigurationsdatei %1 kann nicht gelesen "
                                               "werden.")
                                    .arg(path)
                              : dataFileProblemText(path, status)};
            return std::nullopt;
        }
        if (!doc.sections().isEmpty()) {
            found = true;
            break;
        }
    }
    if (found) {
        settings.logPath =
            doc.readString(QStringLiteral("General"), QStringLiteral("LogPath"), settings.logPath);
        // The key may be present but empty, in which case readString() need not give the default
        // passed to it, so the default path is set again here.
        if (settings.logPath.isEmpty())
            settings.logPath = data.defaultLogFile();
        settings.unit = doc.readString(QStringLiteral("Bezeichnungen"), QStringLiteral("Einheit"),
                                       settings.unit);
        settings.format.decimals = doc.readInteger(
            QStringLiteral("Anzeige"), QStringLiteral("Round"), settings.format.decimals);
        settings.format.mwst = doc.readFloat(QStringLiteral("Log-Datei"), QStringLiteral("MWST"),
                                             settings.format.mwst);
        settings.deleteDayCounter =
            doc.readInteger(QStringLiteral("Kosten"), QStringLiteral("DeleteDayCounter"),
                            settings.deleteDayCounter);
        settings.delDay = doc.readFloat(QStringLiteral("Kosten"), QStringLiteral("DelDay"), 0);
        for (int a = 0; a < 3; ++a) {
            ReportSettings::Account& account = settings.accounts[size_t(a)];
            // The numbering differs by place: account 0 is the section "User 0", is called "Nutzer
            // 1" when it has no name entry, and has its clearing time under "LastDeleted1".
            const QString section = QStringLiteral("User %1").arg(a);
            account.name = doc.readString(section, QStringLiteral("Name"),
                                          QStringLiteral("Nutzer %1").arg(a + 1));
            account.cost = doc.readFloat(section, QStringLiteral("ActualCost"), 0);
            account.time = doc.readFloat(section, QStringLiteral("ActualTime"), 0);
            // A counter that does not parse counts as none, as the program reads it.
            bool ok = false;
            const quint64 volume =
                doc.readString(section, QStringLiteral("ActualVolume")).trimmed().toULongLong(&ok);
            account.volume = ok ? volume : 0;
            account.lastCleared = doc.readFloat(QStringLiteral("Hint"),
                                                QStringLiteral("LastDeleted%1").arg(a + 1), 0);
        }
    }
    return settings;
}

// A span of whole days as day numbers, both ends included: a single day has begin equal to end,
// and the length is end - begin + 1.
struct Period
{
    qint64 begin = 0;
    qint64 end = 0;
};

qint64 dayOfDate(QDate date)
{
    return qint64(dayNumberFrom(date));
}

QString isoDate(qint64 day)
{
    return dateOf(double(day)).toString(Qt::ISODate);
}

QString germanDate(qint64 day)
{
    return dateOf(double(day)).toString(QStringLiteral("dd.MM.yyyy"));
}

// Settles the days to evaluate from --month, or from --from and --to, each of which may be left
// out. On bad input it fills `failure` and returns nothing; otherwise begin is never after end.
std::optional<Period> periodOf(const CommandLine& options, double now, Failure& failure)
{
    const QDate today = dateOf(now);
    if (!options.month.isEmpty()) {
        if (!options.from.isEmpty() || !options.to.isEmpty()) {
            failure = {2, QStringLiteral("--month und --from/--to schließen einander aus.")};
            return std::nullopt;
        }
        const QDate first = QDate::fromString(options.month, QStringLiteral("yyyy-MM"));
        if (!first.isValid()) {
            failure = {
                2, QStringLiteral("Ungültiger Monat: %1 (erwartet 2026-12)").arg(options.month)};
            return std::nullopt;
        }
        // A month without a day parses as its first day. The last day comes from going one month
        // on and one day back, which takes care of the month's length: 2026-02 gives 1 February,
        // then 1 March, then 28 February.
        return Period{dayOfDate(first), dayOfDate(first.addMonths(1).addDays(-1))};
    }
    Period period;
    // Without --to the period runs to the end of the current month, not to today: on 15 March 2026
    // it ends on 31 March.
    period.end = dayOfDate(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    if (!options.to.isEmpty()) {
        period.end = parseReportDate(options.to);
        // parseReportDate() answers -1 for a text that is no date.
        if (period.end < 0) {
            failure = {2, QStringLiteral("Ungültiges Datum: %1 (erwartet 2026-12-01 oder "
                                         "01.12.2026)")
                              .arg(options.to)};
            return std::nullopt;
        }
    }
    // Without a beginning: the first day of the end's month.
    const QDate endDate = dateOf(double(period.end));
    // The default follows the end, not today, so --to has to be settled first: --to 2026-03-10
    // alone gives 1 to 10 March, whatever the current month is.
    period.begin = dayOfDate(QDate(endDate.year(), endDate.month(), 1));
    if (!options.from.isEmpty()) {
        period.begin = parseReportDate(options.from);
        if (period.begin < 0) {
            failure = {2, QStringLiteral("Ungültiges Datum: %1 (erwartet 2026-12-01 oder "
                                         "01.12.2026)")
                              .arg(options.from)};
            return std::nullopt;
        }
    }
    // Also reached with --from alone when it lies beyond the current month: in March, --from
    // 2026-04-01 meets the default end of 31 March and is refused.
    if (period.begin > period.end) {
        failure = {2, QStringLiteral("Der Beginn %1 liegt nach dem Ende %2.")
                          .arg(germanDate(period.begin), germanDate(period.end))};
        return std::nullopt;
    }
    return period;
}

QString noRecordsText(const Period& period)
{
    return QStringLiteral("Keine Einträge im Zeitraum %1 bis %2.")
        .arg(germanDate(period.begin), germanDate(period.end));
}

// ---------------------------------------------------------------------------
// The report: rows of texts for the table, values for the machines.

enum class By
{
    // The order must stay that of the words in runSubcommand(), which casts a word's position in
    // `bys` to By and later uses By as an index into `byNames`. "day" is at position 2, hence
    // By::Day.
    User,
    Provider,
    Day,
    Weekday,
};

enum class Format
{
    // Same order as the list `formats` in runSubcommand(), whose index is cast to this type.
    Text,
    Csv,
    Json,
};

// One cell for programs: a text or a number, or nothing known.
using Value = std::variant<QString, double, qint64, std::monostate>;

// The same figures for two kinds of reader, matched by position: row i of `rows` belongs to row i
// of `values`, and cell c of a value row to keys[c]. `rows` has one line more than `values` when
// the sums are only a text line (user, provider, day), and equally many when the last line is a
// value row too (weekday, forecast). addVolume() tells the cases apart by these sizes, so both
// lists must be complete before it is called.
struct Report
{
    QStringList headers;        // text table
    QList<QStringList> rows;    // text table, the sums last
    QStringList keys;           // csv and json
    QList<QList<Value>> values; // csv and json, without the sums
    QList<Value> total;         // json, one value per key (a text key: empty)
};

// The seconds the texts show: the same duration is the same number
// whichever format asks.
qint64 seconds(double days)
{
    return durationSeconds(days);
}

// Money as the window rounds it, as a number.
double money(double amount, const EvaluationFormat& format)
{
    EvaluationFormat plain = format;
    plain.point = QStringLiteral(".");
    return moneyText(amount, plain).toDouble();
}

// The data volume: one column of the table, three numbers for programs
// (plain whole numbers of bytes, nothing where no record of the row says).
const QString kVolumeHeader = QStringLiteral("Volumen");
// The order is the one in which volumeValues() lists its numbers.
const QStringList kVolumeKeys{QStringLiteral("bytes"), QStringLiteral("received_bytes"),
                              QStringLiteral("sent_bytes")};

QString volumeText(const VolumeSum& volume, const ReportSettings& settings)
{
    return volume.known() ? formatVolume(volume.total(), settings.format.point)
                          : QStringLiteral("unbekannt");
}

// Gives three entries in either case, so that the row keeps one value per key. An unknown volume
// thus stays apart from zero bytes: csvField() leaves the field empty and jsonValue() writes null.
QList<Value> volumeValues(const VolumeSum& volume)
{
    if (!volume.known())
        return {std::monostate(), std::monostate(), std::monostate()};
    return {qint64(volume.total()), qint64(volume.received), qint64(volume.sent)};
}

// Adds the volume columns to a report whose rows (and sums) are already in.
void addVolume(Report& r, const QList<VolumeSum>& rows, const VolumeSum& all,
               const ReportSettings& settings)
{
    r.headers << kVolumeHeader;
    r.keys << kVolumeKeys;
    // With three days there are four text rows and three value rows, so row 3 gets the volume of
    // the whole. In the weekday report both counts are equal and each row takes its own entry.
    // value(i) gives an empty sum instead of failing if `rows` is shorter.
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        // The last text row is the sums, unless every row has a value row.
        const bool sums = r.rows.size() > r.values.size() && i == r.rows.size() - 1;
        r.rows[i] << volumeText(sums ? all : rows.value(i), settings);
    }
    for (qsizetype i = 0; i < r.values.size(); ++i)
        r.values[i] << volumeValues(rows.value(i));
    // The weekday report has no total. It must stay empty, or jsonReport() would write one made of
    // volumes alone under the wrong keys.
    if (!r.total.isEmpty())
        r.total << volumeValues(all);
}

// One row per user or per connection. Duration and cost come from two pies over the same period,
// paired by position, so the pairing rests on both listing their names in the same order. The
// closing sums are taken from `all`, the period's totals, and not added up from the slices.
Report pieReport(const LogReader& log, const Period& period, PieKey key,
                 const ReportSettings& settings, const WeekdayRow& all)
{
    const PieData durations =
        buildPieData(log, period.begin, period.end, key, PieMeasure::Duration, settings.format);
    const PieData costs =
        buildPieData(log, period.begin, period.end, key, PieMeasure::Cost, settings.format);
    const QString unitSuffix = QLatin1Char(' ') + settings.unit;
    Report r;
    const QString what = key == PieKey::User ? QStringLiteral("user") : QStringLiteral("provider");
    r.headers = {key == PieKey::User ? QStringLiteral("Benutzer") : QStringLiteral("Verbindung"),
                 QStringLiteral("Dauer"), QStringLiteral("Kosten")};
    r.keys = {what, QStringLiteral("duration"), QStringLiteral("cost")};
    // Bounded by both lists, so a slice without a partner is left out instead of being read past
    // the end.
    for (size_t j = 0; j < durations.slices.size() && j < costs.slices.size(); ++j) {
        const PieSlice& d = durations.slices[j];
        const PieSlice& c = costs.slices[j];
        r.rows << QStringList{d.name, formatDuration(d.value),
                              moneyText(c.value, settings.format) + unitSuffix};
        r.values << QList<Value>{d.name, seconds(d.value), money(c.value, settings.format)};
    }
    r.rows << QStringList{QStringLiteral("Summe:"), formatDuration(all.duration),
                          moneyText(all.cost, settings.format) + unitSuffix};
    r.total = {QString(), seconds(all.duration), money(all.cost, settings.format)};

    // The volumes are keyed by name and not by slice. A name without an entry gets an empty
    // VolumeSum from value() below.
    const QHash<QString, VolumeSum> byName =
        key == PieKey::User ? volumeByUser(log, period.begin, period.end)
                            : volumeByConnection(log, period.begin, period.end);
    QList<VolumeSum> volumes;
    VolumeSum listed;
    for (const PieSlice& slice : durations.slices) {
        volumes << byName.value(slice.name);
        listed += volumes.last();
    }
    VolumeSum total;
    for (const VolumeSum& v : byName)
        total += v;
    // The names beyond the table's 30 share one slice: theirs is the rest.
    if (durations.slices.size() > size_t(ChartNames::kCapacity) && !volumes.isEmpty()) {
        // What remains is the total less the slices before the last. `listed` includes whatever
        // was looked up under the last slice's own name, so that part is taken out of it first:
        // with 100 bytes in total, 75 listed and 5 of them under the last name, the named slices
        // hold 70 and the shared one gets 30.
        VolumeSum others = total;
        others.received -= listed.received - volumes.last().received;
        others.sent -= listed.sent - volumes.last().sent;
        others.counted -= listed.counted - volumes.last().counted;
        volumes.last() = others;
    }
    addVolume(r, volumes, total, settings);
    return r;
}

// One row for each day that has connections, the period's sums last. Days that the log lists but
// that count no connection are left out.
Report dayReport(const LogReader& log, const Period& period, const ReportSettings& settings,
                 const WeekdayRow& all)
{
    const QString unitSuffix = QLatin1Char(' ') + settings.unit;
    Report r;
    r.headers = {QStringLiteral("Datum"), QStringLiteral("Verbindungen"), QStringLiteral("Dauer"),
                 QStringLiteral("Kosten")};
    r.keys = {QStringLiteral("date"), QStringLiteral("connections"), QStringLiteral("duration"),
              QStringLiteral("cost")};
    // A day is the weekday statistics of that one day.
    for (const qint64 day : log.days(period.begin, period.end)) {
        // Begin and end are the same day, so the row over all weekdays holds just that day's
        // figures.
        const WeekdayRow row = buildWeekdayTotals(log, day, day)[RowAll];
        if (row.count == 0)
            continue;
        r.rows << QStringList{germanDate(day), QString::number(row.count),
                              formatDuration(row.duration),
                              moneyText(row.cost, settings.format) + unitSuffix};
        r.values << QList<Value>{isoDate(day), qint64(row.count), seconds(row.duration),
                                 money(row.cost, settings.format)};
    }
    r.rows << QStringList{QStringLiteral("Summe:"), QString::number(all.count),
                          formatDuration(all.duration),
                          moneyText(all.cost, settings.format) + unitSuffix};
    r.total = {QString(), qint64(all.count), seconds(all.duration),
               money(all.cost, settings.format)};

    // Must pick the same days in the same order as the loop above, since addVolume() matches by
    // position. If a day without connections slipped in here, every later volume would stand one
    // row too low.
    QList<VolumeSum> volumes;
    for (const qint64 day : log.days(period.begin, period.end)) {
        if (buildWeekdayTotals(log, day, day)[RowAll].count != 0)
            volumes << volumeByWeekday(log, day, day)[RowAll];
    }
    addVolume(r, volumes, volumeByWeekday(log, period.begin, period.end)[RowAll], settings);
    return r;
}

// The statistics by weekday, laid out as statisticGrid() gives them. Unlike the other reports it
// sets no total, and each text row has a value row.
Report weekdayReport(const WeekdayTotals& totals, const WeekdayVolumes& volumeTotals,
                     const ReportSettings& settings)
{
    const StatisticGrid grid = statisticGrid(totals, settings.format, settings.unit);
    Report r;
    r.headers = {QString(),
                 QStringLiteral("Verbindungen"),
                 QStringLiteral("Zeit gesamt"),
                 QStringLiteral("Zeit / Verbindung"),
                 QStringLiteral("Kosten gesamt"),
                 QStringLiteral("Kosten / Verbindung")};
    r.keys = {QStringLiteral("weekday"),  QStringLiteral("connections"),
              QStringLiteral("duration"), QStringLiteral("duration_per_connection"),
              QStringLiteral("cost"),     QStringLiteral("cost_per_connection")};
    for (int screen = 1; screen <= WeekdayRowCount; ++screen) {
        const StatisticLine& line = grid[size_t(screen)];
        r.rows << QStringList(line.begin(), line.end());
        const WeekdayRow& row = totals[size_t(statisticRowOrder()[size_t(screen - 1)])];
        QString name = line[StatName];
        name.chop(1); // the colon
        // A row without connections gives 0 rather than a division by zero, which JSON could not
        // express as a number. Two connections with 0.125 days in total give 0.0625 days each,
        // that is 5400 seconds.
        const double each = row.count ? row.duration / row.count : 0;
        const double costEach = row.count ? row.cost / row.count : 0;
        r.values << QList<Value>{name,
                                 qint64(row.count),
                                 seconds(row.duration),
                                 seconds(each),
                                 money(row.cost, settings.format),
                                 money(costEach, settings.format)};
    }
    // The volumes go through the same reordering as the rows above, otherwise they would land
    // beside the wrong weekday. The sum handed to addVolume() is not shown separately here,
    // because there is neither a text-only sums row nor a total.
    QList<VolumeSum> volumes;
    for (int screen = 1; screen <= WeekdayRowCount; ++screen)
        volumes << volumeTotals[size_t(statisticRowOrder()[size_t(screen - 1)])];
    addVolume(r, volumes, volumeTotals[RowAll], settings);
    return r;
}

// Left-aligned names, right-aligned numbers, two blanks between columns.
QByteArray textTable(const Report& r, const QString& title)
{
    // One width per header. The headers set the number of columns: measure() ignores cells beyond
    // them, but lineOf() looks up a width for each cell, so no row may have more cells than there
    // are headers.
    std::vector<qsizetype> widths(size_t(r.headers.size()), 0);
    const auto measure = [&](const QStringList& line) {
        for (qsizetype c = 0; c < line.size() && c < qsizetype(widths.size()); ++c)
            widths[size_t(c)] = qMax(widths[size_t(c)], line[c].size());
    };
    measure(r.headers);
    for (const QStringList& row : r.rows)
        measure(row);
    const auto lineOf = [&](const QStringList& line) {
        QString text;
        for (qsizetype c = 0; c < line.size(); ++c) {
            const qsizetype w = widths[size_t(c)];
            if (c > 0)
                text += QStringLiteral("  ");
            text += c == 0 ? line[c].leftJustified(w) : line[c].rightJustified(w);
        }
        // Padding at the end of a line is dropped, as an empty last cell would leave blanks
        // behind.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text + QLatin1Char('\n');
    };
    QString out = title + QStringLiteral("\n\n") + lineOf(r.headers);
    qsizetype total = 0;
    for (const qsizetype w : widths)
        total += w;
    // As long as a full line: the widths plus two blanks for each gap. Widths of 10, 8 and 12 give
    // 30 + 2 * 2 = 34 dashes.
    const QString rule = QString(total + 2 * (qsizetype(widths.size()) - 1), QLatin1Char('-'));
    out += rule + QLatin1Char('\n');
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        // The sums stand apart below a rule.
        if (i == r.rows.size() - 1)
            out += rule + QLatin1Char('\n');
        out += lineOf(r.rows[i]);
    }
    return out.toUtf8();
}

// One field of a CSV line. Texts are put in quotes even when they hold no comma, with inner quotes
// doubled, so a"b is written as "a""b". Numbers and unknown values stay bare, which keeps an
// unknown value distinct from an empty text, written as "".
QString csvField(const Value& v)
{
    if (const auto* text = std::get_if<QString>(&v)) {
        QString quoted = *text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    if (const auto* whole = std::get_if<qint64>(&v))
        return QString::number(*whole);
    if (std::holds_alternative<std::monostate>(v))
        return QString();
    // number() writes a point whatever the locale, which matters as the comma separates the
    // fields. Fifteen significant digits keep 0.1 as 0.1, where seventeen would show the binary
    // remainder.
    return QString::number(std::get<double>(v), 'g', 15);
}

// Writes the keys and the value rows. Sums that exist only in `total` or as the last text row do
// not appear, so adding up a column does not count them twice.
QByteArray csvTable(const Report& r)
{
    QStringList lines;
    QStringList header;
    for (const QString& key : r.keys)
        header << csvField(key);
    lines << header.join(QLatin1Char(','));
    for (const QList<Value>& row : r.values) {
        QStringList fields;
        for (const Value& v : row)
            fields << csvField(v);
        lines << fields.join(QLatin1Char(','));
    }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The JSON counterpart of csvField(): numbers stay numbers, and an unknown value becomes null, so
// its key is still there in the object.
QJsonValue jsonValue(const Value& v)
{
    if (const auto* text = std::get_if<QString>(&v))
        return *text;
    if (const auto* whole = std::get_if<qint64>(&v))
        return *whole;
    if (std::holds_alternative<std::monostate>(v))
        return QJsonValue(QJsonValue::Null);
    return std::get<double>(v);
}

// Writes the period, the grouping and the unit, then one object per value row. The keys are looked
// up by position, so no row may be longer than `keys`. QJsonObject sorts its keys, hence the order
// of the insertions has no effect on the output.
QByteArray jsonReport(const Report& r, const Period& period, const QString& by,
                      const ReportSettings& settings)
{
    QJsonObject doc;
    doc.insert(QStringLiteral("from"), isoDate(period.begin));
    doc.insert(QStringLiteral("to"), isoDate(period.end));
    doc.insert(QStringLiteral("by"), by);
    doc.insert(QStringLiteral("unit"), settings.unit);
    QJsonArray rows;
    for (const QList<Value>& row : r.values) {
        QJsonObject o;
        for (qsizetype c = 0; c < row.size(); ++c)
            o.insert(r.keys[c], jsonValue(row[c]));
        rows.append(o);
    }
    doc.insert(QStringLiteral("rows"), rows);
    if (!r.total.isEmpty()) {
        QJsonObject total;
        // Column 0 holds the row's name, which a total does not need, so it starts at column 1.
        // Without a total the key is left out altogether.
        for (qsizetype c = 1; c < r.total.size(); ++c)
            total.insert(r.keys[c], jsonValue(r.total[c]));
        doc.insert(QStringLiteral("total"), total);
    }
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// The adjustable counters of the accounts in use and of all users, projected
// to the end of their reset period as the tray does.
struct ForecastReport
{
    Report report;
    // Here the end is the first day after the period; runSubcommand() takes one off to name the
    // last day.
    ResetPeriod period;
};

// Works from the settings alone. Gives nothing when the reset rule yields no period to project to.
// Otherwise there is one row for each named account and a last one for all users.
std::optional<ForecastReport> forecastReport(const ReportSettings& settings, double now)
{
    const std::optional<ResetPeriod> period =
        resetPeriod(settings.deleteDayCounter, settings.delDay, now);
    if (!period)
        return std::nullopt;
    const QString unitSuffix = QLatin1Char(' ') + settings.unit;
    ForecastReport out;
    out.period = *period;
    Report& r = out.report;
    r.headers = {QStringLiteral("Benutzer"),        QStringLiteral("Kosten bisher"),
                 QStringLiteral("Dauer bisher"),    QStringLiteral("Volumen bisher"),
                 QStringLiteral("Prognose Kosten"), QStringLiteral("Prognose Dauer"),
                 QStringLiteral("Prognose Volumen")};
    r.keys = {QStringLiteral("user"),          QStringLiteral("cost"),
              QStringLiteral("duration"),      QStringLiteral("bytes"),
              QStringLiteral("forecast_cost"), QStringLiteral("forecast_duration"),
              QStringLiteral("forecast_bytes")};
    // Adds one line, as texts and as values, with the counters so far beside their projection from
    // `since` and `now`. `sums` marks the line that also becomes the total; its name goes along in
    // column 0, which jsonReport() skips.
    const auto add = [&](const QString& name, CounterFigures current, double since, bool sums) {
        const std::optional<Forecast> f =
            forecastToPeriodEnd(current, current, since, now, *period);
        // Too early in the period for a pace: the forecast stays open.
        const QString open = QStringLiteral("offen");
        const quint64 bytes = wholeBytes(current.volume);
        // Not shown while the forecast is open; the 0 only keeps the variable defined.
        const quint64 projectedBytes = f ? wholeBytes(f->projected.volume) : 0;
        const QStringList texts{name,
                                moneyText(current.cost, settings.format) + unitSuffix,
                                formatDuration(current.time),
                                formatVolume(bytes, settings.format.point),
                                f ? moneyText(f->projected.cost, settings.format) + unitSuffix
                                  : open,
                                f ? formatDuration(f->projected.time) : open,
                                f ? formatVolume(projectedBytes, settings.format.point) : open};
        QList<Value> values{name, money(current.cost, settings.format), seconds(current.time),
                            qint64(bytes)};
        // An open forecast is an empty text here and not an unknown value: "" in CSV and in JSON.
        // Both branches are wrapped in Value because the conditional operator needs a common type.
        values << (f ? Value(money(f->projected.cost, settings.format)) : Value(QString()));
        values << (f ? Value(seconds(f->projected.time)) : Value(QString()));
        values << (f ? Value(qint64(projectedBytes)) : Value(QString()));
        r.rows << texts;
        if (sums)
            r.total = values;
        // The all-users line is a row of its own in the CSV: it is not the
        // sum of the accounts' forecasts when they were cleared apart.
        r.values << values;
    };
    CounterFigures all;
    // The sum of all users reaches back as far as its oldest part, so its pace is reckoned from
    // the earliest clearing: accounts cleared on days 100, 103 and 101 give 100.
    double earliest = settings.accounts[0].lastCleared;
    for (const ReportSettings::Account& account : settings.accounts) {
        // Added before the name is looked at: an account without a name gets no row, yet its
        // counters and its clearing time still count for all users.
        all.cost += account.cost;
        all.time += account.time;
        all.volume += double(account.volume);
        earliest = std::min(earliest, account.lastCleared);
        if (!account.name.isEmpty())
            add(account.name, {account.cost, account.time, double(account.volume)},
                account.lastCleared, false);
    }
    // Has to be the last line. textTable() sets the last row below a rule, and for JSON
    // runSubcommand() removes the last value row since it is already the total.
    add(QStringLiteral("Alle Benutzer"), all, earliest, true);
    return out;
}

SubcommandResult fail(const Failure& failure)
{
    SubcommandResult result;
    result.exitCode = failure.exitCode;
    result.errors << failure.message;
    return result;
}

} // namespace

// Gives the day number of a date in ISO or German notation, or -1. The patterns insist on the full
// number of digits, so 1.2.2026 is refused; the conversion then checks the calendar, so 2026-02-30
// fits the pattern but still gives -1.
qint64 parseReportDate(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression german(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    QDate date;
    if (iso.match(text).hasMatch())
        date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    else if (german.match(text).hasMatch())
        date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? dayOfDate(date) : -1;
}

// Runs `report` or `export` and returns the output, the messages and the exit code instead of
// printing. `now` is a parameter, so the default period and the forecast depend on the caller's
// clock alone.
SubcommandResult runSubcommand(const CommandLine& options, double now)
{
    Failure failure{0, {}};
    By by = By::User;
    Format format = Format::Text;
    // The report's words are checked before any file is opened. An empty text means the option was
    // not given and takes the default, user or text.
    if (options.subcommand == Subcommand::Report) {
        const QString byText = options.by.isEmpty() ? QStringLiteral("user") : options.by;
        const QStringList bys{QStringLiteral("user"), QStringLiteral("provider"),
                              QStringLiteral("day"), QStringLiteral("weekday")};
        if (!bys.contains(byText))
            return fail({2, QStringLiteral("Unbekannte Gliederung für --by: %1 (user, provider, "
                                           "day oder weekday)")
                                .arg(byText)});
        by = By(bys.indexOf(byText));
        const QStringList formats{QStringLiteral("text"), QStringLiteral("csv"),
                                  QStringLiteral("json")};
        const QString formatText = options.format.isEmpty() ? formats[0] : options.format;
        if (!formats.contains(formatText))
            return fail({2, QStringLiteral("Unbekanntes Format für --format: %1 (text, csv oder "
                                           "json)")
                                .arg(formatText)});
        format = Format(formats.indexOf(formatText));
        // A forecast covers the counters' own reset period, so an option that picks days or a
        // grouping is refused instead of being silently ignored.
        if (options.forecast && (!options.by.isEmpty() || !options.month.isEmpty() ||
                                 !options.from.isEmpty() || !options.to.isEmpty()))
            return fail({2, QStringLiteral("--forecast rechnet den laufenden Zeitraum der Zähler "
                                           "hoch; --by, --month, --from und --to passen nicht "
                                           "dazu.")});
    }
    if (options.forecast) {
        const std::optional<ReportSettings> settings =
            readSettings(DataDirectory(options.home), failure);
        if (!settings)
            return fail(failure);
        const std::optional<ForecastReport> forecast = forecastReport(*settings, now);
        if (!forecast)
            return fail({1, QStringLiteral("Keine Prognose: die Zähler werden weder täglich noch "
                                           "monatlich gelöscht.")});
        // From the open end to an included one: a period from 1 March to 1 April is shown as 1 to
        // 31 March.
        const Period days{qint64(forecast->period.begin), qint64(forecast->period.end) - 1};
        SubcommandResult result;
        switch (format) {
        case Format::Text:
            result.out =
                textTable(forecast->report, QStringLiteral("Prognose bis %1 (Zeitraum %2 bis %1)")
                                                .arg(germanDate(days.end), germanDate(days.begin)));
            break;
        case Format::Csv:
            result.out = csvTable(forecast->report);
            break;
        case Format::Json: {
            // A copy, because the forecast is const and the row for all users must go:
            // jsonReport() writes it as the total, and it would otherwise appear twice.
            Report json = forecast->report;
            json.values.removeLast(); // all users: the total
            result.out = jsonReport(json, days, QStringLiteral("forecast"), *settings);
            break;
        }
        }
        return result;
    }
    enum class Target
    {
        Csv,
        Worksheet,
        OldLog,
    } target = Target::Csv;
    if (options.subcommand == Subcommand::Export) {
        // The ending alone decides the layout, in upper or lower case: "Log.XLS" gives a
        // worksheet. It is checked here so that a wrong name is told before the log is read.
        const QString ext = options.file.right(4).toLower();
        if (ext == QLatin1String(".csv"))
            target = Target::Csv;
        else if (ext == QLatin1String(".xls"))
            target = Target::Worksheet;
        else if (ext == QLatin1String(".txt"))
            target = Target::OldLog;
        else
            return fail({2, QStringLiteral("Die Zieldatei muss auf .csv, .xls oder .txt enden: %1")
                                .arg(options.file)});
    }
    // Comes before the settings, so a mistyped date is reported even when the configuration is
    // unreadable.
    const std::optional<Period> period = periodOf(options, now, failure);
    if (!period)
        return fail(failure);
    const std::optional<ReportSettings> settings =
        readSettings(DataDirectory(options.home), failure);
    if (!settings)
        return fail(failure);

    LogReader log(settings->format.point);
    // Only an unreadable log ends the run here. With any other status it goes on, and a period
    // without entries is told further down with exit code 1.
    if (log.load(settings->logPath) == LogReader::Status::Unreadable)
        return fail({2, log.problem() == DataFileStatus::Unreadable
                            ? QStringLiteral("Die Log-Datei %1 kann nicht gelesen werden.")
                                  .arg(settings->logPath)
                            : dataFileProblemText(settings->logPath, log.problem())});

    // Damage found in the log is only a note: it goes to the errors, while the exit code stays
    // untouched and the output is still made from what could be read.
    SubcommandResult result;
    // The damage of the period's days, and of the sections and lines that
    // belong to no day.
    if (const QString note =
            logDamageNote(findLogDamageInFile(log, settings->logPath, period->begin, period->end));
        !note.isEmpty())
        result.errors << note;

    if (options.subcommand == Subcommand::Export) {
        // CSV and the old layout go into the file as they are made, a line
        // or a few records at a time; the worksheet is small (it holds at
        // most worksheetMaxEntries() entries) and is made whole. Nothing is
        // kept of a file that would hold no entry.
        AtomicFileWriter out(options.file);
        // Set by either branch below. It decides after them whether the file is committed, which
        // is why content may already have gone to `out` when it turns out to be 0.
        int entries = 0;
        if (target == Target::OldLog) {
            OldLogBuilder builder(log, period->begin, period->end, settings->format);
            QStringList lines;
            QByteArray bytes;
            // Up to 200 at a time, so memory does not grow with the log. `bytes` is emptied on
            // each round because lines are appended to it; without that the previous batch would
            // be written again.
            while (builder.next(200, lines)) {
                bytes.clear();
                for (const QString& line : std::as_const(lines))
                    appendTextFileLine(bytes, line);
                lines.clear();
                out.write(bytes);
            }
            // Read after the loop, when the builder has been through the whole period.
            entries = builder.sums().entries;
        } else {
            LogTableRequest request;
            request.beginDay = period->begin;
            request.endDay = period->end;
            const LogTable table = buildLogTable(log, request);
            entries = table.entryCount;
            if (target == Target::Worksheet && entries > 0 && !worksheetHolds(entries)) {
                // Nothing rather than a sheet that readers cut or refuse.
                QString csvFile = options.file;
                // The name is known to end in four characters of extension, so "Log.xls" becomes
                // "Log" and the advice names "Log.csv".
                csvFile.chop(4);
                result.exitCode = 1;
                result.errors << worksheetTooSmallText(entries) +
                                     QStringLiteral(" Nichts geschrieben. Als CSV-Datei "
                                                    "passen alle Einträge hinein: %1")
                                         .arg(csvFile + QStringLiteral(".csv"));
                return result;
            }
            if (entries == 0) {
                // told below
            } else if (target == Target::Csv) {
                writeLogTableCsv(table, settings->format,
                                 [&out](QByteArrayView line) { out.write(line); });
            } else {
                const LogTotals totals =
                    logTotals(double(period->begin), double(period->end), table.entryCount,
                              table.totalDuration, table.totalCost, settings->format);
                out.write(logTableWorksheet(table, totals.lines(), settings->format));
            }
        }
        // Returns without commit(), as the oversized worksheet does above, so the target does not
        // receive the empty export.
        if (entries == 0) {
            result.exitCode = 1;
            result.errors << noRecordsText(*period) + QStringLiteral(" Nichts geschrieben.");
            return result;
        }
        // Up to here the content is only in the writer. The success message must come after this
        // call, since the export can still fail at it.
        if (!out.commit()) {
            result.exitCode = 2;
            result.errors
                << QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(options.file);
            return result;
        }
        // The file name is filled in last: a %1 inside it would otherwise be taken for a
        // placeholder by the next arg().
        result.out = QStringLiteral("%1 Einträge nach %2 exportiert.\n")
                         .arg(entries)
                         .arg(options.file)
                         .toUtf8();
        return result;
    }

    // Computed once for whichever grouping follows. Its row over all weekdays supplies the closing
    // sums of the user, provider and day reports and tells whether the period holds any connection
    // at all.
    const WeekdayTotals totals = buildWeekdayTotals(log, period->begin, period->end);
    const WeekdayRow& all = totals[RowAll];
    Report report;
    switch (by) {
    case By::User:
        report = pieReport(log, *period, PieKey::User, *settings, all);
        break;
    case By::Provider:
        report = pieReport(log, *period, PieKey::Connection, *settings, all);
        break;
    case By::Day:
        report = dayReport(log, *period, *settings, all);
        break;
    case By::Weekday:
        report = weekdayReport(totals, volumeByWeekday(log, period->begin, period->end), *settings);
        break;
    }
    // In the order of By, whose value is the index when the JSON names its grouping.
    const QStringList byNames{QStringLiteral("user"), QStringLiteral("provider"),
                              QStringLiteral("day"), QStringLiteral("weekday")};
    // Both ends count, hence the 1: from 1 to 31 March is 31 days.
    const QString title = QStringLiteral("Zeitraum: %1 bis %2 (%3 Tage)")
                              .arg(germanDate(period->begin), germanDate(period->end))
                              .arg(period->end - period->begin + 1);
    // Exit code 1 and the message apply to each format. The text output then consists of the same
    // sentence instead of a table, while CSV and JSON are still written in their usual form, so a
    // program finds something it can parse.
    if (all.count == 0) {
        result.exitCode = 1;
        result.errors << noRecordsText(*period);
    }
    switch (format) {
    case Format::Text:
        result.out = all.count == 0 ? (noRecordsText(*period) + QLatin1Char('\n')).toUtf8()
                                    : textTable(report, title);
        break;
    case Format::Csv:
        result.out = csvTable(report);
        break;
    case Format::Json:
        result.out = jsonReport(report, *period, byNames[int(by)], *settings);
        break;
    }
    return result;
}

} // namespace tallix
