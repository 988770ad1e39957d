// Reads a whole connection log the way the evaluation does and prints the
// number of records: what one fresh process costs, for bench/compare_read.sh.
//   bench_read_log FILE              the reader of the program
//   bench_read_log --reference FILE  the reader built on the profile document
//   bench_read_log --generate N FILE writes a log of N records
#include "LogGenerator.h"
#include "log/LogReader.h"
#include "log/ReferenceLogReader.h"

#include <cstdio>
#include <cstring>

using namespace tallix;

namespace {

template <typename Reader> int readAll(Reader& reader, const char* path)
{
    if (reader.load(QString::fromLocal8Bit(path)) != LogReader::Status::Loaded) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    qint64 records = 0;
    double cost = 0;
    for (const qint64 day : reader.days()) {
        for (const LogRecord& r : reader.records(day)) {
            cost += r.cost;
            ++records;
        }
    }
    std::printf("%lld\n", qlonglong(records));
    return cost < 0 ? 2 : 0;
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
    if (argc == 3 && std::strcmp(argv[1], "--reference") == 0) {
        reference::ProfileLogReader reader(QStringLiteral(","));
        return readAll(reader, argv[2]);
    }
    if (argc == 2) {
        LogReader reader(QStringLiteral(","));
        return readAll(reader, argv[1]);
    }
    std::fprintf(stderr, "usage: bench_read_log [--reference] FILE | --generate N FILE\n");
    return 2;
}
