// One engine tick while a connection runs, with fakes and no I/O.
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tallix;

static void BM_OnlineTick(benchmark::State& state)
{
    test::VirtualClock clock;
    test::FakeFrontEnd front;
    test::FakeProbe probe;
    ChargeEngine engine(clock, front, &probe);
    engine.OpenFile();
    engine.settings.GetOnline = 0;
    engine.settings.AutoSave = false;
    auto& entry = engine.connections.entries[0];
    entry.weekday.Hour = {8, 18, 24, -1, -1};
    entry.weekday.HourCost = {3.9, 4.9, 2.9, -1, -1};
    probe.online = true;
    engine.TimerTimer(); // the connection begins
    for (auto _ : state) {
        clock.advanceSeconds(1);
        engine.TimerTimer();
    }
    benchmark::DoNotOptimize(engine.users[0].ActualCost);
}
BENCHMARK(BM_OnlineTick);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
