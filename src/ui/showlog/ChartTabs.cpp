/*
 * Builds and refreshes the evaluation tabs of the log window: two pies, a bar chart by day and a
 * table by weekday. fill and fillBottom create a tab's widgets once; from then on, selecting the
 * tab or changing a picker or radio button leads through build to one of the Build methods. These
 * check the period, have readAndBuild load the log and evaluate it away from the window, and then
 * write the result into the existing widgets. Pickers, gauges, format and settings belong to the
 * window and are read from it, so a tab's widgets and pickers must exist before it is built.
 */
#include "ui/showlog/ChartTabs.h"

#include "common/DayNumber.h"
#include "common/Messages.h"
#include "engine/Settings.h"
#include "log/LogFileLock.h"
#include "log/LogFormat.h"
#include "log/LogReader.h"
#include "ui/Contrast.h"
#include "ui/MessageBoxes.h"
#include "ui/showlog/PeriodPicker.h"
#include "ui/showlog/PrintDialogs.h"
#include "ui/showlog/TFShowLog.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <cmath>

namespace tallix {

namespace {

const QString kNoData =
    QStringLiteral("In diesem Zeitbereich sind keine Daten zur Auswertung vorhanden.");
struct ChartTabInfo
{
    const char* prefix; // of the controls' names
    QString made;       // wait text when the tab is selected
    QString remade;     // wait text after a picker changed
    int code;           // the file cannot be opened
};

// The tab number is the index, without a check. The blank first row stands for the tab that has no
// chart and keeps the others in line with their numbers.
const ChartTabInfo& infoOf(int tab)
{
    static const std::array<ChartTabInfo, 5> info{{
        {"", {}, {}, 0},
        {"User", QStringLiteral("(Benutzer-Grafik wird erzeugt...)"),
         QStringLiteral("(Benutzer-Grafik wird erstellt...)"), 8878},
        {"Provider", QStringLiteral("(Provider-Grafik wird erzeugt...)"),
         QStringLiteral("(Provider-Grafik wird erstellt...)"), 1058},
        {"Day", QStringLiteral("(Tages-Grafik wird erzeugt...)"),
         QStringLiteral("(Tages-Grafik wird erstellt...)"), 106},
        {"Statistic", QStringLiteral("(Statistik wird erzeugt...)"),
         QStringLiteral("(Statistik wird erstellt...)"), 678},
    }};
    return info[size_t(tab)];
}

// Puts a control name together: "R" and "User" give "RUser", to which the callers add endings such
// as "Duration".
QString nameOf(const char* prefix, const char* rest)
{
    return QLatin1String(prefix) + QLatin1String(rest);
}

// Drops the time of day, which is the fraction of the day number: 45000.75 becomes 45000. Periods
// are compared and evaluated in these whole days.
qint64 wholeDay(const QDateTimeEdit* picker)
{
    return qint64(std::floor(dayNumberFrom(picker->dateTime())));
}

MessageBox box(const QString& title, const QString& text, MessageIcon icon)
{
    MessageBox b;
    b.title = title;
    b.text = text;
    b.icon = icon;
    return b;
}

// The common look of the pies and the bar chart. Without animation a new result stands at its
// final size at once, also when it is printed. The chart has no owner yet; the QChartView it is
// given to takes it over.
QChart* plainChart()
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(Qt::white);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setLocalizeNumbers(true);
    return chart;
}

// A tick step of 1, 2 or 5 times a power of ten, a cent at least, for about
// five steps up to `top`.
double costStep(double top)
{
    // For top 12 the raw step is 2.4: 0.01 and 0.1 are too small even times 5, then 1 gives 2,
    // which is too little, and 5, which is returned. For top 3.2 the raw step is 0.64 and the loop
    // ends at 1. A top of 0 leaves the cent.
    const double raw = top / 5;
    double step = 0.01;
    while (step < raw) {
        if (step * 2 >= raw)
            return step * 2;
        if (step * 5 >= raw)
            return step * 5;
        step *= 10;
    }
    return step;
}

} // namespace

