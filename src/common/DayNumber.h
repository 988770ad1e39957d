#pragma once

#include <QDate>
#include <QDateTime>

namespace tallix {

// Time points and durations are day numbers: days since 30 December 1899 in
// local wall-clock time, the fraction being the time of day.
constexpr double kSecond = 1.0 / 86400.0;
constexpr qint64 kMsPerDay = 86400000;

QDate dayZero();
double dayNumberFrom(const QDateTime& local);
double dayNumberFrom(QDate date, QTime time = QTime(0, 0));

// The largest time span a time text shows (about 2.7 million years); a
// longer one, such as a damaged file may hold, is shown as this.
constexpr double kLargestDays = 1e9;

// Milliseconds of |d| rounded to the nearest millisecond, at most
// kLargestDays' worth; NaN counts as 0.
qint64 roundedMilliseconds(double d);

QDate dateOf(double d);
QTime timeOf(double d);
QDateTime dateTimeOf(double d);
int hourOf(double d);
// The whole-day part of a time point (its midnight).
double dayOf(double d);

} // namespace tallix
