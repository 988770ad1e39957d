#pragma once

#include <QtGlobal>

namespace tallix {

// The engine's only source of time. Tests drive it with a virtual clock.
class Clock
{
public:
    virtual ~Clock() = default;
    // Local wall-clock time as a day number. It chooses bands, days and
    // holidays; it jumps when the clocks change or the user sets them.
    virtual double now() const = 0;
    // Milliseconds of a clock that only ever runs forward at the pace of real
    // time, also while the computer sleeps; it measures what is charged.
    virtual qint64 elapsedMs() const = 0;
    // Blocks the caller for the given time (the short waits between retries).
    virtual void wait(int milliseconds) = 0;
    // Waits while the event loop goes on, so the engine's ticks keep running.
    virtual void waitServingEvents(int milliseconds) { wait(milliseconds); }
};

class SystemClock : public Clock
{
public:
    double now() const override;
    qint64 elapsedMs() const override;
    void wait(int milliseconds) override;
    void waitServingEvents(int milliseconds) override;

private:
    // A tick asks for the time many times; the zone (a look at the zone
    // file each time) is asked once per second of UTC time, within which
    // the offset cannot change.
    mutable qint64 m_offsetSecond = -1;
    mutable qint64 m_offsetMs = 0;
};

} // namespace tallix
