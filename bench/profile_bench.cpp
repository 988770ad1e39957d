// The work that must grow in step with its input, measured at growing sizes
// so that the fitted complexity shows a step that stopped being linear: a
// long log read and written whole, a configuration with thousands of
// "Connect n" sections saved, a simulated phonebook of many entries
// answered. (The tests check what these produce; how long it takes is
// measured here, where a busy machine cannot fail it.)
#include "dialup/SimulatedNetwork.h"
#include "engine/ChargeEngine.h"
#include "storage/ProfileDocument.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tallix;
using namespace tallix::test;

namespace {

QByteArray logOfDays(int days)
{
    QByteArray bytes;
    for (int d = 0; d < days; ++d) {
        bytes += '[' + QByteArray::number(30000 + d) + "]\r\n";
        for (int n = 0; n < 7; ++n) {
            const QByteArray p = QByteArray::number(n);
            bytes += p + "_Event=Event_Offline\r\n" + p + "_Verbindung=Eintrag 1\r\n" + p +
                     "_User=Nutzer 1\r\n" + p + "_Start=30000,5\r\n" + p +
                     "_Duration=0,0104166666666667\r\n" + p + "_Cost=0,37\r\n" + p +
                     "_Unit=Euro\r\n";
        }
        bytes += "\r\n";
    }
    return bytes;
}

// A log of n days loaded, one record added, written back whole.
void BM_LogReadAndWrittenWhole(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const QByteArray bytes = logOfDays(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        writeBytes(path, bytes);
        state.ResumeTiming();
        ProfileDocument log;
        log.load(path);
        log.writeString(QStringLiteral("99999"), QStringLiteral("0_Event"),
                        QStringLiteral("Event_Offline"));
        log.save(path, ProfileDocument::Layout::Compact);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LogReadAndWrittenWhole)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 14)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A configuration with n consecutive "Connect n" sections: the save keeps 30
// and removes the rest.
void BM_SaveRemovesConnectSections(benchmark::State& state)
{
    QTemporaryDir dir;
    const EngineFiles files = engineFilesIn(dir.path());
    QByteArray text = quietConfiguration();
    for (int n = 1; n < state.range(0); ++n)
        text += "[Connect " + QByteArray::number(n) + "]\nName=E" + QByteArray::number(n) + "\n";
    VirtualClock clock;
    FakeFrontEnd front;
    for (auto _ : state) {
        state.PauseTiming();
        writeProfile(files.configFile, text);
        ChargeEngine engine(clock, front, nullptr, files);
        engine.OpenFile();
        state.ResumeTiming();
        engine.SaveFile();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveRemovesConnectSections)
    ->RangeMultiplier(4)
    ->Range(1 << 9, 1 << 15)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A simulated phonebook of n entries: listed, and each entry's number asked
// for, as the start-up does.
void BM_SimulatedPhonebook(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.ini"));
    QByteArray text = "[Internet]\nOnline=1\n";
    for (int n = 0; n < state.range(0); ++n)
        text += "\n[Entry Anbieter " + QByteArray::number(n) +
                "]\nCountryCode=49\nAreaCode=0191\nLocalNumber=" + QByteArray::number(n) +
                "\nConnected=0\n";
    writeBytes(path, text);
    SimulatedNetwork network(path);
    for (auto _ : state) {
        const DialUpResult<QStringList> entries = network.enumEntries();
        for (const QString& name : entries.value)
            benchmark::DoNotOptimize(network.getEntryProperties(name));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SimulatedPhonebook)
    ->RangeMultiplier(4)
    ->Range(1 << 6, 1 << 12)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
