#include "engine/Clock.h"

#include "common/DayNumber.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tallix {

double SystemClock::now() const
{
    return dayNumberFrom(QDateTime::currentDateTime());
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
