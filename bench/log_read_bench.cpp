// Reading the whole connection log in-process, as the evaluation does: the
// one-pass reader beside the reader built on the profile document, at
// 100,000 and 1,000,000 records.
#include "LogGenerator.h"
#include "app/Report.h"
#include "common/DayNumber.h"
#include "log/LogReader.h"
#include "log/ReferenceLogReader.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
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

// `tallix report` over the whole log, in each grouping, beside the reader
// alone above: the report reads the configuration and the log and builds
// its table from the evaluation's builders.
void BM_Report(benchmark::State& state)
{
    const int records = int(state.range(0));
    const QString home = tempDir->filePath(QStringLiteral("home-%1").arg(records));
    QDir().mkpath(home);
    const QString log = home + QStringLiteral("/Tallix.LOG");
    if (!QFile::exists(log) && !QFile::copy(logOf(records), log))
        state.SkipWithError("cannot copy the log");
    const QStringList bys{QStringLiteral("user"), QStringLiteral("provider"), QStringLiteral("day"),
                          QStringLiteral("weekday")};
    CommandLine options;
    options.subcommand = Subcommand::Report;
    options.home = home;
    // Seven records a day: the log ends well before this.
    options.from = dateOf(double(bench::kFirstDay)).toString(Qt::ISODate);
    options.to = dateOf(double(bench::kFirstDay + records / 5)).toString(Qt::ISODate);
    options.by = bys[int(state.range(1))];
    options.format = QStringLiteral("json");
    SubcommandResult result;
    for (auto _ : state) {
        result = runSubcommand(options, double(bench::kFirstDay));
        benchmark::DoNotOptimize(result);
    }
    if (result.exitCode != 0 || result.out.isEmpty())
        state.SkipWithError("report failed");
    state.SetLabel(options.by.toStdString());
    state.SetBytesProcessed(state.iterations() * QFile(log).size());
}
BENCHMARK(BM_Report)
    ->ArgsProduct({{100000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The report reads numbers with the locale's decimal point, as the log
    // was written.
    qputenv("LANG", "de_DE.UTF-8");
    qunsetenv("LC_ALL");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tempDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
