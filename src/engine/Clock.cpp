#include "engine/Clock.h"

#include "common/DayNumber.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <ctime>

namespace tallix {

double SystemClock::now() const
{
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
    if (second != m_offsetSecond) {
        m_offsetSecond = second;
        m_offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
    }
    // Days since 1 January 1970 in local time, then counted from day zero.
    const qint64 local = utc + m_offsetMs;
    qint64 days = local / kMsPerDay;
    qint64 ms = local % kMsPerDay;
    if (ms < 0) {
        --days;
        ms += kMsPerDay;
    }
    static const qint64 epoch = dayZero().daysTo(QDate(1970, 1, 1));
    return static_cast<double>(epoch + days) + static_cast<double>(ms) / kMsPerDay;
}

qint64 SystemClock::elapsedMs() const
{
    // The boot-time clock goes on counting while the computer sleeps: a line
    // that stays up through a suspend is still billed by the provider.
    timespec ts{};
#ifdef CLOCK_BOOTTIME
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::wait(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void SystemClock::waitServingEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace tallix
