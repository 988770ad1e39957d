/*
 * Converts between numbered holidays and calendar days. A number is a row's index in its country's
 * table, so moving a row changes what kMatchOrder and isDefaultHoliday refer to. holidayIndex
 * finds a number by asking holidayDate about one row after another, and holidayDate counts movable
 * days from easterSunday.
 */
#include "engine/Holidays.h"

#include <array>

namespace tallix {

namespace {

struct Holiday
{
    const char* name;
    int month; // 0: movable, `easterOffset` days from Easter Sunday
    int day;
    int easterOffset;
};

// clang-format off
constexpr std::array<Holiday, 19> kGermany{{
    {"(Neujahr)", 1, 1, 0},
    {"(Hlge. drei Könige)", 1, 6, 0},
    {"(Rosenmontag)", 0, 0, -48},
    {"(Aschermittwoch)", 0, 0, -46},
    {"(Gründonnerstag)", 0, 0, -3},
    {"(Karfreitag)", 0, 0, -2},
    {"(Ostersonntag)", 0, 0, 0},
    {"(Ostermontag)", 0, 0, 1},
    {"(Maifeiertag)", 5, 1, 0},
    {"(Christi Himmelfahrt)", 0, 0, 39},
    {"(Pfingstsonntag)", 0, 0, 49},
    {"(Pfingstmontag)", 0, 0, 50},
    {"(Fronleichnam)", 0, 0, 60},
    {"(Tag der deu. Einheit)", 10, 3, 0},
    {"(Allerheiligen)", 11, 1, 0},
    {"(Heiligabend)", 12, 24, 0},
    {"(1. Weihnachtsfeiertag)", 12, 25, 0},
    {"(2. Weihnachtsfeiertag)", 12, 26, 0},
    {"(Silvester)", 12, 31, 0},
}};

constexpr std::array<Holiday, 20> kAustria{{
    {"(Neujahrstag)", 1, 1, 0},
    {"(Dreikönigstag)", 1, 6, 0},
    {"(Rosenmontag)", 0, 0, -48},
    {"(Aschermittwoch)", 0, 0, -46},
    {"(Gründonnerstag)", 0, 0, -3},
    {"(Karfreitag)", 0, 0, -2},
    {"(Ostersonntag)", 0, 0, 0},
    {"(Ostermontag)", 0, 0, 1},
    {"(Staatsfeiertag)", 5, 1, 0},
    {"(Christi Himmelfahrt)", 0, 0, 39},
    {"(Pfingstsonntag)", 0, 0, 49},
    {"(Pfingstmontag)", 0, 0, 50},
    {"(Fronleichnam)", 0, 0, 60},
    {"(Nationalfeiertag)", 10, 26, 0},
    {"(Allerheiligen)", 11, 1, 0},
    {"(Maria Empfängnis)", 12, 8, 0},
    {"(Heiligabend)", 12, 24, 0},
    {"(1. Weihnachtsfeiertag)", 12, 25, 0},
    {"(2. Weihnachtsfeiertag)", 12, 26, 0},
    {"(Silvester)", 12, 31, 0},
}};
// clang-format on

// The order in which a day is matched: where two holidays share a day, the
// first one named here wins (1 May before Ascension, as in 2008).
constexpr std::array<int, 13> kMatchOrder{0, 1, 5, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};

// Points into the static tables, so the result stays valid and is not owned by the caller. An
// unknown country or a number outside the table, such as the -1 of holidayIndex, gives null.
const Holiday* holidayOf(int number, int country)
{
    if (country == 0 && number >= 0 && number < static_cast<int>(kGermany.size()))
        return &kGermany[static_cast<std::size_t>(number)];
    if (country == 1 && number >= 0 && number < static_cast<int>(kAustria.size()))
        return &kAustria[static_cast<std::size_t>(number)];
    return nullptr;
}

} // namespace

// The anonymous Gregorian algorithm (Meeus/Jones/Butcher).
QDate easterSunday(int year)
{
    // For 2008: a = 13, h = 1, l = 0 and m = 0, so the last two lines split 115 into month 3 and
    // day 22 + 1, which is 23 March.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

int holidayCount(int country)
{
    if (country == 0)
        return static_cast<int>(kGermany.size());
    if (country == 1)
        return static_cast<int>(kAustria.size());
    return 0;
}

QDate holidayDate(int number, int country, int year)
{
    const Holiday* holiday = holidayOf(number, country);
    if (!holiday)
        return {};
    // Number 9 in 2008 is 39 days after 23 March, which is 1 May.
    if (holiday->month == 0)
        return easterSunday(year).addDays(holiday->easterOffset);
    return QDate(year, holiday->month, holiday->day);
}

int holidayIndex(int country, QDate date)
{
    const int count = holidayCount(country);
    if (count == 0 || !date.isValid())
        return -1;
    for (int number : kMatchOrder) {
        if (holidayDate(number, country, date.year()) == date)
            return number;
    }
    // From 13 on both tables hold fixed, distinct days from October to December. The movable ones
    // end in June, so no day is shared here and plain order will do.
    for (int number = 13; number < count; ++number) {
        if (holidayDate(number, country, date.year()) == date)
            return number;
    }
    return -1;
}

QString holidayName(int number, int country)
{
    const Holiday* holiday = holidayOf(number, country);
    return holiday ? QString::fromUtf8(holiday->name) : QString();
}

bool isDefaultHoliday(int number, int country)
{
    if (country != 0 && country != 1)
        return false;
    // These numbers mean the same days in both tables: Epiphany, Rose Monday, Ash Wednesday,
    // Maundy Thursday, Corpus Christi and All Saints. One switch serves both countries only while
    // those rows keep the same index.
    switch (number) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 14:
        return false;
    default:
        return true;
    }
}

} // namespace tallix
