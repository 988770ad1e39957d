#pragma once

#include "common/DayNumber.h"
#include "dialup/OnlineProbe.h"
#include "engine/Clock.h"

namespace tallix::test {

// A clock that moves only when told; waits advance it.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2024, 3, 6), QTime(12, 0)))
        : m_now(dayNumberFrom(start))
    {
    }
    double now() const override { return m_now; }
    void wait(int milliseconds) override { m_now += milliseconds / double(kMsPerDay); }

    void set(const QDateTime& t) { m_now = dayNumberFrom(t); }
    void setDayNumber(double d) { m_now = d; }
    void advanceSeconds(double s) { m_now += s * kSecond; }

private:
    double m_now;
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
};

} // namespace tallix::test
