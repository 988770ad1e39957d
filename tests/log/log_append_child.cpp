// Appends the kill test's records `first`, `first` + 1, ... to a log and
// prints each number once its append has returned, until it is killed.
#include "KillTestEntries.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: log_append_child LOG FIRST COUNT\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int first = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int i = first; i < first + count; ++i) {
        const tallix::LogWriteResult result =
            tallix::updateLogFile(path, path, tallix::test::killTestEntry(i), QStringLiteral(","));
        if (!result.ok()) {
            std::fprintf(stderr, "append %d failed: status %d, step %d\n", i, int(result.status),
                         result.step);
            return 1;
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
