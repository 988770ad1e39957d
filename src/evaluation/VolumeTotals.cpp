/*
 * Adds up the data volume of a period's records by user, by connection or by weekday. The public
 * functions share one walk over the log, forEachRecordOf, and differ in which sums a record goes
 * to; VolumeSum::add decides whether it counts.
 */
#include "evaluation/VolumeTotals.h"

#include "log/LogReader.h"

namespace tallix {

namespace {

template <typename Visit>
void forEachRecordOf(const LogReader& log, qint64 beginDay, qint64 endDay, Visit visit)
{
    for (const qint64 day : log.days(beginDay, endDay)) {
        const int count = log.recordCount(day);
        for (int n = 0; n < count; ++n) {
            const std::optional<LogRecord> r = log.record(day, n);
            // The first record that cannot be read ends the day, and the walk goes on with the
            // next.
            if (!r)
                break;
            visit(day, *r);
        }
    }
}

QHash<QString, VolumeSum> volumeByName(const LogReader& log, qint64 beginDay, qint64 endDay,
                                       bool byUser)
{
    QHash<QString, VolumeSum> sums;
    forEachRecordOf(log, beginDay, endDay, [&](qint64, const LogRecord& r) {
        // The entry is made before add looks at the record, so a name appears even if none of its
        // records has a volume.
        sums[byUser ? r.userOrUnknown() : r.connectionOrUnknown()].add(r);
    });
    return sums;
}

} // namespace

void VolumeSum::add(const LogRecord& record)
{
    // Half a volume is none: both keys or nothing.
    if (!record.received || !record.sent)
        return;
    received += *record.received;
    sent += *record.sent;
    ++counted;
}

QHash<QString, VolumeSum> volumeByUser(const LogReader& log, qint64 beginDay, qint64 endDay)
{
    return volumeByName(log, beginDay, endDay, true);
}

QHash<QString, VolumeSum> volumeByConnection(const LogReader& log, qint64 beginDay, qint64 endDay)
{
    return volumeByName(log, beginDay, endDay, false);
}

WeekdayVolumes volumeByWeekday(const LogReader& log, qint64 beginDay, qint64 endDay)
{
    WeekdayVolumes sums{};
    forEachRecordOf(log, beginDay, endDay, [&](qint64 day, const LogRecord& r) {
        const int row = weekdayRow(day);
        const int group = row == RowSunday || row == RowSaturday ? RowWeekend : RowWorkdays;
        // Each record goes into three rows, a Saturday's into Saturday, weekend and all; adding up
        // the rows would count it three times.
        for (const int target : {row, group, int(RowAll)})
            sums[size_t(target)].add(r);
    });
    return sums;
}

} // namespace tallix
