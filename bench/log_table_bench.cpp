// Loading the log table of the evaluation window in-process: the file read
// and the table of every record with its totals; beside it what the window
// shows at first (one screen of cells) and an export's worth (every cell).
//   bench_log_table [benchmark options]
//   bench_log_table --load FILE   one load, for bench/compare_table.sh
#include "LogGenerator.h"
#include "evaluation/LogTable.h"
#include "log/LogReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace tallix;

namespace {

// Stays null on the --load path: main sets it only before the benchmarks run, and logOf()
// dereferences it unchecked.
QTemporaryDir* tempDir = nullptr;

// The record count is part of the file name, so the benchmarks of one size share one log:
// whichever runs first writes it, before its timed loop starts.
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

// A failed load gives a default table and no error. Callers have only entryCount to go by: load()
// compares it with the expected count, main turns it into the exit code.
LogTable loadTable(const QString& path)
{
    LogReader reader(QStringLiteral(","));
    if (reader.load(path) != LogReader::Status::Loaded)
        return {};
    LogTableRequest request;
    request.loadAll = true;
    return buildLogTable(reader, request);
}

// The decimal comma matches the separator loadTable() gives the reader.
EvaluationFormat german()
{
    EvaluationFormat f;
    f.point = QStringLiteral(",");
    return f;
}

// `cells`: 0 none, 1 the first screen (30 rows), 2 every row.
void load(benchmark::State& state, int cells)
{
    const int expected = int(state.range(0));
    const QString path = logOf(expected);
    const EvaluationFormat format = german();
    int entries = 0;
    for (auto _ : state) {
        // Made anew in each pass, so the timing covers freeing the table as well as reading and
        // building it.
        const LogTable table = loadTable(path);
        entries = table.entryCount;
        // The first screen is capped by the table's size: 12 rows would give 12, 50,000 give 30.
        const size_t rows = cells == 0   ? 0
                            : cells == 1 ? qMin<size_t>(30, table.rows.size())
                                         : table.rows.size();
        // Summing the lengths gives every cell built a use, so the formatting cannot be optimised
        // away.
        qsizetype length = 0;
        for (size_t r = 0; r < rows; ++r) {
            for (int c = 0; c < LogColumnCount; ++c)
                length += logTableCell(table.rows[r], c, format).size();
        }
        benchmark::DoNotOptimize(length);
    }
    // Checks the last pass only, as entries is overwritten each time.
    if (entries != expected)
        state.SkipWithError("records lost");
    state.counters["records"] = double(entries);
    // Counts log bytes read, whatever number of cells was formatted.
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_LoadLogTable(benchmark::State& state)
{
    load(state, 0);
}
void BM_LoadLogTableFirstScreen(benchmark::State& state)
{
    load(state, 1);
}
void BM_LoadLogTableEveryCell(benchmark::State& state)
{
    load(state, 2);
}
BENCHMARK(BM_LoadLogTable)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLogTableFirstScreen)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadLogTableEveryCell)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Handled before the benchmark library sees the arguments. A log without records exits with 1
    // too.
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        const LogTable table = loadTable(QString::fromLocal8Bit(argv[2]));
        std::printf("%d\n", table.entryCount);
        return table.entryCount > 0 ? 0 : 1;
    }
    QTemporaryDir dir;
    tempDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
