/*
 * Turns log records into the sums, labels and colours of the pies and the daily chart, and keeps a
 * chosen period in order. Both builders walk the days through forEachRecord and sum into a
 * ChartNames, whose entry order decides which colour or series a name gets. The pie reads the sums
 * once at the end; the daily chart reads and zeroes them at the close of each day.
 */
#include "evaluation/ChartData.h"

#include "log/LogReader.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tallix {

const std::array<Rgb, 30>& sliceColors()
{
    // Filled once, on the first call; slice 12 takes ten[2], as slice 2 does.
    static const std::array<Rgb, 30> colors = [] {
        constexpr Rgb ten[10] = {0xFF0000, 0x0000FF, 0x008000, 0x000080, 0x800080,
                                 0x008080, 0x808000, 0x000000, 0xFFFF00, 0x808080};
        std::array<Rgb, 30> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = ten[i % 10];
        return all;
    }();
    return colors;
}

const std::array<Rgb, 20>& daySeriesColors()
{
    static const std::array<Rgb, 20> colors{0xFF0000, 0x0000FF, 0x008000, 0x000080, 0x800080,
                                            0x008080, 0x808000, 0x000000, 0x800000, 0x808080,
                                            0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808000, 0x000000,
                                            0xFF0000, 0x000080, 0x008000, 0x00FF00, 0x008080};
    return colors;
}

int ChartNames::add(const QString& name, double value)
{
    // Entries are only ever appended, so a name's index holds for the object's life and can serve
    // as its colour or series number.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name) {
            m_entries[i].value += value;
            return int(i);
        }
    }
    if (m_entries.size() < size_t(kCapacity)) {
        m_entries.push_back({name, value});
        return int(m_entries.size()) - 1;
    }
    // The name is kept once for otherNames(), but its value is summed each time: a 31st name added
    // with 2 and then 3 leaves one name and a sum of 5.
    if (std::find(m_others.begin(), m_others.end(), name) == m_others.end())
        m_others.push_back(name);
    m_othersValue += value;
    return -1;
}

void ChartNames::clearValues()
{
    // The names stay: dropping them would move users to other series from one day to the next.
    for (Entry& e : m_entries)
        e.value = 0;
    m_othersValue = 0;
}

QString otherSliceName()
{
    return QStringLiteral("Sonstige");
}

QString percentText(double fraction, const QString& point)
{
    // With a decimal comma, 0.75 becomes "75,0" and loses its ",0", while 1/3 becomes "33,3" and
    // stays.
    QString text = formatFixed(fraction * 100, 1, point);
    // "##0.#": the decimal only when it is not 0.
    if (text.endsWith(point + QLatin1Char('0')))
        text.chop(point.size() + 1);
    return text + QStringLiteral(" %");
}

namespace {

void startProgress(LogProgress* progress, qint64 beginDay, qint64 endDay)
{
    if (!progress)
        return;
    progress->maximum = int(qMax<qint64>(0, endDay - beginDay));
    progress->position = 0;
}

// Calls `record` for every record of the period in reading order.
template <typename Visit>
void forEachRecord(const LogReader& log, qint64 beginDay, qint64 endDay, LogProgress* progress,
                   Visit&& record)
{
    for (qint64 day = beginDay; day <= endDay; ++day) {
        // Counted before the day is looked up, so days without records move the progress too.
        if (progress)
            ++progress->position;
        const int count = log.hasDay(day) ? log.recordCount(day) : 0;
        for (int n = 0; n < count; ++n) {
            const std::optional<LogRecord> r = log.record(day, n);
            if (!r)
                break;
            record(day, *r);
        }
    }
}

} // namespace

PieData buildPieData(const LogReader& log, qint64 beginDay, qint64 endDay, PieKey key,
                     PieMeasure measure, const EvaluationFormat& format, LogProgress* progress)
{
    startProgress(progress, beginDay, endDay);
    ChartNames names;
    forEachRecord(log, beginDay, endDay, progress, [&](qint64, const LogRecord& r) {
        double value = measure == PieMeasure::Duration ? r.duration : r.cost;
        // A record with only one of the two byte counts adds 0, but its name is still entered.
        if (measure == PieMeasure::Volume)
            value = r.received && r.sent ? double(*r.received + *r.sent) : 0.0;
        names.add(key == PieKey::User ? r.userOrUnknown() : r.connectionOrUnknown(), value);
    });

    PieData pie;
    double total = 0;
    for (const ChartNames::Entry& e : names.entries())
        total += e.value;
    // Without the names beyond the table, the shares would be taken from too small a total.
    total += names.othersValue();
    const auto addSlice = [&](const QString& name, double value, Rgb color) {
        PieSlice s;
        s.name = name;
        s.value = value;
        s.color = color;
        const QString valueText = measure == PieMeasure::Duration ? formatDuration(value)
                                  : measure == PieMeasure::Volume
                                      ? formatVolume(quint64(value), format.point)
                                      : moneyText(value, format);
        s.label = name + QStringLiteral(" | ") + valueText + QStringLiteral(" | ") +
                  percentText(total != 0 ? value / total : 0, format.point);
        pie.slices.push_back(std::move(s));
    };
    // The index stays below kCapacity, which equals the number of slice colours; raising the one
    // needs the other raised too.
    for (size_t j = 0; j < names.entries().size(); ++j)
        addSlice(names.entries()[j].name, names.entries()[j].value, sliceColors()[j]);
    if (names.otherNames() > 0)
        addSlice(otherSliceName(), names.othersValue(), kOtherSliceColor);
    return pie;
}