// Scales by the smaller of the two ratios, so that both sides fit, and centres the result. A
// source of 400 x 200 on a page of 1000 x 1000 has the ratios 2.5 and 5; it becomes 1000 x 500 and
// starts 250 below the top. An empty source or page gives a rectangle without area and avoids the
// division by zero.
QRectF fitKeepingProportions(const QSizeF& source, const QRectF& page)
{
    if (source.isEmpty() || page.isEmpty())
        return QRectF(page.topLeft(), QSizeF());
    const double scale = qMin(page.width() / source.width(), page.height() / source.height());
    const QSizeF size = source * scale;
    return QRectF(page.left() + (page.width() - size.width()) / 2,
                  page.top() + (page.height() - size.height()) / 2, size.width(), size.height());
}

// The window is both the QObject parent and the reference kept here, so this object goes with its
// window.
ChartTabs::ChartTabs(TFShowLog& window) : QObject(&window), m_window(window) {}

ChartTabs::~ChartTabs() = default;

// Relies on the chart tabs having consecutive numbers, from UserTab to StatisticTab.
bool ChartTabs::builds(int tab)
{
    return tab >= TFShowLog::UserTab && tab <= TFShowLog::StatisticTab;
}

void ChartTabs::fill(int tab, QWidget* page, QVBoxLayout* layout)
{
    switch (tab) {
    case TFShowLog::UserTab:
    case TFShowLog::ProviderTab:
        layout->addWidget(makePie(tab, page), 1);
        break;
    case TFShowLog::DayTab:
        layout->addWidget(makeDayChart(page), 1);
        break;
    case TFShowLog::StatisticTab:
        layout->addWidget(makeStatistic(page), 1);
        break;
    default:
        // A tab without a chart gets a spacer and returns before connectPickers, so its pickers
        // start no build from here.
        layout->addStretch(1);
        return;
    }
    connectPickers(tab);
}

void ChartTabs::fillBottom(int tab, QWidget* page, QBoxLayout* bottom)
{
    if (!builds(tab))
        return;
    // A placeholder text until the first successful build writes the real period. The label is
    // kept in m_periods, where the Build methods find it by tab number.
    auto* period = new QLabel(chartPeriod(0, 0), page);
    period->setObjectName(nameOf("L", infoOf(tab).prefix) + QStringLiteral("Period"));
    m_periods[size_t(tab)] = period;
    // Beside the gauge, which comes first.
    bottom->insertWidget(1, period);
    if (tab == TFShowLog::DayTab) {
        auto* print = new QPushButton(QStringLiteral("Grafik drucken..."), page);
        print->setObjectName(QStringLiteral("BPrint"));
        // In a dialog an auto-default button can be set off by the Enter key; this one has to be
        // clicked or focused.
        print->setAutoDefault(false);
        bottom->addWidget(print);
        connect(print, &QPushButton::clicked, this, &ChartTabs::BPrintClick);
    }
}

