// The dial-up back end's share of an offline tick: pppd set up, no link, and
// a process table of many processes (a fixture tree in place of /proc).
//   pppd_tick [--processes N] [--ticks T] [--idle-pppd | --demand-pppd] [--real-proc]
// Prints the time per tick. The files a tick opens are counted by
// pppd_tick.sh with strace: the measured ticks follow a marker access().
#include "dialup/PppdDialUp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace tallix;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
}

void process(const QString& proc, qint64 pid, const QByteArray& name, qint64 parent,
             const QList<QByteArray>& arguments)
{
    const QString dir = proc + QStringLiteral("/%1").arg(pid);
    write(dir + QStringLiteral("/stat"), QByteArray::number(pid) + " (" + name + ") S " +
                                             QByteArray::number(parent) +
                                             " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                             QByteArray::number(1000 + pid) + " 1000 10 0\n");
    write(dir + QStringLiteral("/cmdline"), arguments.join('\0') + '\0');
    write(dir + QStringLiteral("/task/%1/children").arg(pid), {});
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&](const char* name, int fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const int processes = value("--processes", 500);
    const int ticks = value("--ticks", 200);
    const bool idlePppd = args.contains(QLatin1String("--idle-pppd"));
    const bool demandPppd = args.contains(QLatin1String("--demand-pppd"));
    const bool realProc = args.contains(QLatin1String("--real-proc"));

    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* folder : {"peers", "chatscripts", "proc", "net/lo", "net/eth0", "run", "lock"})
        QDir(root).mkpath(QLatin1String(folder));
    write(root + QStringLiteral("/peers/provider"), "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    write(root + QStringLiteral("/options"), "lock\n");
    const QString proc = root + QStringLiteral("/proc");
    if (!realProc) {
        // An idle machine: no process made between ticks.
        write(proc + QStringLiteral("/loadavg"),
              "0.08 0.12 0.10 1/" + QByteArray::number(processes) + " 4000\n");
        process(proc, 1, "systemd", 0, {"/sbin/init"});
        for (int i = 0; i < processes - 1; ++i)
            process(proc, 200 + i, "bash", 1, {"/bin/bash"});
        if (idlePppd) // waits with "persist" to dial again: no link
            process(proc, 100, "pppd", 1, {"/usr/sbin/pppd", "call", "provider", "persist"});
        if (demandPppd) { // owns ppp0 with no line: every tick reads its option files
            process(proc, 100, "pppd", 1, {"/usr/sbin/pppd", "call", "provider", "demand"});
            QDir(root).mkpath(QStringLiteral("net/ppp0"));
            write(root + QStringLiteral("/run/ppp0.pid"), "100\n");
        }
    }

    PppdPaths paths;
    paths.peers = root + QStringLiteral("/peers");
    paths.chatscripts = root + QStringLiteral("/chatscripts");
    paths.proc = realProc ? QStringLiteral("/proc") : proc;
    paths.options = root + QStringLiteral("/options");
    paths.net = root + QStringLiteral("/net");
    paths.run = {root + QStringLiteral("/run")};
    paths.locks = {root + QStringLiteral("/lock")};
    PppdDialUp api(paths);

    int found = 0;
    for (int i = 0; i < 10; ++i) // the first ticks after start-up read everything
        found += int(api.enumConnections().value.size());
    ::access("/tallix-bench-measured-ticks-begin", F_OK);
    const double cpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < ticks; ++i)
        found += int(api.enumConnections().value.size());
    const double perTick = double(wall.nsecsElapsed()) / ticks / 1000;
    const double cpuPerTick = (cpuSeconds() - cpu) / ticks * 1e6;
    ::access("/tallix-bench-measured-ticks-end", F_OK);
    std::printf("processes %d%s: %.1f us per tick wall, %.1f us cpu = %.3f %% of a core at one "
                "tick per second (links found: %d)\n",
                realProc ? int(QDir(QStringLiteral("/proc")).entryList(QDir::Dirs).size())
                         : processes,
                idlePppd     ? " + idle pppd"
                : demandPppd ? " + pppd on demand"
                             : "",
                perTick, cpuPerTick, cpuPerTick / 1e4, found);
    return 0;
}
