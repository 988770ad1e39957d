// The connection log at the size of decades of use: 100,000 records in about
// 14,000 day sections. Appending writes the whole file anew (parsing only the
// record's day when the file is in the writer's layout); reading walks it all.
#include "log/CompactLog.h"
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tallix;

namespace {

constexpr int kRecords = 100000;
constexpr qint64 kFirstDay = 37329;

QTemporaryDir* tempDir = nullptr;
QString logPath;
qint64 lastDay = kFirstDay;

QString path(const char* name)
{
    return tempDir->filePath(QString::fromLatin1(name));
}

// Seven records a day on average, times to the millisecond, a user change
// now and then, as the program writes them.
void generateLog()
{
    QRandomGenerator random(20020314);
    ProfileDocument log;
    qint64 day = kFirstDay;
    double clock = double(day);
    for (int i = 0; i < kRecords; ++i) {
        // About 3.4 hours from one start to the next: 7.1 records a day.
        clock += (random.bounded(24192000) + 1000) / 86400000.0;
        LogEntry entry;
        entry.event = random.bounded(5) == 0 ? LogEvent::UserChanged : LogEvent::Offline;
        entry.connection = QStringLiteral("Eintrag %1").arg(random.bounded(3) + 1);
        entry.user = QStringLiteral("Nutzer %1").arg(random.bounded(3) + 1);
        entry.start = clock;
        entry.now = clock + (random.bounded(2 * 3600 * 1000) + 1) / 86400000.0;
        entry.cost = random.bounded(500) / 100.0;
        entry.unit = QStringLiteral("Euro");
        appendLogRecord(log, entry, QStringLiteral(","));
        day = qint64(clock);
    }
    lastDay = day;
    if (!log.save(logPath, ProfileDocument::Layout::Compact))
        qFatal("cannot write the log");
}

// One record after the last day of the log; each call a microsecond later.
bool appendOne(const QString& appendPath, double* start)
{
    LogEntry entry;
    entry.event = LogEvent::Offline;
    entry.connection = QStringLiteral("Eintrag 1");
    entry.user = QStringLiteral("Nutzer 1");
    entry.start = *start;
    entry.now = *start + 0.01;
    entry.cost = 1.23;
    entry.unit = QStringLiteral("Euro");
    *start += 0.000001;
    return updateLogFile(appendPath, path("default.LOG"), entry, QStringLiteral(",")).ok();
}

void BM_AppendRecord(benchmark::State& state)
{
    const QString appendPath = path("append.LOG");
    QFile::remove(appendPath);
    QFile::copy(logPath, appendPath);
    double start = double(lastDay) + 0.9;
    for (auto _ : state) {
        if (!appendOne(appendPath, &start))
            state.SkipWithError("append failed");
    }
    state.counters["bytes"] = double(QFile(appendPath).size());
}
BENCHMARK(BM_AppendRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same append to a log edited by hand (a comment line): the whole file
// is read, parsed and rebuilt.
void BM_AppendRecordRebuilt(benchmark::State& state)
{
    QFile source(logPath);
    source.open(QIODevice::ReadOnly);
    const QByteArray edited = "; Notiz\r\n" + source.readAll();
    const QString appendPath = path("rebuilt.LOG");
    double start = double(lastDay) + 0.9;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(appendPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(edited) != edited.size())
            state.SkipWithError("cannot write the edited log");
        file.close();
        state.ResumeTiming();
        if (!appendOne(appendPath, &start))
            state.SkipWithError("append failed");
    }
}
BENCHMARK(BM_AppendRecordRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of an append that looks at the whole file: is it in the writer's
// layout, and where do its sections lie.
void BM_IndexLog(benchmark::State& state)
{
    QFile source(logPath);
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    for (auto _ : state) {
        const std::optional<CompactLog> log = CompactLog::index(bytes);
        if (!log)
            state.SkipWithError("not in the writer's layout");
        benchmark::DoNotOptimize(log);
    }
}
BENCHMARK(BM_IndexLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLog(benchmark::State& state)
{
    for (auto _ : state) {
        LogReader reader(QStringLiteral(","));
        if (reader.load(logPath) != LogReader::Status::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader);
    }
}
BENCHMARK(BM_LoadLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllRecords(benchmark::State& state)
{
    qint64 records = 0;
    for (auto _ : state) {
        LogReader reader(QStringLiteral(","));
        if (reader.load(logPath) != LogReader::Status::Loaded)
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
    if (records != kRecords)
        state.SkipWithError("records lost");
    state.counters["records"] = double(records);
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of any whole-file rewrite: cp of the same file, process start
// included, as it runs from a shell.
void BM_CopyWithCp(benchmark::State& state)
{
    const QString copyPath = path("copy.LOG");
    for (auto _ : state) {
        const int rc = QProcess::execute(QStringLiteral("cp"), {logPath, copyPath});
        if (rc != 0)
            state.SkipWithError("cp failed");
    }
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// What any rewrite of the file costs that survives a crash: the same bytes
// through a synced temporary file renamed over the old one.
void BM_DurableCopy(benchmark::State& state)
{
    QFile source(logPath);
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    const QString copyPath = path("durable.LOG");
    for (auto _ : state) {
        if (!writeFileAtomically(copyPath, {bytes}))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_DurableCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tempDir = &dir;
    logPath = path("Tallix.LOG");
    generateLog();
    std::fprintf(stderr, "log: %s, %lld bytes, days %lld..%lld\n", qPrintable(logPath),
                 qlonglong(QFile(logPath).size()), qlonglong(kFirstDay), qlonglong(lastDay));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