// Creates the choice, the pie and the "no data" label of one tab and keeps them in m_pies under
// the tab number, where BuildPieChart picks them up. User and provider tab share this code and
// differ in their names and texts.
QWidget* ChartTabs::makePie(int tab, QWidget* page)
{
    const char* prefix = infoOf(tab).prefix;
    Pie& pie = m_pies[size_t(tab)];
    auto* area = new QWidget(page);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* group = new QGroupBox(QStringLiteral("Vergleich: "), area);
    auto* choices = new QHBoxLayout(group);
    pie.duration = new QRadioButton(QStringLiteral("Dauer vergleichen"), group);
    pie.duration->setObjectName(nameOf("R", prefix) + QStringLiteral("Duration"));
    // Checked before the signals are connected below, so this first choice starts no build.
    pie.duration->setChecked(true);
    pie.cost = new QRadioButton(QStringLiteral("Kosten vergleichen"), group);
    pie.cost->setObjectName(nameOf("R", prefix) + QStringLiteral("Cost"));
    pie.volume = new QRadioButton(QStringLiteral("Volumen vergleichen"), group);
    pie.volume->setObjectName(nameOf("R", prefix) + QStringLiteral("Volume"));
    choices->addWidget(pie.duration);
    choices->addWidget(pie.cost);
    choices->addWidget(pie.volume);
    choices->addStretch(1);
    layout->addWidget(group);

    QChart* chart = plainChart();
    // The slices carry their labels outside the pie, which makes a legend needless; the pie size
    // of 0.6 leaves room for them.
    chart->legend()->hide();
    pie.series = new QPieSeries(chart);
    pie.series->setObjectName(nameOf("", prefix) + QStringLiteral("Pie"));
    pie.series->setPieSize(0.6);
    chart->addSeries(pie.series);
    pie.view = new QChartView(chart, area);
    pie.view->setObjectName(nameOf("", prefix) + QStringLiteral("Chart"));
    pie.view->setRenderHint(QPainter::Antialiasing);
    pie.view->setAccessibleName(tab == TFShowLog::UserTab
                                    ? QStringLiteral("Tortendiagramm der Benutzer")
                                    : QStringLiteral("Tortendiagramm der Provider"));
    layout->addWidget(pie.view, 1);

    pie.noData = new QLabel(kNoData, area);
    pie.noData->setObjectName(nameOf("LNo", prefix) + QStringLiteral("Data"));
    QFont bold = pie.noData->font();
    bold.setBold(true);
    pie.noData->setFont(bold);
    QPalette red = pie.noData->palette();
    // Plain red can be hard to read on some window colours, so the shade is chosen against the
    // palette's own background.
    red.setColor(QPalette::WindowText,
                 readableShadeOn(red.color(QPalette::Window), QColor(Qt::red), kRoomyTextContrast));
    pie.noData->setPalette(red);
    pie.noData->setAlignment(Qt::AlignCenter);
    pie.noData->hide();
    layout->addWidget(pie.noData);

    // A change of choice toggles two buttons, the old one off and the new one on. Acting on the
    // one that goes on gives one rebuild instead of two.
    for (QRadioButton* radio : {pie.duration, pie.cost, pie.volume}) {
        connect(radio, &QRadioButton::toggled, this, [this, tab](bool checked) {
            // Either choice counts as a change of the pie's end picker.
            if (checked)
                pickerChanged(tab, false);
        });
    }
    return area;
}

QWidget* ChartTabs::makeDayChart(QWidget* page)
{
    auto* area = new QWidget(page);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    // What the bars stack, chosen as the pies choose what they compare.
    auto* group = new QGroupBox(QStringLiteral("Anzeige: "), area);
    auto* choices = new QHBoxLayout(group);
    m_dayCost = new QRadioButton(QStringLiteral("Kosten anzeigen"), group);
    m_dayCost->setObjectName(QStringLiteral("RDayCost"));
    m_dayCost->setChecked(true);
    m_dayVolume = new QRadioButton(QStringLiteral("Volumen anzeigen"), group);
    m_dayVolume->setObjectName(QStringLiteral("RDayVolume"));
    choices->addWidget(m_dayCost);
    choices->addWidget(m_dayVolume);
    choices->addStretch(1);
    layout->addWidget(group);
    for (QRadioButton* radio : {m_dayCost, m_dayVolume}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            // Either choice counts as a change of the end picker.
            if (checked)
                pickerChanged(TFShowLog::DayTab, false);
        });
    }

    QChart* chart = plainChart();
    // Within the axes a soft shade stands in for a background picture.
    QLinearGradient shade(0, 0, 0, 1);
    // The gradient's coordinates run from 0 to 1 over the plot area, so the shade follows when the
    // chart is resized.
    shade.setCoordinateMode(QGradient::ObjectBoundingMode);
    shade.setColorAt(0, QColor(0xF4, 0xF7, 0xFC));
    shade.setColorAt(1, QColor(0xDD, 0xE6, 0xF3));
    chart->setPlotAreaBackgroundBrush(shade);
    chart->setPlotAreaBackgroundVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);

    m_dayBars = new QStackedBarSeries(chart);
    m_dayBars->setObjectName(QStringLiteral("DayBars"));
    m_dayBars->setBarWidth(0.7);
    m_dayBars->setLabelsVisible(false);
    // The bar sets are made once, and BuildDayChart merely refills them, so colours and legend
    // markers stay. Set i has to belong to series i of DayChartData, as both are matched by index.
    for (int i = 0; i < DayChartData::kSeriesCount; ++i) {
        auto* set = new QBarSet(QString(), m_dayBars);
        set->setObjectName(QStringLiteral("User%1").arg(i + 1));
        set->setColor(QColor::fromRgb(daySeriesColors()[size_t(i)]));
        set->setPen(Qt::NoPen);
        m_daySets[size_t(i)] = set;
        m_dayBars->append(set);
    }
    chart->addSeries(m_dayBars);

    m_dayAxis = new QBarCategoryAxis(chart);
    m_dayAxis->setObjectName(QStringLiteral("DayAxis"));
    m_dayAxis->setLabelsAngle(-90);
    m_dayAxis->setGridLineVisible(false);
    // Whole dates, as many as there is room for.
    m_dayAxis->setTruncateLabels(false);
    // The axis has to be in the chart, and the series too, before attachAxis can join them; the
    // cost axis below follows the same order.
    chart->addAxis(m_dayAxis, Qt::AlignBottom);
    m_dayBars->attachAxis(m_dayAxis);

    m_costAxis = new QValueAxis(chart);
    m_costAxis->setObjectName(QStringLiteral("CostAxis"));
    m_costAxis->setLabelFormat(QStringLiteral("%.2f"));
    // Dynamic ticks lie at the anchor plus multiples of the interval, so BuildDayChart controls
    // the marks through the interval alone. Until the first build the axis shows five steps of
    // 0.01.
    m_costAxis->setTickType(QValueAxis::TicksDynamic);
    m_costAxis->setTickAnchor(0);
    m_costAxis->setTickInterval(0.01);
    m_costAxis->setRange(0, 0.05);
    m_costAxis->setTitleText(QStringLiteral("Kosten in ") + m_window.m_settings.Einheit);
    chart->addAxis(m_costAxis, Qt::AlignLeft);
    m_dayBars->attachAxis(m_costAxis);

    m_dayView = new QChartView(chart, area);
    m_dayView->setObjectName(QStringLiteral("DayChart"));
    m_dayView->setRenderHint(QPainter::Antialiasing);
    m_dayView->setAccessibleName(QStringLiteral("Balkendiagramm der Kosten je Tag"));
    // No legend entries until a series has a value.
    for (QLegendMarker* marker : chart->legend()->markers(m_dayBars))
        marker->setVisible(false);
    layout->addWidget(m_dayView, 1);
    return area;
}

