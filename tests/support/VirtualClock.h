#pragma once

#include "common/DayNumber.h"
#include "dialup/OnlineProbe.h"
#include "engine/Clock.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tallix::test {

// A clock that moves only when told; waits advance it.
//
// Two clocks in one, as the system has them: the wall clock the user sees and
// a steady one that measures real time. Advancing moves both. `set` moves the
// wall clock to a time and lets the same time pass on the steady one when it
// lies ahead (the tests' way of saying "later"); `shiftWallClock` is the user
// setting the clock, which leaves the steady one alone.
//
// In a time zone (`inZone`) the clock runs on UTC and the wall clock follows
// the zone's rules, daylight-saving changes included.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2024, 3, 6), QTime(12, 0)))
        : m_now(dayNumberFrom(start))
    {
    }

    static VirtualClock inZone(const QTimeZone& zone, const QDateTime& start)
    {
        VirtualClock clock;
        clock.m_zone = zone;
        clock.m_utcMs = start.toMSecsSinceEpoch();
        return clock;
    }

    double now() const override
    {
        if (m_zone)
            return dayNumberFrom(QDateTime::fromMSecsSinceEpoch(m_utcMs, *m_zone)) +
                   m_wallShiftMs / double(kMsPerDay);
        return m_now;
    }
    qint64 elapsedMs() const override { return m_elapsedMs; }
    // The real time that passed, for tests to measure against.
    qint64 realMs() const { return m_elapsedMs; }
    void wait(int milliseconds) override { advanceMs(milliseconds); }

    void set(const QDateTime& t) { setDayNumber(dayNumberFrom(t)); }
    void setDayNumber(double d)
    {
        if (m_zone) {
            // The wall-clock time as the zone reads it; real time passes up to it.
            QDateTime local = dateTimeOf(d);
            local.setTimeZone(*m_zone);
            qint64 utc = local.toMSecsSinceEpoch() - m_wallShiftMs;
            // A time of the repeated hour in autumn: the first occurrence
            // that does not lie behind.
            const auto sameTime = [&](qint64 ms) {
                return QDateTime::fromMSecsSinceEpoch(ms + m_wallShiftMs, *m_zone).time() ==
                       local.time();
            };
            if (utc - 3600000 >= m_utcMs && sameTime(utc - 3600000))
                utc -= 3600000;
            else if (utc < m_utcMs && sameTime(utc + 3600000))
                utc += 3600000;
            m_elapsedMs += std::max<qint64>(0, utc - m_utcMs);
            m_utcMs = utc;
            return;
        }
        const qint64 ahead = std::llround((d - m_now) * kMsPerDay);
        if (ahead > 0)
            m_elapsedMs += ahead;
        m_now = d;
    }
    void advanceSeconds(double s)
    {
        m_elapsedMs += std::llround(s * 1000);
        if (m_zone)
            m_utcMs += std::llround(s * 1000);
        else
            m_now += s * kSecond;
    }
    void advanceMs(qint64 ms) { advanceSeconds(ms / 1000.0); }
    void shiftWallClock(double seconds)
    {
        if (m_zone)
            m_wallShiftMs += std::llround(seconds * 1000);
        else
            m_now += seconds * kSecond;
    }

private:
    double m_now = 0;
    qint64 m_elapsedMs = 0;
    std::optional<QTimeZone> m_zone;
    qint64 m_utcMs = 0;
    qint64 m_wallShiftMs = 0;
};

class FakeProbe : public OnlineProbe
{
public:
    bool online = false;
    int calls = 0;
    bool isOnline() override
    {
        ++calls;
        return online;
    }
    // What the way online has carried, as byteCounters() answers it.
    std::optional<ByteCounters> counters;
    std::optional<ByteCounters> byteCounters() override { return counters; }
};

} // namespace tallix::test
