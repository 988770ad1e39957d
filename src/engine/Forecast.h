#pragma once

#include <QtGlobal>
#include <optional>

namespace tallix {

// The span between two automatic clears of the adjustable counters, as day
// numbers: `begin` is when the counters were cleared, `end` when they will be.
struct ResetPeriod
{
    double begin = 0;
    double end = 0;
};

// The period of the reset rule (`DeleteDayCounter`) that holds `now`; none
// for the rules without one (never, at every start, before every
// connection), and none for a monthly rule whose due date `delDay` is not
// set or has already come (the clear is still to run).
std::optional<ResetPeriod> resetPeriod(int deleteDayCounter, double delDay, double now);

// What a counter group holds now and what of it the period has added (for
// an adjustable counter the two are the same; a total counter holds more).
struct CounterFigures
{
    double cost = 0;
    double time = 0;
    double volume = 0; // bytes received and sent
};

// The counters at the end of the period if they go on growing at the pace
// they have grown since `since` (the later of the period's beginning and the
// counters' last clear).
struct Forecast
{
    double periodEnd = 0;
    CounterFigures projected;
};

// Before this share of the period has passed, a pace says too little.
constexpr double kForecastWarmUp = 1.0 / 24.0;

// The forecast; none while less than kForecastWarmUp of the period lies
// behind `since`, or when `now` is outside the period.
std::optional<Forecast> forecastToPeriodEnd(const CounterFigures& current,
                                            const CounterFigures& added, double since, double now,
                                            const ResetPeriod& period);

// A projected volume in whole bytes, rounded half up.
quint64 wholeBytes(double bytes);

// One figure projected to `end`: current + added × (end − now) / (now − since).
double projectFigure(double current, double added, double since, double now, double end);

// When a figure that holds `current` now, having grown by `added` since
// `since`, reaches `limit` at that pace; none when it does not grow or does
// not get there before `end`. A figure already at the limit reaches it now.
std::optional<double> momentReaching(double current, double added, double since, double now,
                                     double limit, double end);

} // namespace tallix
