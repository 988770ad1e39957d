#pragma once

#include "engine/ConnectEntry.h"

namespace tallix {

// The ranges of the numbers the engine takes over, where the setting itself
// names none. They are wide enough for any real use and narrow enough that
// no sum, product or conversion of them can overflow.
namespace ranges {
// Day numbers of 1 January 0001 and 31 December 9999.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;
// Counters and the last connection's cost, in the large unit.
constexpr double kMaxMoney = 1e12;
// Counted time, in days (about 27,000 years).
constexpr double kMaxDurationDays = 1e7;
// Limits, in the large unit or in hours.
constexpr double kMaxLimit = 1e9;
// Volume limits, in bytes: the largest limit in MB.
constexpr qint64 kMaxVolumeLimit = 1000000000000000LL;
// Rates, in the small unit per minute: six digits and two decimals, as the
// editor's fields take them.
constexpr double kMaxRate = 999999.99;
// The volume a day pass includes, in KB (a million terabytes).
constexpr quint64 kMaxPassVolumeKB = 1000000000000000ULL;
constexpr double kMaxTaxPercent = 1000;
constexpr int kMaxColumnWidth = 10000;
// Window positions, in the range of X11 screen coordinates.
constexpr int kMinPosition = -32768;
constexpr int kMaxPosition = 32767;
} // namespace ranges

// Brings the rates of an entry into range: a rate that some hour is charged
// by is at least 0; one of a band no hour falls into keeps the editor's mark
// -1. End hours and billing intervals stay as they are: a band no hour falls
// into and an interval that is none both charge nothing.
// The prices besides time go to 0 ... kMaxRate and the included volume into
// its range; the block size and what happens beyond the pass are choices and
// stay as read.
void clampEntry(ConnectEntry& entry);

} // namespace tallix
