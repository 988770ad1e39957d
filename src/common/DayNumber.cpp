#include "common/DayNumber.h"

#include <algorithm>
#include <cmath>

namespace tallix {

QDate dayZero()
{
    return QDate(1899, 12, 30);
}

double dayNumberFrom(QDate date, QTime time)
{
    const double days = static_cast<double>(dayZero().daysTo(date));
    return days + static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay;
}

double dayNumberFrom(const QDateTime& local)
{
    return dayNumberFrom(local.date(), local.time());
}

qint64 roundedMilliseconds(double d)
{
    const double days = std::fabs(d);
    if (std::isnan(days))
        return 0;
    return std::llround(std::min(days, kLargestDays) * kMsPerDay);
}

// A time point splits into its whole days and the time of day; both come from
// the rounded millisecond count, so 23:59:59.9996 becomes the next midnight
// instead of an hour 24.
QDate dateOf(double d)
{
    const qint64 ms = roundedMilliseconds(d);
    const qint64 days = ms / kMsPerDay;
    return dayZero().addDays(d < 0 ? -days : days);
}

QTime timeOf(double d)
{
    const qint64 ms = roundedMilliseconds(d) % kMsPerDay;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime dateTimeOf(double d)
{
    return QDateTime(dateOf(d), timeOf(d));
}

int hourOf(double d)
{
    return timeOf(d).hour();
}

double dayOf(double d)
{
    return dayNumberFrom(dateOf(d));
}

} // namespace tallix
