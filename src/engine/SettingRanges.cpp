// Every magnitude the engine takes over from outside (the configuration
// file, the update file, the settings dialog) is brought into the range it
// can mean something in: counters, money and time, dates, positions, the
// number of decimals. A value in range stays as it is; one outside is moved
// to the nearest end. Without this a hand-edited or damaged file could make
// a loop run for billions of steps, an integer overflow, or a counter grow
// to infinity and be lost.
//
// Choices (the billing interval, the unit of the limits, the country, the
// reset rule, what the tray shows, how the online state is found) are kept
// as read: each of their users gives a value it does not know its own
// meaning (no charge, no limit checked, no holidays, ...), and the settings
// dialog names it when it opens.
#include "engine/SettingRanges.h"

#include "engine/ChargeEngine.h"

#include <algorithm>
#include <cmath>

namespace tallix {

namespace {

void clamp(int& value, int low, int high)
{
    value = std::clamp(value, low, high);
}

// NaN has no nearest end: it becomes `fallback`.
void clamp(double& value, double low, double high, double fallback)
{
    value = std::isnan(value) ? fallback : std::clamp(value, low, high);
}

void clampDate(double& value)
{
    clamp(value, ranges::kFirstDay, ranges::kLastDay, 0);
}

void clampMoney(double& value)
{
    clamp(value, 0, ranges::kMaxMoney, 0);
}

void clampDuration(double& value)
{
    clamp(value, 0, ranges::kMaxDurationDays, 0);
}

void clampLimit(double& value)
{
    clamp(value, -1, ranges::kMaxLimit, -1);
}

// Below 0 there is no volume limit; above the largest one it is the largest.
void clampVolumeLimit(qint64& value)
{
    value = value < 0 ? -1 : std::min(value, ranges::kMaxVolumeLimit);
}

void clampPosition(int& value)
{
    clamp(value, ranges::kMinPosition, ranges::kMaxPosition);
}

void clampPosition(double& value)
{
    clamp(value, ranges::kMinPosition, ranges::kMaxPosition, -1);
}

// Whether some hour of the day is charged by band `band`.
bool bandInUse(const TariffTable& table, int band)
{
    for (int hour = 0; hour < 24; ++hour) {
        if (table.bandOf(hour) == band)
            return true;
    }
    return false;
}

void clampTable(TariffTable& table)
{
    for (int band = 0; band < 5; ++band) {
        double& rate = table.HourCost[static_cast<std::size_t>(band)];
        clamp(rate, bandInUse(table, band) ? 0 : -1, ranges::kMaxRate, 0);
    }
}

} // namespace

void clampEntry(ConnectEntry& entry)
{
    clampTable(entry.weekday);
    clampTable(entry.weekend);
    VolumeTariff& v = entry.volume;
    for (double* price : {&v.VolumeCost, &v.ConnectFee, &v.MinimumCost, &v.DayPass})
        clamp(*price, 0, ranges::kMaxRate, 0);
    v.DayPassVolume = std::min(v.DayPassVolume, ranges::kMaxPassVolumeKB);
    if (entry.pass.day < ranges::kFirstDay || entry.pass.day > ranges::kLastDay)
        entry.pass = {};
}

void ChargeEngine::ClampSettings()
{
    Settings& s = settings;
    for (double* day : {&s.StartTable, &s.StartUser, &s.StartProvider, &s.StartStatistic,
                        &s.StartOld, &s.DelDay, &s.AllDeleted, &st.ThisDay, &st.LastStart})
        clampDate(*day);
    for (double& day : s.LastDeleted)
        clampDate(day);
    clamp(s.MWST, 0, ranges::kMaxTaxPercent, 16.0);
    for (int& width : s.Width)
        clamp(width, 0, ranges::kMaxColumnWidth);

    clampLimit(s.AllUserLimit);
    clampVolumeLimit(s.AllUserVolumeLimit);
    clamp(s.LimitDisconnectTime, 0, 60);

    clamp(s.Round, 0, 5);
    clamp(s.DFUConnect, 0, 60, 10);

    clampPosition(s.MainXPos);
    clampPosition(s.MainYPos);
    clampPosition(s.SmallXPos);
    clampPosition(s.SmallYPos);

    for (double* money : {&st.LastCost, &st.LastCostBase})
        clampMoney(*money);
    for (double* duration : {&st.LastDuration, &st.LastDurationBase})
        clampDuration(*duration);

    for (UserAccount& account : users) {
        for (double* money :
             {&account.ActualCost, &account.ActualCostBase, &account.AllCost, &account.AllCostBase})
            clampMoney(*money);
        for (double* duration :
             {&account.ActualTime, &account.ActualTimeBase, &account.AllTime, &account.AllTimeBase})
            clampDuration(*duration);
        clampLimit(account.Limit);
        clampVolumeLimit(account.VolumeLimit);
    }

    for (ConnectEntry& entry : connections.entries)
        clampEntry(entry);

    UpdateLimitTimes();
}

DialogOutcome ChargeEngine::OpenSettingsDialog(int page)
{
    const DialogOutcome outcome = m_front.openSettings(page);
    ClampSettings();
    return outcome;
}

} // namespace tallix
