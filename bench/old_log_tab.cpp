// The "Alte Log-Datei" tab of the evaluation window on a long log
// (QT_QPA_PLATFORM=offscreen), one fresh process per run so that
// measure_run.py can read the peak memory:
//   bench_old_log_tab --fill N   the window fills the tab as it does now
//   bench_old_log_tab --old N    the text built whole and handed to the text
//                                box in one piece, as it was before
// Prints the longest pass of the window thread (the most time between two
// turns of its event loop), the time until the whole text is shown, and
// its lines.
#include "LogGenerator.h"
#include "engine/Settings.h"
#include "evaluation/LogExport.h"
#include "log/LogReader.h"
#include "ui/showlog/TFShowLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace tallix;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "--fill") != 0 && std::strcmp(argv[1], "--old") != 0)) {
        std::fprintf(stderr, "usage: bench_old_log_tab --fill|--old RECORDS\n");
        return 2;
    }
    const bool old = std::strcmp(argv[1], "--old") == 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    bench::GeneratedLog log;
    if (!bench::generateLog(path, std::atoi(argv[2]), &log))
        return 1;

    // The longest time between two turns of the event loop.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QStringList slow; // passes over 50 ms
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        if (now - last > 50000000)
            slow << QStringLiteral("%1 ms at %2 s")
                        .arg((now - last) / 1e6, 0, 'f', 1)
                        .arg(now / 1e9, 0, 'f', 2);
        last = now;
    });

    Settings settings;
    settings.StartOld = double(log.firstDay);
    const double now = double(log.lastDay) + 0.5;
    qint64 lines = 0;
    qint64 shown = 0;
    if (old) {
        QPlainTextEdit text;
        text.show();
        clock.start();
        heartbeat.start();
        LogReader reader;
        EvaluationFormat format;
        QTimer::singleShot(0, [&] {
            // What the window did: read and built aside, then one call.
            reader.load(path);
            const QString whole =
                buildOldLog(reader, log.firstDay, log.lastDay, format).lines.join(u'\n');
            text.setPlainText(whole);
            shown = clock.nsecsElapsed();
            lines = text.document()->blockCount();
            QTimer::singleShot(0, &app, &QApplication::quit);
        });
        app.exec();
    } else {
        TFShowLog window(settings, path, now);
        window.show();
        window.FormShow();
        clock.start();
        heartbeat.start();
        QTimer::singleShot(0, [&] {
            window.findChild<QTabWidget*>(QStringLiteral("PCLog"))
                ->setCurrentIndex(TFShowLog::OldTab);
        });
        QTimer done;
        done.setInterval(1);
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (window.findChild<QTabWidget*>(QStringLiteral("PCLog"))->currentIndex() ==
                    TFShowLog::OldTab &&
                !window.oldLogFilling()) {
                shown = clock.nsecsElapsed();
                lines = window.findChild<QPlainTextEdit*>(QStringLiteral("ROld"))
                            ->document()
                            ->blockCount();
                app.quit();
            }
        });
        done.start();
        app.exec();
    }
    std::printf(
        "longest pass %.1f ms, whole text after %.2f s, %lld lines; passes over 50 ms: %s\n",
        longest / 1e6, shown / 1e9, qlonglong(lines),
        qPrintable(slow.isEmpty() ? QStringLiteral("none") : slow.join(QStringLiteral(", "))));
    return 0;
}
