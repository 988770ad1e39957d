// Where the period's counters are heading at the pace they have kept so far.
#include "engine/Forecast.h"

#include "common/DayNumber.h"

#include <algorithm>
#include <cmath>

namespace tallix {

namespace {

constexpr int kRuleDaily = 4;
constexpr int kRuleMonthlyFirst = 5; // 5 and 6 are the 1st and the 15th
constexpr int kRuleMonthlyLast = 37;

} // namespace

std::optional<ResetPeriod> resetPeriod(int deleteDayCounter, double delDay, double now)
{
    if (deleteDayCounter == kRuleDaily) {
        const double today = dayOf(now);
        return ResetPeriod{today, today + 1};
    }
    if (deleteDayCounter < kRuleMonthlyFirst || deleteDayCounter > kRuleMonthlyLast)
        return std::nullopt;
    if (delDay <= now || !std::isfinite(delDay))
        return std::nullopt;
    // The clear before the next one was due a month earlier (a day the
    // month lacks gives its last day).
    const QDate end = dateOf(delDay);
    const double begin = dayNumberFrom(end.addMonths(-1));
    if (begin > now)
        return std::nullopt;
    return ResetPeriod{begin, dayOf(delDay)};
}

double projectFigure(double current, double added, double since, double now, double end)
{
    const double elapsed = now - since;
    if (elapsed <= 0)
        return current;
    return current + added * (end - now) / elapsed;
}

quint64 wholeBytes(double bytes)
{
    if (!(bytes > 0))
        return 0;
    // 2^64 and beyond: what the counters hold at most.
    if (bytes >= 18446744073709551616.0)
        return ~quint64(0);
    return quint64(std::floor(bytes + 0.5));
}

std::optional<Forecast> forecastToPeriodEnd(const CounterFigures& current,
                                            const CounterFigures& added, double since, double now,
                                            const ResetPeriod& period)
{
    if (now < period.begin || now >= period.end)
        return std::nullopt;
    since = std::max(since, period.begin);
    const double length = period.end - period.begin;
    if (now - since < length * kForecastWarmUp)
        return std::nullopt;
    Forecast f;
    f.periodEnd = period.end;
    f.projected.cost = projectFigure(current.cost, added.cost, since, now, period.end);
    f.projected.time = projectFigure(current.time, added.time, since, now, period.end);
    f.projected.volume = projectFigure(current.volume, added.volume, since, now, period.end);
    return f;
}

std::optional<double> momentReaching(double current, double added, double since, double now,
                                     double limit, double end)
{
    if (current >= limit)
        return now;
    const double elapsed = now - since;
    if (added <= 0 || elapsed <= 0)
        return std::nullopt;
    const double moment = now + (limit - current) * elapsed / added;
    if (moment >= end)
        return std::nullopt;
    return moment;
}

} // namespace tallix
