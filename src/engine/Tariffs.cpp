// Connection entries, tariff lookups and the holiday calendar.
#include "common/DayNumber.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"
#include "engine/Holidays.h"

namespace tallix {

namespace {
constexpr int kTariffSettingsPage = 3; // "&DFÜ / Abrechnung"

bool isSaturdayOrSunday(double moment)
{
    // QDate numbers the days from Monday as 1 to Sunday as 7, so 6 and 7 are the weekend.
    return dateOf(moment).dayOfWeek() >= 6;
}
} // namespace

bool coversWholeDay(const TariffTable& table)
{
    for (int end : table.Hour) {
        if (end == 24)
            return true;
    }
    return false;
}

ConnectEntry ChargeEngine::FreshEntry() const
{
    ConnectEntry entry;
    for (int k = 0; k < kHolidayFlags; ++k)
        entry.Feiertag[static_cast<std::size_t>(k)] = isDefaultHoliday(k, settings.CountryInfo);
    return entry;
}

// Closes the gap by moving the later entries down one place: with four entries and index 1,
// entries 2 and 3 move to 1 and 2. An index outside the list changes nothing. st.CurrentConnect is
// not adjusted here.
void ChargeEngine::RemoveConnectEntry(int index, ConnectionList& list) const
{
    if (index < 0 || index >= list.count)
        return;
    for (int j = index + 1; j < list.count; ++j)
        list.entries[static_cast<std::size_t>(j - 1)] = list.entries[static_cast<std::size_t>(j)];
    --list.count;
    // The freed slot still holds the old last entry; it goes back to the defaults for the set
    // country.
    list.entries[static_cast<std::size_t>(list.count)] = FreshEntry();
}

ConnectEntry& ChargeEngine::currentEntry()
{
    return connections.entries.at(static_cast<std::size_t>(st.CurrentConnect));
}

// Both ways depend on SpecialforWeekend, since IsSelectedHoliday tests it as well: without it even
// a Sunday or a holiday uses the weekday table.
bool ChargeEngine::IsWeekendTariffDay(double moment)
{
    return (currentEntry().SpecialforWeekend && isSaturdayOrSunday(moment)) ||
           IsSelectedHoliday(moment);
}

// Only Automatic reads the clock and stores its choice in st.WeekendTariff; the fixed kinds leave
// that state alone. If no band holds the hour, Automatic lets the user correct the tariffs and
// looks once more, while a fixed kind goes straight to the last message and returns 0.
double ChargeEngine::GetHourCost(int hour, TariffKind kind)
{
    return guarded(m_front, "GetHourCost", 0.0, [&](int& step) {
        bool weekend = kind == TariffKind::Weekend;
        if (kind == TariffKind::Automatic) {
            weekend = IsWeekendTariffDay(m_clock.now());
            st.WeekendTariff = weekend;
        }
        step = weekend ? 1 : 2;
        // The entry is fetched anew on each call, so the search after the dialog sees the tariffs
        // as they are then.
        const auto search = [&](bool inWeekend) -> std::optional<double> {
            const TariffTable& table = inWeekend ? currentEntry().weekend : currentEntry().weekday;
            if (const auto band = table.bandOf(hour))
                return table.HourCost[static_cast<std::size_t>(*band)];
            return std::nullopt;
        };
        if (const auto rate = search(weekend))
            return *rate;

        step = 3;
        if (kind == TariffKind::Automatic) {
            // The lock is taken before the first message and not released in this method: while it
            // is set, a further automatic lookup without a band returns 0 and opens no second
            // dialog.
            if (st.ErrorLock)
                return 0.0;
            st.ErrorLock = true;
            m_front.bringToFront();
            tell(5600, QStringLiteral("Es konnte kein passender Tarif für die aktuelle Uhrzeit "
                                      "gefunden werden. Bitte kontrollieren Sie im folgenden "
                                      "Dialog die Tarif-Einstellungen.") +
                           messages::kContactAuthor);
            step = 4;
            // Kept from before the dialog, so that a changed icon choice can be noticed
            // afterwards.
            const int trayIcons = settings.TrayIconIndex;
            if (OpenSettingsDialog(kTariffSettingsPage) == DialogOutcome::NotCreated) {
                step = 5;
                m_front.bringToFront();
                tell(7800, messages::kNoMemoryForFunction);
            }
            step = 6;
            if (trayIcons != settings.TrayIconIndex)
                UpdateTray(st.WasOnline ? 0 : 1);
            // Holidays are left out of this second look on purpose.
            step = 7;
            const bool weekendAgain =
                currentEntry().SpecialforWeekend && isSaturdayOrSunday(m_clock.now());
            if (const auto rate = search(weekendAgain))
                return *rate;
        }
        step = 8;
        m_front.bringToFront();
        tell(5700, QStringLiteral("Es konnte wieder kein passender Tarif für die aktuelle Uhrzeit "
                                  "gefunden werden.\nBitte setzen Sie sich mit dem Autor in "
                                  "Verbindung und geben Sie zusätzlich zur Fehler-Nummer in der "
                                  "Titelleiste folgende Fehlervariable an: ") +
                       QString::number(hour) + messages::kContactAuthor);
        return 0.0;
    });
}

int ChargeEngine::GetTimeIndex()
{
    return GetTimeIndexAt(m_clock.now());
}

int ChargeEngine::GetTimeIndexAt(double moment)
{
    return guarded(m_front, "GetTimeIndex", 0, [&](int&) {
        const ConnectEntry& entry = currentEntry();
        return IsWeekendTariffDay(moment) ? entry.weekend.TimeIndex : entry.weekday.TimeIndex;
    });
}

// The day is judged by the given moment and passed on as a fixed kind, so this lookup neither
// changes st.WeekendTariff nor opens the settings.
double ChargeEngine::GetHourCostAt(double moment)
{
    return GetHourCost(hourOf(moment),
                       IsWeekendTariffDay(moment) ? TariffKind::Weekend : TariffKind::Weekday);
}

// Moments count in days, so 1/24 is one hour. The day type follows the shifted moment: Monday
// 00:30 asks for hour 23 of Sunday.
double ChargeEngine::GetPreviousHourCost(double moment)
{
    return GetHourCostAt(moment - 1.0 / 24.0);
}

// The hour is looked up in today's table, weekend or weekday. A band stores only its end, so its
// start is the end of the band before: band 1 with the ends 7 and 18 gives "(7-18 Uhr)". An hour
// in no band gives an empty text.
QString ChargeEngine::GetTimePeriodOf(int hour)
{
    return guarded(m_front, "GetTimePeriodOf", QStringLiteral("0"), [&](int& step) {
        const bool weekend = IsWeekendTariffDay(m_clock.now());
        step = weekend ? 1 : 2;
        const TariffTable& table = weekend ? currentEntry().weekend : currentEntry().weekday;
        const auto band = table.bandOf(hour);
        if (!band)
            return QString();
        const int k = *band;
        const auto end = [&](int i) {
            return QString::number(table.Hour[static_cast<std::size_t>(i)]);
        };
        if (k == 0)
            return QStringLiteral("(0-") + end(0) + QStringLiteral(" Uhr)");
        // The fifth band is shown up to 24 without reading its own end.
        if (k == 4)
            return QStringLiteral("(") + end(3) + QStringLiteral("-24 Uhr)");
        return QStringLiteral("(") + end(k - 1) + QLatin1Char('-') + end(k) +
               QStringLiteral(" Uhr)");
    });
}

// ---------------------------------------------------------------------------
// Holidays

int ChargeEngine::GetHolidayIndex(int country, double date) const
{
    return holidayIndex(country, dateOf(date));
}

// Works out the date for the current year. A country other than 0 and 1 gives 0 silently; a number
// without a valid date gives 0 after a message.
double ChargeEngine::GetHolidayDate(int number, int country)
{
    if (country != 0 && country != 1)
        return 0;
    const QDate date = holidayDate(number, country, dateOf(m_clock.now()).year());
    if (date.isValid())
        return dayNumberFrom(date);
    // This is the lock GetHourCost tests, so from here on its automatic lookup stays quiet too
    // when it finds no band.
    st.ErrorLock = true;
    m_front.bringToFront();
    tell(5672, QStringLiteral("Die Variable \"FeiertagIndex\" hatte den ungültigen Wert \"") +
                   QString::number(number) + QStringLiteral("\".") + messages::kContactAuthor);
    return 0;
}

bool ChargeEngine::IsDefaultHoliday(int number, int country) const
{
    return isDefaultHoliday(number, country);
}

QString ChargeEngine::GetHolidayName(int number, int country) const
{
    return holidayName(number, country);
}

bool ChargeEngine::IsSelectedHoliday(double moment)
{
    const ConnectEntry& entry = currentEntry();
    if (!entry.SpecialforWeekend || !entry.Feiertage)
        return false;
    const int number = GetHolidayIndex(settings.CountryInfo, moment);
    // The number becomes an index into the flags, so one outside their range must count as no
    // holiday before the flag is read.
    return number >= 0 && number < kHolidayFlags &&
           entry.Feiertag[static_cast<std::size_t>(number)];
}

} // namespace tallix
