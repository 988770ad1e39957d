#pragma once

#include <QDate>
#include <QString>

namespace tallix {

// Public holidays of Germany (country 0, numbers 0..18) and Austria
// (country 1, numbers 0..19).
constexpr int kHolidayFlags = 20;

QDate easterSunday(int year);
int holidayCount(int country);
// The holiday of that calendar day, or -1.
int holidayIndex(int country, QDate date);
// The date of holiday `number` in `year`; invalid for a number outside the list.
QDate holidayDate(int number, int country, int year);
QString holidayName(int number, int country);
bool isDefaultHoliday(int number, int country);

} // namespace tallix
