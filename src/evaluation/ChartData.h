#pragma once

#include "evaluation/LogTable.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tallix {

class LogReader;

// Colours as 0xRRGGBB, so this room needs no GUI types.
using Rgb = quint32;

// The pies' slice colours: ten colours three times over; slice j takes j.
const std::array<Rgb, 30>& sliceColors();
// The colour of the slice that gathers the names beyond the table's 30.
inline constexpr Rgb kOtherSliceColor = 0xC0C0C0;
// The daily chart's twenty series in order.
const std::array<Rgb, 20>& daySeriesColors();

// Names in the order the records bring them (days ascending, within a day
// record numbers ascending), each with its sum. Names compare exactly, case
// included. The table holds 30 names; later names are summed in `others`.
class ChartNames
{
public:
    static constexpr int kCapacity = 30;

    struct Entry
    {
        QString name;
        double value = 0;
    };

    // Adds `value` to the name, entering it if new; the index it has, or -1
    // when the table was full.
    int add(const QString& name, double value);
    void clearValues();

    const std::vector<Entry>& entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    // Names beyond the 30th: how many there were and their sum.
    int otherNames() const { return int(m_others.size()); }
    double othersValue() const { return m_othersValue; }

private:
    std::vector<Entry> m_entries;
    std::vector<QString> m_others;
    double m_othersValue = 0;
};

enum class PieKey
{
    User,       // _User
    Connection, // _Verbindung
};

enum class PieMeasure
{
    Duration,
    Cost,
    Volume, // bytes received and sent; records without a volume add nothing
};

struct PieSlice
{
    QString name;
    double value = 0;
    // "name | value | " followed by the share, e.g. "Nutzer 1 | 00:45:00 | 75 %".
    QString label;
    Rgb color = 0;
};

struct PieData
{
    std::vector<PieSlice> slices; // empty: the "no data" label shows
};

// The slice of the names beyond the 30th.
QString otherSliceName();

// One pie over the days beginDay .. endDay. Missing names count as
// "Unbekannt"; values that do not parse count 0.
PieData buildPieData(const LogReader& log, qint64 beginDay, qint64 endDay, PieKey key,
                     PieMeasure measure, const EvaluationFormat& format,
                     LogProgress* progress = nullptr);

// A share in the pattern "##0.# %": 0.75 gives "75 %", 1/3 "33,3 %".
QString percentText(double fraction, const QString& point = decimalPoint());

// The daily chart: one point per day in each of twenty series; series i
// belongs to the i-th user met in the period.
struct DaySeries
{
    QString title;                             // empty until it gets a value
    std::vector<std::optional<double>> points; // empty optional: a null point
    bool inLegend = false;
};

struct DayChartData
{
    static constexpr int kSeriesCount = 20;
    std::vector<QString> labels; // the days in short date form
    std::array<DaySeries, kSeriesCount> series;
};

// What the daily chart stacks: each record's cost, or its bytes received and
// sent (a record without a volume adds nothing).
enum class DayMeasure
{
    Cost,
    Volume,
};

DayChartData buildDayChartData(const LogReader& log, qint64 beginDay, qint64 endDay,
                               DayMeasure measure = DayMeasure::Cost,
                               LogProgress* progress = nullptr);

// The decimal unit a volume axis counts in: the largest one that `topBytes`
// (the highest bar) reaches, bytes below a kilobyte.
struct VolumeUnit
{
    QString name; // "B", "kB", "MB", "GB", "TB"
    double bytes = 1;
};
VolumeUnit volumeAxisUnit(double topBytes);

// "(Zeitraum: n Tage)"
QString chartPeriod(qint64 beginDay, qint64 endDay);

// The pickers of a chart tab after the user changed one of them. Values are
// day numbers with the time of day; `maxDays` limits end − begin in whole
// days (0: no limit).
struct ChartPeriod
{
    double begin = 0;
    double end = 0;
};
ChartPeriod afterBeginPicked(ChartPeriod period, int maxDays = 0);
ChartPeriod afterEndPicked(ChartPeriod period, int maxDays = 0);
// The daily chart's longest period: 32 bars.
inline constexpr int kDayChartMaxDays = 31;

} // namespace tallix
