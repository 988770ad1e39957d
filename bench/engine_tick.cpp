// One engine tick while a connection runs, with fakes: without byte counters,
// and with the counters of an interface read as the status mode reads them
// (two open counter files in a folder laid out as /sys/class/net). Both run
// in one run, one beside the other, with the instructions per tick where the
// system lets the program count its own (user-space) instructions.
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tallix;

namespace {

// Counts the instructions this thread runs in user space; inactive where
// the kernel does not allow it.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool active() const { return m_fd >= 0; }
    void start()
    {
        if (m_fd < 0)
            return;
        ::ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
        ::ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    quint64 stop()
    {
        if (m_fd < 0)
            return 0;
        ::ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
        quint64 count = 0;
        if (::read(m_fd, &count, sizeof count) != sizeof count)
            return 0;
        return count;
    }

private:
    int m_fd = -1;
};

// The status mode's probe with an interface's counters, as RouteTableProbe
// reads them once it knows the default route's interface.
class CountingProbe : public test::FakeProbe
{
public:
    explicit CountingProbe(const QString& root) : m_statistics(root) {}
    std::optional<ByteCounters> byteCounters() override
    {
        return m_statistics.read(QStringLiteral("wwan0"));
    }

private:
    InterfaceStatistics m_statistics;
};

void runTicks(benchmark::State& state, test::FakeProbe& probe)
{
    test::VirtualClock clock;
    test::FakeFrontEnd front;
    ChargeEngine engine(clock, front, &probe);
    engine.OpenFile();
    engine.settings.GetOnline = 0;
    engine.settings.AutoSave = false;
    auto& entry = engine.connections.entries[0];
    entry.weekday.Hour = {8, 18, 24, -1, -1};
    entry.weekday.HourCost = {3.9, 4.9, 2.9, -1, -1};
    probe.online = true;
    engine.TimerTimer(); // the connection begins
    InstructionCounter counter;
    quint64 instructions = 0;
    for (auto _ : state) {
        clock.advanceSeconds(1);
        counter.start();
        engine.TimerTimer();
        instructions += counter.stop();
    }
    benchmark::DoNotOptimize(engine.users[0].ActualCost);
    if (counter.active())
        state.counters["instructions/tick"] =
            benchmark::Counter(double(instructions), benchmark::Counter::kAvgIterations);
}

} // namespace

static void BM_OnlineTick(benchmark::State& state)
{
    test::FakeProbe probe;
    runTicks(state, probe);
}
BENCHMARK(BM_OnlineTick);

static void BM_OnlineTickWithByteCounters(benchmark::State& state)
{
    QTemporaryDir net;
    QDir(net.path()).mkpath(QStringLiteral("wwan0/statistics"));
    for (const char* name : {"rx_bytes", "tx_bytes"}) {
        QFile file(net.filePath(QStringLiteral("wwan0/statistics/") + QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write("123456789\n") != 10) {
            state.SkipWithError("cannot write the counter files");
            return;
        }
    }
    CountingProbe probe(net.path());
    runTicks(state, probe);
}
BENCHMARK(BM_OnlineTickWithByteCounters);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