DayChartData buildDayChartData(const LogReader& log, qint64 beginDay, qint64 endDay,
                               DayMeasure measure, LogProgress* progress)
{
    startProgress(progress, beginDay, endDay);
    DayChartData chart;
    ChartNames names;
    const size_t days = size_t(qMax<qint64>(0, endDay - beginDay + 1));
    chart.labels.reserve(days);
    for (DaySeries& s : chart.series)
        s.points.reserve(days);

    qint64 current = beginDay;
    // Gives each series one point, null where the user has no value, so points and labels keep the
    // same length. It zeroes the sums, so it must run before the next day's first record is added.
    const auto closeDay = [&](qint64 day) {
        chart.labels.push_back(formatShortDate(double(day)));
        for (int i = 0; i < DayChartData::kSeriesCount; ++i) {
            DaySeries& s = chart.series[size_t(i)];
            if (i < names.size() && names.entries()[size_t(i)].value != 0) {
                s.points.emplace_back(names.entries()[size_t(i)].value);
                s.title = names.entries()[size_t(i)].name;
                s.inLegend = true;
            } else {
                s.points.emplace_back();
            }
        }
        names.clearValues();
    };
    forEachRecord(log, beginDay, endDay, progress, [&](qint64 day, const LogRecord& r) {
        // Closes the days before this record's. From beginDay 100, a first record on day 103
        // closes 100, 101 and 102; day 103 stays open until a later day's record or the loop after
        // the walk.
        while (current < day)
            closeDay(current++);
        double value = r.cost;
        if (measure == DayMeasure::Volume)
            value = r.received && r.sent ? double(*r.received + *r.sent) : 0.0;
        names.add(r.userOrUnknown(), value);
    });
    while (current <= endDay)
        closeDay(current++);
    return chart;
}

VolumeUnit volumeAxisUnit(double topBytes)
{
    static const char* const kNames[] = {"B", "kB", "MB", "GB", "TB"};
    VolumeUnit unit{QStringLiteral("B"), 1};
    double bytes = 1000;
    // 2,500,000 reaches 1000 and 1,000,000 but not 1,000,000,000, so the unit is MB. Beyond TB the
    // names run out and TB stays.
    for (size_t i = 1; i < std::size(kNames) && topBytes >= bytes; ++i, bytes *= 1000)
        unit = {QLatin1String(kNames[i]), bytes};
    return unit;
}

QString chartPeriod(qint64 beginDay, qint64 endDay)
{
    return QStringLiteral("(Zeitraum: ") + QString::number(endDay - beginDay) +
           QStringLiteral(" Tage)");
}

namespace {
qint64 whole(double d)
{
    return qint64(std::floor(d));
}
} // namespace

// The picked begin stays and the end gives way. Whole days are compared, so an end earlier on the
// same day is left alone. Begin 100.5 with end 98.25 moves the end to 101.5; with end 140 and
// maxDays 31, to 131.5.
ChartPeriod afterBeginPicked(ChartPeriod p, int maxDays)
{
    if (whole(p.end) < whole(p.begin))
        p.end = p.begin + 1;
    if (maxDays > 0 && whole(p.end) - whole(p.begin) > maxDays)
        p.end = p.begin + maxDays;
    return p;
}

// The mirror case: end 100.5 with begin 60 and maxDays 31 moves the begin to 69.5.
ChartPeriod afterEndPicked(ChartPeriod p, int maxDays)
{
    if (whole(p.end) < whole(p.begin))
        p.begin = p.end - 1;
    if (maxDays > 0 && whole(p.end) - whole(p.begin) > maxDays)
        p.begin = p.end - maxDays;
    return p;
}

} // namespace tallix
