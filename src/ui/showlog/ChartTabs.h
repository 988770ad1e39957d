#pragma once

#include "evaluation/ChartData.h"
#include "evaluation/WeekdayStatistics.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <array>

class QBarCategoryAxis;
class QBarSet;
class QBoxLayout;
class QChartView;
class QLabel;
class QPieSeries;
class QRadioButton;
class QStackedBarSeries;
class QValueAxis;
class QVBoxLayout;
class QWidget;

namespace tallix {

class TFShowLog;

// The largest rectangle of `source`'s proportions inside `page`, centred.
QRectF fitKeepingProportions(const QSizeF& source, const QRectF& page);

// The four tabs of the log evaluation window that chart and sum the log: the
// users' and the providers' pies, the daily costs per user, and the weekday
// statistics. Works on its window's pickers, gauges, busy state and wait
// window.
class ChartTabs : public QObject
{
    Q_OBJECT
public:
    explicit ChartTabs(TFShowLog& window);
    ~ChartTabs() override;

    // Fills a tab's page below its pickers (`tab` is a TFShowLog::Tab).
    void fill(int tab, QWidget* page, QVBoxLayout* layout);
    // Adds to the row of the tab's gauge: the period label, the print button.
    void fillBottom(int tab, QWidget* page, QBoxLayout* bottom);

    // True for the tabs built here.
    static bool builds(int tab);
    // The tab was selected: build it under the wait window.
    void tabSelected(int tab);

    void BuildPieChart(int tab);
    void BuildDayChart();
    void BuildStatistics();
    void BPrintClick();

private:
    struct Pie
    {
        QChartView* view = nullptr;
        QPieSeries* series = nullptr;
        QLabel* noData = nullptr;
        QRadioButton* duration = nullptr;
        QRadioButton* cost = nullptr;
        QRadioButton* volume = nullptr;
    };

    QWidget* makePie(int tab, QWidget* page);
    QWidget* makeDayChart(QWidget* page);
    QWidget* makeStatistic(QWidget* page);
    void connectPickers(int tab);
    void build(int tab);
    template <typename Build> bool readAndBuild(int tab, Build&& build);
    void pickerChanged(int tab, bool beginPicked);
    // The common start of a build: false (after telling the user) when the
    // period is invalid.
    bool periodValid(int tab);
    void reportUnreadable(int code);
    void writeStatistic(const StatisticGrid& grid);

    TFShowLog& m_window;
    std::array<Pie, 3> m_pies{}; // by tab; [0] unused
    std::array<QLabel*, 5> m_periods{};
    QChartView* m_dayView = nullptr;
    QStackedBarSeries* m_dayBars = nullptr;
    std::array<QBarSet*, DayChartData::kSeriesCount> m_daySets{};
    QBarCategoryAxis* m_dayAxis = nullptr;
    // The value axis: costs, or volumes in the unit of the highest bar.
    QValueAxis* m_costAxis = nullptr;
    QRadioButton* m_dayCost = nullptr;
    QRadioButton* m_dayVolume = nullptr;
    std::array<std::array<QLabel*, StatisticColumnCount>, WeekdayRowCount + 1> m_statistic{};
};

} // namespace tallix