QWidget* ChartTabs::makeStatistic(QWidget* page)
{
    auto* area = new QWidget(page);
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(0, 4, 0, 0);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    // Empty totals yield the headings and a table of the right shape, so the labels can be laid
    // out before a log is read.
    const StatisticGrid texts =
        statisticGrid(WeekdayTotals{}, m_window.m_format, m_window.m_settings.Einheit);
    for (int row = 0; row <= WeekdayRowCount; ++row) {
        for (int column = 0; column < StatisticColumnCount; ++column) {
            auto* label = new QLabel(texts[size_t(row)][size_t(column)], area);
            // Column first, then row: column 2 in row 5 is "Statistic25". Row 0 holds the
            // headings, which is why the rows run up to and including WeekdayRowCount.
            label->setObjectName(QStringLiteral("Statistic%1%2").arg(column).arg(row));
            label->setAlignment(Qt::AlignCenter);
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setMinimumHeight(22);
            label->setAutoFillBackground(true);
            if (row > 0 && column == StatName) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
            }
            if (row == 0) {
                label->setWordWrap(true);
                label->setMinimumHeight(36);
            }
            m_statistic[size_t(row)][size_t(column)] = label;
            grid->addWidget(label, row, column);
        }
    }
    // The count is short; its header wraps over two lines.
    grid->setColumnMinimumWidth(StatCount, 64);
    // The maximum on the heading keeps the count column narrow and makes the heading wrap; the
    // stretch of 0 below gives spare width to the other columns.
    m_statistic[0][StatCount]->setMaximumWidth(72);
    for (int column = 0; column < StatisticColumnCount; ++column)
        grid->setColumnStretch(column, column == StatCount ? 0 : 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    return area;
}

// The flag tells pickerChanged which end the user moved, and with it which rule adjusts the
// period. The window's pickers must exist when fill runs.
void ChartTabs::connectPickers(int tab)
{
    connect(m_window.m_begin[size_t(tab)], &PeriodPicker::picked, this,
            [this, tab] { pickerChanged(tab, true); });
    connect(m_window.m_end[size_t(tab)], &PeriodPicker::picked, this,
            [this, tab] { pickerChanged(tab, false); });
}

