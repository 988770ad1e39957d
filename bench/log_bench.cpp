// The connection log at the size of decades of use: 100,000 records in about
// 14,000 day sections (16 MB), and ten times that. An append rewrites the
// record's day section in place when it is the file's last, so its cost
// should not follow the size of the file; reading walks it all.
#include "engine/ChargeEngine.h"
#include "log/CompactLog.h"
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <unistd.h>

using namespace tallix;

namespace {

constexpr int kRecords = 100000;
constexpr qint64 kFirstDay = 37329;

QTemporaryDir* tempDir = nullptr;
QTemporaryDir* ramDir = nullptr; // on tmpfs: the same work without waiting for the disk
QString logPath;
qint64 lastDay = kFirstDay;

QString path(const char* name)
{
    return tempDir->filePath(QString::fromLatin1(name));
}

struct GeneratedLog
{
    QString path;
    qint64 lastDay = 0;
};

// Seven records a day on average, times to the millisecond, a user change
// now and then, as the program writes them; built day by day so that a
// million records do not need the whole log in a document.
GeneratedLog generateLog(int records, const QString& target)
{
    QRandomGenerator random(20020314);
    std::map<qint64, ProfileDocument> days; // the last few, for the walk back
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the log");
    qint64 day = kFirstDay;
    double clock = double(day);
    // The walk back stops after ten days without a user change.
    const auto forgetBefore = [&](qint64 first) {
        while (!days.empty() && days.begin()->first < first)
            days.erase(days.begin());
    };
    const auto writeDay = [&](qint64 d) {
        const QByteArray bytes = days[d].toBytes(ProfileDocument::Layout::Compact);
        if (file.write(bytes) != bytes.size())
            qFatal("cannot write the log");
    };
    qint64 open = -1;
    for (int i = 0; i < records; ++i) {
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
        day = qint64(clock);
        if (day != open) {
            if (open >= 0)
                writeDay(open);
            forgetBefore(day - 11);
            open = day;
        }
        const LogDayLookup earlier = [&](qint64 d) -> const ProfileDocument* {
            const auto it = days.find(d);
            return it == days.end() ? nullptr : &it->second;
        };
        appendLogRecord(days[day], earlier, entry, QStringLiteral(","));
    }
    writeDay(open);
    return {target, day};
}

const GeneratedLog& logOf(int records)
{
    static std::map<int, GeneratedLog> logs;
    auto it = logs.find(records);
    if (it == logs.end()) {
        const QString target = tempDir->filePath(QStringLiteral("Tallix-%1.LOG").arg(records));
        it = logs.emplace(records, generateLog(records, target)).first;
        std::fprintf(stderr, "log: %d records, %lld bytes, days %lld..%lld\n", records,
                     qlonglong(QFile(target).size()), qlonglong(kFirstDay),
                     qlonglong(it->second.lastDay));
    }
    return it->second;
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

// One append as the window thread runs it at the end of a connection, to
// a log of state.range(0) records: the record goes to the last day. The log
// stays the same from one append to the next, as in a running program.
void appendRecords(benchmark::State& state, QTemporaryDir* dir, bool firstOfRun)
{
    const GeneratedLog& log = logOf(int(state.range(0)));
    const QString appendPath = dir->filePath(QStringLiteral("append.LOG"));
    QFile::remove(appendPath);
    if (!QFile::copy(log.path, appendPath))
        state.SkipWithError("cannot copy the log");
    {
        // On disk before timing starts: a sync of the log would otherwise
        // write out the whole fresh copy.
        QFile copy(appendPath);
        if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
            state.SkipWithError("cannot sync the copy");
    }
    double start = double(log.lastDay) + 0.9;
    // An earlier connection of the same run ended before this one.
    if (!firstOfRun && !appendOne(appendPath, &start))
        state.SkipWithError("append failed");
    QDateTime touched = QDateTime::currentDateTime().addYears(-1);
    for (auto _ : state) {
        if (firstOfRun) {
            // Changed behind the writer's back, as at the first append of a
            // program run: it knows nothing of the file.
            state.PauseTiming();
            touched = touched.addSecs(1);
            QFile file(appendPath);
            if (!file.open(QIODevice::ReadWrite) ||
                !file.setFileTime(touched, QFileDevice::FileModificationTime))
                state.SkipWithError("cannot touch the log");
            file.close();
            state.ResumeTiming();
        }
        if (!appendOne(appendPath, &start))
            state.SkipWithError("append failed");
    }
    state.counters["bytes"] = double(QFile(appendPath).size());
    QFile::remove(appendPath);
}

void BM_AppendRecord(benchmark::State& state)
{
    appendRecords(state, tempDir, false);
}
BENCHMARK(BM_AppendRecord)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first append of a program run.
void BM_AppendRecordFirstOfRun(benchmark::State& state)
{
    appendRecords(state, tempDir, true);
}
BENCHMARK(BM_AppendRecordFirstOfRun)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The end of a connection as the running program goes through it, to a log
// of state.range(0) records: the engine's tick that sees the line go down,
// with its log record and the configuration save after it. Timed is the
// window thread only; "worker" is the time until both are on disk.
// `waitOnWindow` is the way without the file queue: the record and the save
// written and synced on the window thread (UpdateLog and SaveFile called
// where the tick calls them).
// `firstOfRun`: the log is changed behind the program's back before each
// connection end, so the record's writer must read it whole first, as at
// the first record of a program run.
void connectionEnds(benchmark::State& state, bool waitOnWindow, bool firstOfRun = false)
{
    const GeneratedLog& log = logOf(int(state.range(0)));
    QTemporaryDir dataDir(tempDir->filePath(QStringLiteral("engine-XXXXXX")));
    const EngineFiles files = test::engineFilesIn(dataDir.path());
    if (!QFile::copy(log.path, files.defaultLogFile))
        state.SkipWithError("cannot copy the log");
    {
        QFile copy(files.defaultLogFile);
        if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
            state.SkipWithError("cannot sync the copy");
    }
    test::VirtualClock clock;
    test::FakeFrontEnd front;
    test::FakeProbe probe;
    ChargeEngine engine(clock, front, &probe, files);
    engine.ResetToDefaults();
    engine.settings.LogPath = files.defaultLogFile;
    engine.settings.AutoSave = false;
    engine.settings.GetOnline = 0;
    engine.settings.DFUConnect = 0;
    auto& table = engine.connections.entries[0].weekday;
    table.Hour = {24, 24, 24, 24, 24};
    table.HourCost = {3.9, 0, 0, 0, 0};
    engine.connections.count = 1;
    clock.setDayNumber(double(log.lastDay) + 0.5);
    engine.SaveFile();
    // An earlier connection of the same run: the log is known.
    engine.UpdateLog(QStringLiteral("Offline"), engine.users[0].Name, clock.now() - 0.01, 0.5);
    double windowNs = 0, workerNs = 0;
    QDateTime touched = QDateTime::currentDateTime().addYears(-1);
    for (auto _ : state) {
        if (firstOfRun) {
            touched = touched.addSecs(1);
            QFile file(files.defaultLogFile);
            if (!file.open(QIODevice::ReadWrite) ||
                !file.setFileTime(touched, QFileDevice::FileModificationTime))
                state.SkipWithError("cannot touch the log");
        }
        probe.online = true;
        engine.TimerTimer();
        clock.advanceSeconds(600);
        engine.TimerTimer();
        probe.online = false;
        QElapsedTimer timer;
        timer.start();
        engine.TimerTimer();
        // The record and the save, done before the window thread goes on.
        if (waitOnWindow)
            engine.flushLog();
        const qint64 window = timer.nsecsElapsed();
        engine.flushLog();
        const qint64 total = timer.nsecsElapsed();
        state.SetIterationTime(double(window) / 1e9);
        windowNs += double(window);
        workerNs += double(total);
        clock.advanceSeconds(600);
    }
    if (!front.messages.isEmpty())
        state.SkipWithError(qPrintable(front.messages.first().title));
    state.counters["window_ms"] =
        benchmark::Counter(windowNs / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["on_disk_ms"] =
        benchmark::Counter(workerNs / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(QFile(files.defaultLogFile).size());
}

void BM_ConnectionEnd(benchmark::State& state)
{
    connectionEnds(state, false);
}
BENCHMARK(BM_ConnectionEnd)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

void BM_ConnectionEndFirstOfRun(benchmark::State& state)
{
    connectionEnds(state, false, true);
}
BENCHMARK(BM_ConnectionEndFirstOfRun)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_ConnectionEndFirstOfRunWaitingOnWindow(benchmark::State& state)
{
    connectionEnds(state, true, true);
}
BENCHMARK(BM_ConnectionEndFirstOfRunWaitingOnWindow)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_ConnectionEndWaitingOnWindow(benchmark::State& state)
{
    connectionEnds(state, true);
}
BENCHMARK(BM_ConnectionEndWaitingOnWindow)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

// The same on tmpfs, where a sync costs nothing: what is left is the work
// that could follow the size of the log.
void BM_AppendRecordInMemory(benchmark::State& state)
{
    appendRecords(state, ramDir, false);
}
BENCHMARK(BM_AppendRecordInMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    const QString source = logOf(int(state.range(0))).path;
    const QString copyPath = path("copy.LOG");
    for (auto _ : state) {
        const int rc = QProcess::execute(QStringLiteral("cp"), {source, copyPath});
        if (rc != 0)
            state.SkipWithError("cp failed");
    }
    QFile::remove(copyPath);
}
BENCHMARK(BM_CopyWithCp)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    QTemporaryDir ram(QStringLiteral("/dev/shm/tallix-bench-XXXXXX"));
    ramDir = ram.isValid() ? &ram : &dir;
    const GeneratedLog& log = logOf(kRecords);
    logPath = log.path;
    lastDay = log.lastDay;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
