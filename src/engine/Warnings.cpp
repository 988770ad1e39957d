// The forecast to the end of the reset period and the early warnings before
// a limit is passed: once per threshold and period, told as desktop notices.
#include "engine/Warnings.h"

#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "engine/ChargeEngine.h"

#include <algorithm>
#include <cmath>

namespace tallix {

namespace {

// The accounts are 0 to 2, so 3 is the next free number and stands for their sum.
constexpr int kAllUsers = 3;
constexpr int kLargestLevel = 999;

QString percent(int level)
{
    return QString::number(level) + QStringLiteral(" %");
}

// "31.12."
QString dayAndMonth(double moment)
{
    return dateOf(moment).toString(QStringLiteral("dd.MM."));
}

// Whole seconds are split up and the rest of a second is dropped: 5400 seconds give 1 hour, 30
// minutes and 0 seconds. Hours are not carried into days.
QString hoursMinutesSeconds(double duration)
{
    const qint64 total = roundedMilliseconds(duration) / 1000;
    return QString::number(total / 3600) + QStringLiteral(" Stunde(n), ") +
           QString::number(total / 60 % 60) + QStringLiteral(" Minute(n) und ") +
           QString::number(total % 60) + QStringLiteral(" Sekunde(n)");
}

} // namespace

// Parts that are no number, lie outside 1 to 999 or repeat an earlier one are skipped:
// "90;x;80;80;0" gives 80 and 90. CheckWarnings reads both the setting and its own latches this
// way.
QList<int> parseWarningLevels(const QString& text)
{
    QList<int> levels;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int level = part.trimmed().toInt(&ok);
        if (ok && level >= 1 && level <= kLargestLevel && !levels.contains(level))
            levels.append(level);
    }
    // The rising order matters to CheckWarnings, which keeps the last level it finds reached as
    // the highest.
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The counterpart of parseWarningLevels: a list that came from there is read back unchanged.
QString warningLevelsText(const QList<int>& levels)
{
    QStringList parts;
    for (const int level : levels)
        parts << QString::number(level);
    return parts.join(QLatin1Char(';'));
}

// Without a period there is no forecast, but CheckWarnings still tells the thresholds.
std::optional<ResetPeriod> ChargeEngine::CurrentResetPeriod() const
{
    return resetPeriod(settings.DeleteDayCounter, settings.DelDay, m_clock.now());
}

namespace {

// What one limit watches: the counter now, what the period has added to it,
// since when, and the limit in the counter's unit.
struct Watch
{
    QString whose; // the account's name; empty for all users
    double value = 0;
    // Equal to value except for the time limit of all users, which compares one counter and takes
    // its pace from another.
    double added = 0;
    double since = 0;
    double limit = -1;
};

// A sum over the accounts reaches back to the clearing that lies furthest in the past, so the
// smallest of the three moments is its start.
double earliestClear(const Settings& s)
{
    return *std::min_element(s.LastDeleted.begin(), s.LastDeleted.end());
}

} // namespace

// An account number outside 0 to 2 means all users together. The result is empty without a reset
// period, or when forecastToPeriodEnd gives none.
std::optional<Forecast> ChargeEngine::CounterForecast(int account) const
{
    const std::optional<ResetPeriod> period = CurrentResetPeriod();
    if (!period)
        return std::nullopt;
    CounterFigures current;
    double since = 0;
    if (account >= 0 && account < kUserCount) {
        const UserAccount& u = users[static_cast<std::size_t>(account)];
        current = {u.ActualCost, u.ActualTime, double(u.ActualVolume)};
        since = settings.LastDeleted[static_cast<std::size_t>(account)];
    } else {
        for (const UserAccount& u : users) {
            current.cost += u.ActualCost;
            current.time += u.ActualTime;
            current.volume += double(u.ActualVolume);
        }
        since = earliestClear(settings);
    }
    // The same figures serve as the present state and as what was added, because these counters
    // start again when they are cleared.
    return forecastToPeriodEnd(current, current, since, m_clock.now(), *period);
}

QStringList ChargeEngine::ForecastParts(int account) const
{
    const std::optional<Forecast> f = CounterForecast(account);
    if (!f)
        return {};
    // The period ends where the next one begins, so one day is taken off to name its last day: an
    // end on 1 January reads "31.12.".
    QStringList parts{QStringLiteral("Prognose bis ") + dayAndMonth(f->periodEnd - 1) +
                          QStringLiteral(": ") + MoneyText(f->projected.cost),
                      GetTimeString(f->projected.time)};
    // A back end without byte counters counts none: then nothing is said
    // of the volume.
    if (f->projected.volume > 0)
        parts << formatVolume(wholeBytes(f->projected.volume));
    return parts;
}

QString ChargeEngine::ForecastText(int account) const
{
    return ForecastParts(account).join(QStringLiteral("; "));
}

// Without a notifier the notice is dropped; CheckWarnings has set its latches by then and does not
// repeat it.
void ChargeEngine::notify(const QString& summary, const QString& body, NoticeUrgency urgency)
{
    if (m_notifier)
        m_notifier->notify(Notice{summary, body, urgency});
}

// Goes through eight slots, four for money or time and four for volume. Each slot fills a Watch
// from the counters, tells newly reached thresholds and then, at most once a period, the day the
// limit would be reached. The latches carry what was told from one call to the next.
void ChargeEngine::CheckWarnings()
{
    const double now = m_clock.now();
    const std::optional<ResetPeriod> period = CurrentResetPeriod();
    // A new period (the counters' reset) clears what was told in the old one.
    const double periodKey = period ? period->end : 0;
    // The end of the period identifies it, with 0 for none. A changed reset setting that moves the
    // end therefore clears the latches as well.
    if (periodKey != warnings.period) {
        warnings.latches.fill(WarningLatches{});
        warnings.period = periodKey;
    }
    // The money or time limits (0..3) in their unit, the volume limits
    // (4..7) beside them.
    const bool unitKnown = settings.LimitIndex == 0 || settings.LimitIndex == 1;
    const bool money = settings.LimitIndex == 0;
    const QList<int> levels = parseWarningLevels(settings.WarnLevels);

    for (int w = 0; w < int(warnings.latches.size()); ++w) {
        const bool volume = w > kAllUsers;
        // Both groups use the same order: slot 6 is the volume of account 2, slot 7 the volume of
        // all users.
        const int whose = w % (kAllUsers + 1);
        const bool allUsers = whose == kAllUsers;
        // With any other LimitIndex the money and time slots are passed over, while the volume
        // slots are still checked.
        if (!volume && !unitKnown)
            continue;
        const auto limitText = [&](double limit) {
            if (volume)
                return formatMegabytes(static_cast<quint64>(limit)) + QStringLiteral(" MB");
            return money ? formatFixed(limit, 2) + QLatin1Char(' ') + settings.Einheit
                         : hoursMinutesSeconds(limit);
        };
        Watch watch;
        if (!allUsers) {
            const UserAccount& u = users[static_cast<std::size_t>(whose)];
            // An account without a name is not watched. Limit at -1 switches off the time limit
            // too, since LimitTime is not asked for a mark of its own.
            if (u.Name.isEmpty() || (volume ? u.VolumeLimit < 0 : u.Limit == -1))
                continue;
            watch.whose = u.Name;
            watch.value = watch.added = volume  ? double(u.ActualVolume)
                                        : money ? u.ActualCost
                                                : u.ActualTime;
            watch.limit = volume ? double(u.VolumeLimit) : money ? u.Limit : u.LimitTime;
            watch.since = settings.LastDeleted[static_cast<std::size_t>(whose)];
        } else if (volume) {
            if (settings.AllUserVolumeLimit < 0)
                continue;
            for (const UserAccount& u : users)
                watch.value += double(u.ActualVolume);
            watch.added = watch.value;
            watch.limit = double(settings.AllUserVolumeLimit);
            watch.since = earliestClear(settings);
        } else {
            if (settings.AllUserLimit == -1)
                continue;
            double actualCost = 0, actualTime = 0, allTime = 0;
            for (const UserAccount& u : users) {
                actualCost += u.ActualCost;
                actualTime += u.ActualTime;
                allTime += u.AllTime;
            }
            // The same counters the all-users limit compares.
            watch.value = money ? actualCost : allTime;
            // The time limit compares AllTime, but the pace needs what came in since the clearing,
            // and that is ActualTime.
            watch.added = money ? actualCost : actualTime;
            watch.limit = money ? settings.AllUserLimit : st.AllUserLimitTime;
            watch.since = earliestClear(settings);
        }
        // A limit of 0 would make every threshold count as reached at once. Written as a negated
        // comparison, the test also turns away a limit that is not a number.
        if (!(watch.limit > 0) || !std::isfinite(watch.value))
            continue;
        WarningLatches& latch = warnings.latches[static_cast<std::size_t>(w)];

        // Thresholds: a counter cleared below a threshold arms it again.
        QList<int> told = parseWarningLevels(latch.levels);
        // With a limit of 50, level 80 stands at 40: once the counter is below that, the level is
        // forgotten and can be told again. Told levels that have left the setting stay while the
        // counter is above them.
        told.removeIf([&](int level) { return watch.value < watch.limit * level / 100.0; });
        int reached = 0;
        for (const int level : levels) {
            // With a limit of 50, a counter of 46 and the levels 80 and 90, both 40 and 45 are
            // passed: both are noted as told and reached ends at 90.
            if (watch.value >= watch.limit * level / 100.0 && !told.contains(level)) {
                told.append(level);
                reached = level;
            }
        }
        std::sort(told.begin(), told.end());
        // Stored even if no notice follows, so thresholds passed together with the limit are not
        // told later.
        latch.levels = warningLevelsText(told);
        // Several thresholds at once give one notice, of the highest; past
        // the limit its own reaction speaks.
        if (reached > 0 && watch.value <= watch.limit) {
            if (!allUsers) {
                notify(QStringLiteral("Tallix - ") + percent(reached) +
                           (volume ? QStringLiteral(" des Volumen-Limits erreicht")
                                   : QStringLiteral(" des Limits erreicht")),
                       watch.whose + QStringLiteral(" hat ") + percent(reached) +
                           (volume  ? QStringLiteral(" seines/ihres Volumen-Limits von ")
                            : money ? QStringLiteral(" seines/ihres Limits von ")
                                    : QStringLiteral(" seines/ihres Zeit-Limits von ")) +
                           limitText(watch.limit) + QStringLiteral(" erreicht."),
                       NoticeUrgency::Normal);
            } else {
                const QString limitName = volume ? QStringLiteral("Gesamt-Volumenlimits")
                                                 : QStringLiteral("Gesamtlimits");
                notify(QStringLiteral("Tallix - ") + percent(reached) + QStringLiteral(" des ") +
                           limitName + QStringLiteral(" erreicht"),
                       (volume  ? QStringLiteral("Das Volumen aller Benutzer hat ")
                        : money ? QStringLiteral("Die Kosten aller Benutzer haben ")
                                : QStringLiteral("Die Zeit aller Benutzer hat ")) +
                           percent(reached) + QStringLiteral(" des ") + limitName +
                           QStringLiteral(" von ") + limitText(watch.limit) +
                           QStringLiteral(" erreicht."),
                       NoticeUrgency::Normal);
            }
        }

        // The forecast: once a period, while the limit still lies ahead.
        if (!period || latch.forecast)
            continue;
        // Nothing is left to foretell, and the latch stays closed until the period changes, even
        // if the limit is raised meanwhile.
        if (watch.value > watch.limit) {
            latch.forecast = true;
            continue;
        }
        // Only whether a forecast is possible counts here, so empty figures are enough.
        if (!forecastToPeriodEnd({}, {}, watch.since, now, *period))
            continue; // too early in the period to tell a pace
        // A counter last cleared before this period, or with no clearing recorded (0), is measured
        // from the start of the period.
        const double since = std::max(watch.since, period->begin);
        const std::optional<double> moment =
            momentReaching(watch.value, watch.added, since, now, watch.limit, period->end);
        // The latch stays open here, so a later check can still give the forecast if use picks up.
        if (!moment)
            continue;
        latch.forecast = true;
        notify(QStringLiteral("Tallix - Prognose für ") +
                   (!allUsers ? watch.whose : QStringLiteral("alle Benutzer")),
               QStringLiteral("Bei gleichbleibender Nutzung wird das ") +
                   (volume ? (allUsers ? QStringLiteral("Gesamt-Volumenlimit von ")
                                       : QStringLiteral("Volumen-Limit von "))
                           : QStringLiteral("Limit von ")) +
                   limitText(watch.limit) + QStringLiteral(" am ") + dayAndMonth(*moment) +
                   QStringLiteral(" erreicht."),
               NoticeUrgency::Normal);
    }
}

} // namespace tallix
