// Building the log evaluation's chart and statistics tabs over a log of
// about 4,000 records: the data alone (read the file, sum it) and the whole
// tab in the window (offscreen), as a user selects it.
//   QT_QPA_PLATFORM=offscreen bench_charts [records] [runs]
#include "LogGenerator.h"
#include "engine/Settings.h"
#include "evaluation/ChartData.h"
#include "evaluation/WeekdayStatistics.h"
#include "log/LogReader.h"
#include "ui/MessageBoxes.h"
#include "ui/showlog/TFShowLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tallix;

namespace {

// Median and largest of `runs` runs, in milliseconds.
void measure(const char* what, int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms   max %8.2f ms\n", what, ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int records = args.size() > 1 ? args.at(1).toInt() : 4000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 15;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    bench::GeneratedLog generated;
    if (!bench::generateLog(path, records, &generated)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const qint64 first = generated.firstDay;
    const qint64 last = generated.lastDay;
    std::printf("%d records over %lld days, %lld bytes\n\n", records, last - first + 1,
                generated.bytes);

    EvaluationFormat format;
    format.point = QStringLiteral(",");
    measure("data: read the file", runs, [&] {
        LogReader reader(format.point);
        reader.load(path);
    });
    measure("data: read + user pie (whole log)", runs, [&] {
        LogReader reader(format.point);
        reader.load(path);
        buildPieData(reader, first, last, PieKey::User, PieMeasure::Cost, format);
    });
    measure("data: read + provider pie (whole log)", runs, [&] {
        LogReader reader(format.point);
        reader.load(path);
        buildPieData(reader, first, last, PieKey::Connection, PieMeasure::Duration, format);
    });
    measure("data: read + daily costs (31 days)", runs, [&] {
        LogReader reader(format.point);
        reader.load(path);
        buildDayChartData(reader, last - 31, last);
    });
    measure("data: read + weekday totals (whole log)", runs, [&] {
        LogReader reader(format.point);
        reader.load(path);
        statisticGrid(buildWeekdayTotals(reader, first, last), format, QStringLiteral("Euro"));
    });

    // The window over the same log, every tab over the whole log but the
    // daily chart, which shows its 28 days.
    MessageBoxes::setAnswerer([](const MessageBox& box) {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.title));
        return MessageAnswer::Ok;
    });
    Settings settings;
    settings.StartUser = settings.StartProvider = settings.StartStatistic = double(first);
    settings.StartTable = settings.StartOld = double(last);
    TFShowLog window(settings, path, double(last) + 0.9);
    window.show();
    window.FormShow();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PCLog"));
    const char* names[] = {"", "window: user pie tab", "window: provider pie tab",
                           "window: daily chart tab", "window: statistics tab"};
    for (int tab = TFShowLog::UserTab; tab <= TFShowLog::StatisticTab; ++tab) {
        measure(names[tab], runs, [&] {
            // Away without a rebuild, then back as the user clicks.
            tabs->blockSignals(true);
            tabs->setCurrentIndex(TFShowLog::TableTab);
            tabs->blockSignals(false);
            tabs->setCurrentIndex(tab);
            // Painted as the user sees it.
            window.grab();
        });
    }
    return 0;
}
