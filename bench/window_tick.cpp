// One engine tick of the real cost window while a connection runs, with the
// window hidden and shown (offscreen platform). Run it under callgrind, see
// window_tick.sh:
//   window_tick --ticks N     N measured ticks hidden, then N shown, then N
//                             steps of the scrolling status
//   window_tick --run S       the running program's event loop for S seconds,
//                             online and hidden (count its wake-ups with strace)
#include "engine/Clock.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TMainForm.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <cstdio>
#include <valgrind/callgrind.h>

using namespace tallix;

namespace {

// The system's clock, moved on one second per tick so that every tick has
// new counters to show, as the running program has.
class SteppingClock : public SystemClock
{
public:
    double now() const override { return SystemClock::now() + m_shift; }
    qint64 elapsedMs() const override
    {
        return SystemClock::elapsedMs() + qint64(m_shift * 86400) * 1000;
    }
    void step() { m_shift += 1.0 / 86400; }

private:
    double m_shift = 0;
};

void tick(TMainForm& form, SteppingClock& clock)
{
    clock.step();
    form.engine().TimerTimer();
    QCoreApplication::processEvents(); // what the tick left to paint
}

// The ticks alone: the status that scrolls on its own timer (slowed down
// with the rest under callgrind, it would fall into a varying number of
// ticks) is measured by itself, see measureScroll().
void measure(TMainForm& form, SteppingClock& clock, int ticks, const char* name)
{
    QTimer* scroll = form.findChild<QTimer*>(QStringLiteral("ScrollTimer"));
    scroll->blockSignals(true);
    for (int i = 0; i < 12; ++i)
        tick(form, clock); // warm caches (every digit shown once)
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < ticks; ++i)
        tick(form, clock);
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name);
    scroll->blockSignals(false);
}

// One step of the scrolling status (four a second while online and shown),
// with what it leaves to paint.
void measureScroll(TMainForm& form, int steps)
{
    QTimer* scroll = form.findChild<QTimer*>(QStringLiteral("ScrollTimer"));
    const auto step = [scroll] {
        QTimerEvent event(scroll->timerId());
        QCoreApplication::sendEvent(scroll, &event);
        QCoreApplication::processEvents();
    };
    // Warmed by a whole turn of the text: its glyphs stand at new fractions
    // of a pixel in every turn's first round, and are kept from then on.
    const int turn = int(form.findChild<QLabel*>(QStringLiteral("Status"))->text().size());
    for (int i = 0; i < turn + 1; ++i)
        step();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < steps; ++i)
        step();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("status scroll step");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int ticks = args.size() > 2 && args[1] == QLatin1String("--ticks") ? args[2].toInt() : 0;
    const int seconds = args.size() > 2 && args[1] == QLatin1String("--run") ? args[2].toInt() : 0;
    if (ticks <= 0 && seconds <= 0) {
        std::fprintf(stderr, "usage: window_tick --ticks N | --run SECONDS\n");
        return 2;
    }

    QTemporaryDir dir;
    const EngineFiles files = test::engineFilesIn(dir.path());
    test::writeProfile(files.configFile, test::quietConfiguration("[Hint]\nShowNoHint0=1\n"));
    MessageBoxes::setAnswerer([](const MessageBox&) { return MessageAnswer::Ok; });
    SteppingClock clock;
    test::FakeProbe probe;
    probe.online = true;
    // As on a desktop with a tray, so the window can be hidden in it.
    TMainForm::setTrayAvailability([] { return true; });
    TMainForm form(clock, &probe, files);
    form.start(); // the first tick finds the connection
    QCoreApplication::processEvents();

    if (seconds > 0) {
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        const int rc = QApplication::exec();
        form.shutdown();
        return rc;
    }
    measure(form, clock, ticks, "hidden");
    form.PCostClick(); // shows the window
    QCoreApplication::processEvents();
    measure(form, clock, ticks, "shown");
    measureScroll(form, ticks);
    form.shutdown();
    return 0;
}
