#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tallix::fuzz {

// A property of the reader that must hold for every input: a broken one is a
// finding like a sanitizer report, so it aborts the run.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The program runs under a German locale; numbers are written with a comma.
// Some readers need an application object (timers, file names).
inline void initialise(int* argc, char*** argv)
{
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    static QCoreApplication app(*argc, *argv);
}

// A folder of this process's own for the files a target writes, in memory
// when /dev/shm is there: saves sync their files, and a disk would make every
// execution wait for it.
inline QString scratchFolder(const char* target)
{
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path = base + QStringLiteral("/tallix-fuzz-") + QLatin1String(target) +
                         QLatin1Char('-') + QString::number(::getpid());
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    // Removed at exit, also when libFuzzer ends the run on a finding.
    static QString toRemove;
    toRemove = path;
    std::atexit([] { QDir(toRemove).removeRecursively(); });
    return path;
}

inline void writeFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    file.write(bytes.data(), bytes.size());
}

} // namespace tallix::fuzz
