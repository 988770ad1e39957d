// What the file thread does with a long log: look at it at start, and append
// records. For bench/compare_append.sh, one fresh process per run.
//   bench_log_append --generate N FILE     writes a log of N records
//   bench_log_append --start FILE          what the start does with the log
//   bench_log_append --append FILE DAY K   the start, then K records on DAY
// Prints the bytes the process read and wrote (from /proc/self/io) and, for
// appends, how much each one wrote.
#include "LogGenerator.h"
#include "log/LogWriter.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tallix;

namespace {

struct Io
{
    qint64 read = 0;
    qint64 written = 0;
};

Io io()
{
    Io result;
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("rchar: "))
            result.read = line.mid(7).toLongLong();
        else if (line.startsWith("wchar: "))
            result.written = line.mid(7).toLongLong();
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        bench::GeneratedLog log;
        if (!bench::generateLog(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]), &log)) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
        std::printf("%lld bytes, days %lld..%lld\n", qlonglong(log.bytes), qlonglong(log.firstDay),
                    qlonglong(log.lastDay));
        return 0;
    }
    const bool start = argc == 3 && std::strcmp(argv[1], "--start") == 0;
    const bool append = argc == 5 && std::strcmp(argv[1], "--append") == 0;
    if (!start && !append) {
        std::fprintf(stderr, "usage: bench_log_append --generate N FILE | --start FILE | "
                             "--append FILE DAY K\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    const Io before = io();
    indexLogFile(path);
    const Io started = io();
    if (start) {
        std::printf("start read %lld written %lld\n", qlonglong(started.read - before.read),
                    qlonglong(started.written - before.written));
        return 0;
    }
    const qint64 day = std::atoll(argv[3]);
    const int count = std::atoi(argv[4]);
    std::printf("start read %lld; appends wrote", qlonglong(started.read - before.read));
    Io last = started;
    for (int i = 0; i < count; ++i) {
        LogEntry entry;
        entry.connection = QStringLiteral("Eintrag 1");
        entry.user = QStringLiteral("Nutzer 1");
        entry.start = double(day) + (8 + i) / 24.0;
        entry.now = entry.start + 1.0 / 48;
        entry.cost = 0.75;
        entry.unit = QStringLiteral("Euro");
        const LogWriteResult result = updateLogFile(path, path, entry, QStringLiteral(","));
        if (!result.ok()) {
            std::fprintf(stderr, "append %d failed\n", i);
            return 1;
        }
        const Io now = io();
        std::printf(" %lld", qlonglong(now.written - last.written));
        last = now;
    }
    std::printf("; read %lld in all\n", qlonglong(last.read - before.read));
    return 0;
}
