#pragma once

#include "evaluation/WeekdayStatistics.h"

#include <QHash>
#include <QString>
#include <array>

namespace tallix {

class LogReader;
struct LogRecord;

// The data volume of some records: the sums of the bytes of those that say
// how many, and how many did. Records without a volume (older ones, or
// connections nothing counted) add nothing and leave it unknown.
struct VolumeSum
{
    quint64 received = 0;
    quint64 sent = 0;
    int counted = 0; // records with a volume

    bool known() const { return counted > 0; }
    quint64 total() const { return received + sent; }
    void add(const LogRecord& record);
    VolumeSum& operator+=(const VolumeSum& other)
    {
        received += other.received;
        sent += other.sent;
        counted += other.counted;
        return *this;
    }
};

// The volume per user or per connection name over the days beginDay ..
// endDay, the names as the charts take them (missing ones "Unbekannt").
QHash<QString, VolumeSum> volumeByUser(const LogReader& log, qint64 beginDay, qint64 endDay);
QHash<QString, VolumeSum> volumeByConnection(const LogReader& log, qint64 beginDay, qint64 endDay);

// The volume by day of the week, rows as buildWeekdayTotals has them.
using WeekdayVolumes = std::array<VolumeSum, WeekdayRowCount>;
WeekdayVolumes volumeByWeekday(const LogReader& log, qint64 beginDay, qint64 endDay);

} // namespace tallix