// Rebuilds on each selection instead of keeping an old result, so entries added to the log since
// then are taken in. The pickers stay as they are.
void ChartTabs::tabSelected(int tab)
{
    m_window.openWait(infoOf(tab).made);
    build(tab);
    m_window.closeWait();
}

// Whatever is neither day nor statistic tab is taken for a pie, so callers may pass only tabs that
// builds() accepts.
void ChartTabs::build(int tab)
{
    if (tab == TFShowLog::DayTab)
        BuildDayChart();
    else if (tab == TFShowLog::StatisticTab)
        BuildStatistics();
    else
        BuildPieChart(tab);
}

// Adjusts the period to the picker just changed and rebuilds the tab. The radio buttons come here
// too, as a change of the end. Busy state and wait text are set before and taken back after the
// build, also when the build gives up early.
void ChartTabs::pickerChanged(int tab, bool beginPicked)
{
    QDateTimeEdit* begin = m_window.m_begin[size_t(tab)];
    QDateTimeEdit* end = m_window.m_end[size_t(tab)];
    m_window.SetBusy(true);
    m_window.openWait(infoOf(tab).remade);
    // The day chart has a limited number of slots on its axis, so its period is limited as well;
    // the other tabs pass 0.
    const int maxDays = tab == TFShowLog::DayTab ? kDayChartMaxDays : 0;
    const ChartPeriod before{dayNumberFrom(begin->dateTime()), dayNumberFrom(end->dateTime())};
    const ChartPeriod after =
        beginPicked ? afterBeginPicked(before, maxDays) : afterEndPicked(before, maxDays);
    // Set without counting as the user's choice; a picker keeps to its
    // latest selectable date.
    if (after.begin != before.begin) {
        // With its signals on, the picker could report this change and start a second build within
        // the first.
        const QSignalBlocker quiet(begin);
        begin->setDateTime(dateTimeOf(after.begin));
    }
    if (after.end != before.end) {
        const QSignalBlocker quiet(end);
        end->setDateTime(dateTimeOf(after.end));
    }
    // The build reads the pickers again instead of using `after`, since a picker may have held
    // back the date it was given.
    build(tab);
    m_window.closeWait();
    m_window.SetBusy(false);
}

bool ChartTabs::periodValid(int tab)
{
    // Whole days are compared, so a begin at 18:00 and an end at 09:00 of the same day are a valid
    // period of one day. If the period is invalid, the user is told here; the Build methods then
    // return and the former result stays on view.
    if (wholeDay(m_window.m_end[size_t(tab)]) >= wholeDay(m_window.m_begin[size_t(tab)]))
        return true;
    m_window.reportInvalidPeriod();
    return false;
}

void ChartTabs::reportUnreadable(int code)
{
    // Brings the window to the front first, so that the message appears with the window it
    // concerns.
    m_window.raise();
    m_window.activateWindow();
    m_window.tell(box(messages::codeTitle(code), messages::kLogNotOpened, MessageIcon::Error));
}

// Reads the log aside from the window and runs `build` on it; false (after
// telling the user) when the file cannot be read.
template <typename Build> bool ChartTabs::readAndBuild(int tab, Build&& build)
{
    LogProgress progress;
    LogReader::Status status = LogReader::Status::Missing;
    // Path and decimal point are copied here, so the work aside doesn't touch the window's
    // members.
    const QString path = m_window.m_logPath;
    const QString point = m_window.m_format.point;
    // The work uses status, progress and the caller's result by reference, and status is read
    // right after this call: runAside must not return before the work is done.
    m_window.runAside(
        [&] {
            LogReader reader(point);
            {
                // Appends run on another thread: none is half done meanwhile.
                const std::lock_guard lock(logFileMutex());
                // The lock covers the loading alone. The evaluation below uses what the reader
                // holds, so appends needn't wait for it.
                status = reader.load(path);
            }
            // Only an unreadable file stops the evaluation. With a missing one it runs as usual
            // and the method returns true.
            if (status != LogReader::Status::Unreadable)
                build(reader, &progress);
        },
        m_window.m_gauges[size_t(tab)], &progress);
    // The error is reported after runAside has come back, not from within the work, because it
    // uses widgets.
    if (status == LogReader::Status::Unreadable) {
        reportUnreadable(infoOf(tab).code);
        return false;
    }
    return true;
}

