#include "engine/Clock.h"

#include "engine/DayNumber.h"

#include <QThread>

namespace tallix {

double SystemClock::now() const
{
    return dayNumberFrom(QDateTime::currentDateTime());
}

void SystemClock::wait(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace tallix
