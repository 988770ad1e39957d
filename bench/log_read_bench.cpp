// Reading the whole connection log in-process, as the evaluation does: the
// one-pass reader beside the reader built on the profile document, at
// 100,000 and 1,000,000 records.
#include "LogGenerator.h"
#include "log/LogReader.h"
#include "log/ReferenceLogReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tallix;

namespace {

QTemporaryDir* tempDir = nullptr;

QString logOf(int records)
{
    const QString path = tempDir->filePath(QStringLiteral("Tallix-%1.LOG").arg(records));
    if (!QFile::exists(path)) {
        bench::GeneratedLog log;
        if (!bench::generateLog(path, records, &log))
            qFatal("cannot write the log");
        std::fprintf(stderr, "log of %d records: %lld bytes\n", records, qlonglong(log.bytes));
    }
    return path;
}

template <typename Reader> void readAll(benchmark::State& state)
{
    const int expected = int(state.range(0));
    const QString path = logOf(expected);
    qint64 records = 0;
    for (auto _ : state) {
        Reader reader(QStringLiteral(","));
        if (reader.load(path) != LogReader::Status::Loaded)
            state.SkipWithError("load failed");
        records = 0;
        double cost = 0;
        for (const qint64 day : reader.days()) {
            for (const LogRecord& r : reader.records(day)) {
                cost += r.cost;
                ++records;
            }
        }
        benchmark::DoNotOptimize(cost);
    }
    if (records != expected)
        state.SkipWithError("records lost");
    state.counters["records"] = double(records);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_ReadAll(benchmark::State& state)
{
    readAll<LogReader>(state);
}
BENCHMARK(BM_ReadAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllProfileDocument(benchmark::State& state)
{
    readAll<reference::ProfileLogReader>(state);
}
BENCHMARK(BM_ReadAllProfileDocument)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pass alone, records not yet made.
void BM_LoadOnly(benchmark::State& state)
{
    const QString path = logOf(int(state.range(0)));
    for (auto _ : state) {
        LogReader reader(QStringLiteral(","));
        if (reader.load(path) != LogReader::Status::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_LoadOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tempDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