void ChartTabs::BuildPieChart(int tab)
{
    if (!periodValid(tab))
        return;
    Pie& pie = m_pies[size_t(tab)];
    // Period, measure and format are taken from the window before the work goes aside, because
    // widgets may be used on the GUI thread only.
    const qint64 begin = wholeDay(m_window.m_begin[size_t(tab)]);
    const qint64 end = wholeDay(m_window.m_end[size_t(tab)]);
    const PieKey key = tab == TFShowLog::UserTab ? PieKey::User : PieKey::Connection;
    const PieMeasure measure = pie.duration->isChecked() ? PieMeasure::Duration
                               : pie.volume->isChecked() ? PieMeasure::Volume
                                                         : PieMeasure::Cost;
    const EvaluationFormat format = m_window.m_format;
    PieData data;
    if (!readAndBuild(tab, [&](const LogReader& log, LogProgress* progress) {
            data = buildPieData(log, begin, end, key, measure, format, progress);
        }))
        return;
    // Reached after a successful read only, so the period shown belongs to the slices below it.
    m_periods[size_t(tab)]->setText(chartPeriod(begin, end));
    // clear also deletes the old slices, so no pointer to one may be kept between builds.
    pie.series->clear();
    for (const PieSlice& s : data.slices) {
        auto* slice = new QPieSlice(s.label, s.value);
        slice->setColor(QColor::fromRgb(s.color));
        slice->setBorderColor(Qt::black);
        // A slice of nothing has no room: its label would lie on its
        // neighbour's.
        slice->setLabelVisible(s.value > 0);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelArmLengthFactor(0.08);
        pie.series->append(slice);
    }
    // Depends on there being no slices, not on their size: slices of value 0 don't bring up the
    // text.
    pie.noData->setVisible(data.slices.empty());
}

// Refills the existing bar sets and axes. The order matters: the highest stack has to be known
// before the unit, the unit before the bars are scaled, and the scaled top before the step of the
// value axis.
void ChartTabs::BuildDayChart()
{
    const int tab = TFShowLog::DayTab;
    if (!periodValid(tab))
        return;
    const qint64 begin = wholeDay(m_window.m_begin[size_t(tab)]);
    const qint64 end = wholeDay(m_window.m_end[size_t(tab)]);
    const DayMeasure measure = m_dayVolume->isChecked() ? DayMeasure::Volume : DayMeasure::Cost;
    DayChartData data;
    if (!readAndBuild(tab, [&](const LogReader& log, LogProgress* progress) {
            data = buildDayChartData(log, begin, end, measure, progress);
        }))
        return;
    m_periods[size_t(tab)]->setText(chartPeriod(begin, end));

    // The axis has room for 32 days: the rest stays empty.
    QStringList categories;
    for (const QString& label : data.labels)
        categories << label;
    // One slot more than the day limit. The labels must not outnumber the slots, as the range
    // below ends at the last slot.
    constexpr int kSlots = kDayChartMaxDays + 1;
    // A category axis takes no text twice, so the blanks differ in length: 30 labels are followed
    // by one space and then by two.
    for (int blank = 1; categories.size() < kSlots; ++blank)
        categories << QString(blank, QLatin1Char(' '));
    m_dayAxis->setCategories(categories);
    m_dayAxis->setRange(categories.constFirst(), categories.at(kSlots - 1));

    // The highest stack sets the axis and, for volumes, its unit.
    std::vector<double> totals(data.labels.size(), 0.0);
    // The series stack on one another, so a day's height is the sum over them. No series may have
    // more points than there are labels, since d indexes totals unchecked.
    for (const DaySeries& series : data.series) {
        for (size_t d = 0; d < series.points.size(); ++d)
            totals[d] += series.points[d].value_or(0.0);
    }
    double top = 0;
    for (double t : totals)
        top = qMax(top, t);
    double scale = 1;
    if (measure == DayMeasure::Volume) {
        // Bytes in the unit of the highest stack: "Volumen in MB".
        const VolumeUnit unit = volumeAxisUnit(top);
        // Top and bars are divided by the same unit, or the bars wouldn't fit the axis. With a
        // unit of 1000000 bytes, a stack of 5000000 would be drawn as 5.
        scale = unit.bytes;
        top /= unit.bytes;
        m_costAxis->setTitleText(QStringLiteral("Volumen in ") + unit.name);
        m_dayView->setAccessibleName(QStringLiteral("Balkendiagramm des Volumens je Tag"));
    } else {
        m_costAxis->setTitleText(QStringLiteral("Kosten in ") + m_window.m_settings.Einheit);
        m_dayView->setAccessibleName(QStringLiteral("Balkendiagramm der Kosten je Tag"));
    }

    // The legend has one marker per bar set, in the order of the sets, so index i fits both. The
    // size check below covers a legend with fewer markers.
    const QList<QLegendMarker*> markers = m_dayView->chart()->legend()->markers(m_dayBars);
    for (size_t i = 0; i < m_daySets.size(); ++i) {
        const DaySeries& series = data.series[i];
        QBarSet* set = m_daySets[i];
        // The set is emptied, not replaced, as a new one would lose the colour and name given in
        // makeDayChart.
        set->remove(0, set->count());
        set->setLabel(series.title);
        QList<qreal> values;
        values.reserve(qsizetype(series.points.size()));
        // Bars know no null point: a day without a value is a bar of 0.
        for (const std::optional<double>& point : series.points)
            values << point.value_or(0.0) / scale;
        set->append(values);
        if (qsizetype(i) < markers.size())
            markers[qsizetype(i)]->setVisible(series.inLegend);
    }
    // The axis ends at the next full step: top 12 has step 5 and ends at 15. The 1e-9 keeps a
    // rounding error from adding an empty step when top is already a multiple. With top 0 the
    // product is 0, and qMax leaves one step of 0.01 so that the range isn't empty.
    const double step = costStep(top);
    m_costAxis->setTickInterval(step);
    m_costAxis->setRange(0, qMax(step, std::ceil(top / step - 1e-9) * step));
}

// Unlike the pies it has no text for an empty period: the totals start at zero and are written
// into the table as they are.
void ChartTabs::BuildStatistics()
{
    const int tab = TFShowLog::StatisticTab;
    if (!periodValid(tab))
        return;
    const qint64 begin = wholeDay(m_window.m_begin[size_t(tab)]);
    const qint64 end = wholeDay(m_window.m_end[size_t(tab)]);
    WeekdayTotals totals{};
    if (!readAndBuild(tab, [&](const LogReader& log, LogProgress* progress) {
            totals = buildWeekdayTotals(log, begin, end, progress);
        }))
        return;
    m_periods[size_t(tab)]->setText(chartPeriod(begin, end));
    writeStatistic(statisticGrid(totals, m_window.m_format, m_window.m_settings.Einheit));
}

// Writes into the labels made by makeStatistic, which must have the same shape as the grid.
// Unchanged texts are skipped, which spares needless repainting and layout.
void ChartTabs::writeStatistic(const StatisticGrid& grid)
{
    for (size_t row = 0; row < grid.size(); ++row) {
        for (size_t column = 0; column < grid[row].size(); ++column) {
            QLabel* label = m_statistic[row][column];
            if (label->text() != grid[row][column])
                label->setText(grid[row][column]);
        }
    }
}

void ChartTabs::BPrintClick()
{
    m_window.SetBusy(true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (PrintDialogs::exec(&m_window, printer)) {
        // Set again because the print dialog may have changed the orientation; the first setting
        // gives the dialog its starting value.
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter;
        if (painter.begin(&printer)) {
            // The painter's origin is the printable area's corner.
            const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
            // The area is measured in the printer's own pixels at its resolution, and only its
            // size is used, for the reason above.
            const QRectF target =
                fitKeepingProportions(m_dayView->size(), QRectF(QPointF(0, 0), area.size()));
            // The target already has the view's proportions, so the drawing may fill it; the
            // default of keeping the ratio would fit it a second time.
            m_dayView->render(&painter, target, m_dayView->viewport()->rect(),
                              Qt::IgnoreAspectRatio);
            painter.end();
        }
    }
    // Also reached when the dialog is cancelled or the printer can't be started, so the window
    // doesn't stay busy.
    m_window.SetBusy(false);
}

} // namespace tallix
