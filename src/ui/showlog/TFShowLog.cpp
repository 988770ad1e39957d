/*
 * Runs the log evaluation dialog: it builds the six tab pages, loads the log table, fills the text
 * in the old format and writes the exports, while ChartTabs fills the chart pages. A complete
 * picker choice or a tab change starts a build; for the table and the old text, runAside reads the
 * log on a worker thread and the widgets are updated afterwards on the GUI thread. SetBusy counts
 * nested work, disables the window and holds the pickers, so its calls must balance on each way
 * out. The old text grows on a timer after its build has returned.
 */
#include "ui/showlog/TFShowLog.h"

#include "common/DayNumber.h"
#include "common/Messages.h"
#include "engine/Settings.h"
#include "evaluation/LogEditing.h"
#include "log/LogFileLock.h"
#include "log/LogFormat.h"
#include "log/LogReader.h"
#include "storage/AtomicFile.h"
#include "ui/MessageBoxes.h"
#include "ui/ScreenFit.h"
#include "ui/TFWait.h"
#include "ui/showlog/ChartTabs.h"
#include "ui/showlog/LogTableModel.h"
#include "ui/showlog/PeriodPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tallix {

namespace {

const QString kTitle = QStringLiteral("Tallix - Auswertung der Log-Datei");

// Wraps the tab bar's own style and changes one measure, so everything else about the tabs still
// looks as the desktop draws it.
class NarrowTabs : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
// Has two uses: in the settings it stands for "standard width", whatever standardWidth gives for
// the column, and it is the pixel width standardWidth takes for columns without a sample text.
constexpr int kStandardWidth = 81;

// What sets one tab apart: the object names of its page, pickers and gauge, its caption, and the
// topic BHelpClick opens for it.
struct TabInfo
{
    const char* page;
    QString caption;
    QString help;
    const char* begin;
    const char* end;
    const char* gauge;
};

// The rows are indexed by the Tab value, so their order must follow that enum. A row left out
// would still compile and leave null names and an empty caption for the last tab.
const std::array<TabInfo, TFShowLog::TabCount>& tabInfo()
{
    static const std::array<TabInfo, TFShowLog::TabCount> info{{
        {"TLogTable", QStringLiteral("&Log-Tabelle"), QStringLiteral("Log-Tabelle"), "TableBegin",
         "TableEnd", "PTable"},
        {"TUserChart", QStringLiteral("&Benutzer-Vergleich"), QStringLiteral("Benutzer-Vergleich"),
         "UserBegin", "UserEnd", "PUser"},
        {"TProviderChart", QStringLiteral("&Provider-Vergleich"),
         QStringLiteral("Provider-Vergleich"), "ProviderBegin", "ProviderEnd", "PProvider"},
        {"TDayChart", QStringLiteral("&Tages-Vergleich"), QStringLiteral("Tagesvergleich"),
         "DayBegin", "DayEnd", "PDay"},
        {"TStatisticChart", QStringLiteral("St&atistische Auswertung"),
         QStringLiteral("Statistische Auswertung"), "StatisticBegin", "StatisticEnd", "PStatistic"},
        {"TOldLog", QStringLiteral("A&lte Log-Datei"), QStringLiteral("Alte Log-Datei"), "OldBegin",
         "OldEnd", "POld"},
    }};
    return info;
}

// The day without the time of day: 45000.75 gives 45000. The floor comes before the cast because a
// cast alone rounds towards zero, which would put a negative day number one day too late.
qint64 wholeDay(const QDateTimeEdit* picker)
{
    return qint64(std::floor(dayNumberFrom(picker->dateTime())));
}

double valueOf(const QDateTimeEdit* picker)
{
    return dayNumberFrom(picker->dateTime());
}

// Sets a picker without it counting as the user's choice.
void setQuietly(QDateTimeEdit* picker, double value)
{
    // With the signals blocked, PeriodPicker::changed does not run, so no choice becomes pending
    // and `picked` is not emitted. Without this, correcting one picker from the other's handler
    // would start a second build.
    const QSignalBlocker quiet(picker);
    picker->setDateTime(dateTimeOf(value));
}

// Hands the label back so that it can be made, named and stored in one expression.
QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

MessageBox box(const QString& title, const QString& text, MessageIcon icon,
               MessageButtons buttons = MessageButtons::Ok)
{
    MessageBox b;
    b.title = title;
    b.text = text;
    b.icon = icon;
    b.buttons = buttons;
    return b;
}

const QString kWaitInit = QStringLiteral("(Log-Tabelle wird initialisiert...)");
const QString kWaitTable = QStringLiteral("(Log-Tabelle wird geladen...)");
const QString kWaitUpdate = QStringLiteral("(Log-Tabelle wird aktualisiert...)");
const QString kWaitDelete = QStringLiteral("(Einträge werden gelöscht...)");
const QString kWaitOldMade = QStringLiteral("(Alte Log-Datei wird erzeugt...)");
const QString kWaitOldRemade = QStringLiteral("(Alte Log-Datei wird erstellt...)");

const QString kInvalidPeriodTitle = QStringLiteral("Tallix - Zeitraum ungültig");
const QString kInvalidPeriod =
    QStringLiteral("Der Zeitraum, den Sie angegeben haben, ist ungültig. Bitte überprüfen Sie "
                   "nochmals ihre Angaben.");
const QString kReplaceTitle = QStringLiteral("Tallix - Datei ersetzen");
const QString kReplace =
    QStringLiteral("Die Datei ist bereits vorhanden. Soll sie ersetzt werden?");
const QString kCsvNotReplaced =
    QStringLiteral("Die alte Datei konnte nicht überschrieben werden.\nLog-Datei konnte nicht "
                   "gespeichert werden.");
const QString kFileNotReplaced = QStringLiteral(
    "Die Datei konnte nicht überschrieben werden.\nDatei konnte nicht gespeichert werden.");

} // namespace

TFShowLog::TFShowLog(Settings& settings, QString logPath, double now, QWidget* parent,
                     HelpOpener help)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_settings(settings), m_logPath(std::move(logPath)), m_now(now), m_help(std::move(help))
{
    setObjectName(QStringLiteral("TFShowLog"));
    setWindowTitle(kTitle);
    m_format.decimals = settings.Round;
    m_format.mwst = settings.MWST;
    // Must exist before the pages are built, since buildChartTab calls its fill and fillBottom.
    // The format above is set first for a similar reason: buildTableTab gives it to the model.
    m_charts = new ChartTabs(*this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PCLog"));
    m_tabs->setUsesScrollButtons(false);
    // Six captions in one row on a window of fixed width: less room beside
    // each caption than the style gives.
    auto* tabStyle = new NarrowTabs(m_tabs->tabBar()->style()->name());
    // QWidget::setStyle does not take ownership, so the tab widget becomes the parent and deletes
    // the style with itself. The style is built from the name of the current one, which gives it a
    // base of its own instead of taking over the shared style object.
    tabStyle->setParent(m_tabs);
    m_tabs->tabBar()->setStyle(tabStyle);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    // The pages must be added in the order of the Tab values: PCLogChange and BHelpClick use the
    // page index directly as a Tab.
    m_tabs->addTab(buildTableTab(), tabInfo()[TableTab].caption);
    m_tabs->addTab(buildChartTab(UserTab, QStringLiteral("Vergleich der verschiedenen Benutzer:")),
                   tabInfo()[UserTab].caption);
    m_tabs->addTab(
        buildChartTab(ProviderTab, QStringLiteral("Vergleich der verschiedenen Provider:")),
        tabInfo()[ProviderTab].caption);
    m_tabs->addTab(buildChartTab(DayTab, QStringLiteral("Online-Kosten im Tagesvergleich:")),
                   tabInfo()[DayTab].caption);
    m_tabs->addTab(buildChartTab(StatisticTab, QStringLiteral("Statistische Auswertung:")),
                   tabInfo()[StatisticTab].caption);
    m_tabs->addTab(buildOldTab(), tabInfo()[OldTab].caption);
    outer->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* ok = button("BClose", QStringLiteral("&OK"));
    QPushButton* cancel = button("BCancel", QStringLiteral("&Abbrechen"));
    QPushButton* helpButton = button("BHelp", QStringLiteral("&Hilfe"));
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFShowLog::BCloseClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &TFShowLog::BHelpClick);
    // Connected after the pages are in, because adding the first page already changes the current
    // index. PCLogChange also ignores changes until FormShow has run.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFShowLog::PCLogChange);

    // The columns at their standard widths fit the table beside the scroll
    // bar of a long log; the window is as wide as that needs.
    int columns = 0;
    for (int c = 0; c < LogColumnCount; ++c)
        columns += standardWidth(c);
    // Needs the finished table, as standardWidth measures with its fonts and header. The frame
    // counts twice, once for each side.
    m_list->setMinimumWidth(
        columns + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) +
        2 * m_list->frameWidth());
    // A minimum hint of 650 gives a width of 690, a hint of 720 gives 720. The hint already
    // includes the table's minimum width set just above, so that has to come first.
    setFixedSize(qMax(690, minimumSizeHint().width()), 502);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    fitToScreen(this, m_tabs);
}

TFShowLog::~TFShowLog() = default;

// Makes the two pickers, their labels and the gauge of a tab and stores them by tab. The pickers
// go into the caller's grid; the gauge is only created here. `begin` and `end` are day numbers,
// and `beginMax` limits the begin picker alone.
void TFShowLog::addPickers(QWidget* page, QGridLayout* grid, Tab tab, double begin, double end,
                           double beginMax)
{
    const TabInfo& info = tabInfo()[size_t(tab)];
    const auto picker = [&](const char* name, double value, double max) {
        auto* p = new PeriodPicker(page);
        p->setObjectName(QLatin1String(name));
        p->setDisplayFormat(shortDateFormat());
        p->setCalendarPopup(true);
        // The limit is set before the value, so a stored start after the limit comes down to it.
        // In the other order, the value would first be shown as it is and then corrected.
        p->setLatestDate(dateOf(max));
        p->setDateTime(dateTimeOf(value));
        p->setMinimumWidth(110);
        return p;
    };
    m_begin[size_t(tab)] = picker(info.begin, begin, beginMax);
    // The end's start value is also its latest date, so the user can move the end back from there
    // but not beyond it.
    m_end[size_t(tab)] = picker(info.end, end, end);
    m_begin[size_t(tab)]->setAccessibleName(QStringLiteral("Beginn des Zeitraums"));
    m_end[size_t(tab)]->setAccessibleName(QStringLiteral("Ende des Zeitraums"));
    auto* beginLabel = new QLabel(QStringLiteral("Be&ginn:"), page);
    beginLabel->setBuddy(m_begin[size_t(tab)]);
    auto* endLabel = new QLabel(QStringLiteral("&Ende:"), page);
    endLabel->setBuddy(m_end[size_t(tab)]);
    grid->addWidget(beginLabel, 0, 0);
    grid->addWidget(m_begin[size_t(tab)], 0, 1);
    grid->addWidget(endLabel, 0, 2);
    grid->addWidget(m_end[size_t(tab)], 0, 3);

    // Gets no place in a layout here: each page builder puts it into its bottom row, and has to
    // call addPickers before it does so.
    auto* gauge = new QProgressBar(page);
    gauge->setObjectName(QLatin1String(info.gauge));
    gauge->setTextVisible(false);
    gauge->setAccessibleName(QStringLiteral("Fortschritt"));
    // A range of 0 to 0 would make the progress bar show its endless busy animation; 0 to 1 with
    // value 0 shows an empty bar.
    gauge->setRange(0, 1);
    gauge->setValue(0);
    gauge->setFixedSize(150, 14);
    gauge->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid gray; background: "
                                        "white; } QProgressBar::chunk { background: navy; }"));
    m_gauges[size_t(tab)] = gauge;
}

QWidget* TFShowLog::buildTableTab()
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(tabInfo()[TableTab].page));
    m_pages[TableTab] = page;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    const double today = std::floor(m_now);
    // Only whole days count for the table, so today's time of day is cut off: with now at 45000.6,
    // both the end and the latest date are 45000.
    addPickers(page, top, TableTab, m_settings.StartTable, today, today);
    m_tableAll =
        new QCheckBox(QStringLiteral("Alle in der Log-Datei gefundenen Einträge anzeigen."), page);
    m_tableAll->setObjectName(QStringLiteral("CTableAll"));
    // Only its box and text take a click, not the empty row beside them.
    top->addWidget(m_tableAll, 1, 0, 1, 5, Qt::AlignLeft);
    top->setColumnStretch(4, 1);
    layout->addLayout(top);

    m_model = new LogTableModel(m_format, this);
    m_list = new QTableView(page);
    m_list->setObjectName(QStringLiteral("LogList"));
    m_list->setAccessibleName(QStringLiteral("Log-Einträge"));
    m_header = new LogTableHeader(m_list);
    m_list->setHorizontalHeader(m_header);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A range of rows, as a grid selects them.
    m_list->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(qMax(15, fontMetrics().height() + 2));
    m_list->setWordWrap(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(false);
    QPalette white = m_list->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black); // whatever the desktop's colours
    m_list->setPalette(white);
    // Lets eventFilter see the Delete key while the table has the focus.
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);

    m_logMenu = new QMenu(m_list);
    m_logMenu->setObjectName(QStringLiteral("LogMenu"));
    QAction* deleteEntry = m_logMenu->addAction(QStringLiteral("&Einträge löschen"));
    deleteEntry->setObjectName(QStringLiteral("DeleteEntry"));
    connect(deleteEntry, &QAction::triggered, this, &TFShowLog::DeleteEntryClick);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TFShowLog::LogListContextMenu);
    // Only the date column, which carries the triangle, changes the order; clicks on the other
    // headers do nothing.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == ColDate)
            toggleOrder();
    });

    auto* totals = new QHBoxLayout;
    // Texts for a table not loaded yet; writeTotals replaces them after the first load.
    const LogTotals empty = emptyLogTotals();
    m_allDays = named(new QLabel(empty.days, page), "LAllDays");
    m_entries = named(new QLabel(empty.entries, page), "LReceivedEntries");
    m_allDuration = named(new QLabel(empty.duration, page), "LAllDuration");
    m_allCost = named(new QLabel(empty.cost, page), "LAllCost");
    for (QLabel* label : {m_allDays, m_entries, m_allDuration, m_allCost})
        totals->addWidget(label, 1);
    layout->addLayout(totals);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_gauges[TableTab], 0, Qt::AlignBottom);
    bottom->addStretch();
    auto* standard = new QPushButton(QStringLiteral("&Standardbreite"), page);
    standard->setObjectName(QStringLiteral("BSetStandard"));
    auto* save = new QPushButton(QStringLiteral("&Einträge exportieren..."), page);
    save->setObjectName(QStringLiteral("BSave"));
    for (QPushButton* b : {standard, save}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);

    // Connected after addPickers has set the dates. A date set by the program counts as complete
    // at once, so an earlier connection would start a load while the page is still being built.
    connect(m_begin[TableTab], &PeriodPicker::picked, this, &TFShowLog::tableBeginChanged);
    connect(m_end[TableTab], &PeriodPicker::picked, this, &TFShowLog::tableEndChanged);
    connect(m_tableAll, &QCheckBox::clicked, this, &TFShowLog::CTableAllClick);
    connect(standard, &QPushButton::clicked, this, &TFShowLog::BSetStandardClick);
    connect(save, &QPushButton::clicked, this, &TFShowLog::BSaveClick);
    return page;
}

// Builds the frame that the four chart pages share: heading, pickers, the content from ChartTabs,
// and a bottom row with the gauge. The calls depend on each other: addPickers creates the gauge
// that the bottom row takes, and ChartTabs fills the page below the pickers.
QWidget* TFShowLog::buildChartTab(Tab tab, const QString& heading)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(tabInfo()[size_t(tab)].page));
    m_pages[size_t(tab)] = page;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(heading, page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* top = new QGridLayout;
    const double today = std::floor(m_now);
    switch (tab) {
    case UserTab:
        addPickers(page, top, tab, m_settings.StartUser, today, today);
        break;
    case ProviderTab:
        addPickers(page, top, tab, m_settings.StartProvider, today, today);
        break;
    case DayTab:
        // Starts 28 days back on each opening, as this tab's begin is not kept in the settings.
        // With now at 45000.6 the begin is 44972 and the end 45000.6, so the end keeps its time of
        // day.
        addPickers(page, top, tab, today - 28, m_now, m_now);
        break;
    default:
        // Reached by the statistics tab, the one remaining caller of this function.
        addPickers(page, top, tab, m_settings.StartStatistic, m_now, m_now);
        break;
    }
    top->setColumnStretch(4, 1);
    layout->addLayout(top);
    m_charts->fill(tab, page, layout);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_gauges[size_t(tab)], 0, Qt::AlignBottom);
    bottom->addStretch();
    m_charts->fillBottom(tab, page, bottom);
    layout->addLayout(bottom);
    return page;
}

QWidget* TFShowLog::buildOldTab()
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(tabInfo()[OldTab].page));
    m_pages[OldTab] = page;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Früheres Log-Dateiformat:"), page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* top = new QGridLayout;
    const double today = std::floor(m_now);
    addPickers(page, top, OldTab, m_settings.StartOld, today, today);
    top->setColumnStretch(4, 1);
    layout->addLayout(top);
    m_old = new QPlainTextEdit(page);
    m_old->setObjectName(QStringLiteral("ROld"));
    m_old->setReadOnly(true);
    m_old->setAccessibleName(QStringLiteral("Einträge im früheren Log-Dateiformat"));
    m_old->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_old->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_old->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = m_old->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    m_old->setPalette(white);
    // Filled in pieces: no undo steps to keep.
    m_old->document()->setUndoRedoEnabled(false);
    layout->addWidget(m_old, 1);
    m_oldTimer = new QTimer(this);
    // An interval of 0 fires on each pass of the event loop, so pieces of text alternate with
    // painting and input and the window stays usable during a long fill. fillOldLog starts the
    // timer and stopOldLog ends it.
    m_oldTimer->setInterval(0);
    connect(m_oldTimer, &QTimer::timeout, this, &TFShowLog::fillOldLog);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_gauges[OldTab], 0, Qt::AlignBottom);
    m_oldPeriod = named(new QLabel(QStringLiteral("(Zeitraum: 0 Tage)"), page), "LOldPeriod");
    bottom->addWidget(m_oldPeriod);
    bottom->addStretch();
    auto* save = new QPushButton(QStringLiteral("&Einträge speichern..."), page);
    save->setObjectName(QStringLiteral("BSaveOld"));
    save->setAutoDefault(false);
    bottom->addWidget(save);
    layout->addLayout(bottom);
    connect(m_begin[OldTab], &PeriodPicker::picked, this, &TFShowLog::oldBeginChanged);
    connect(m_end[OldTab], &PeriodPicker::picked, this, &TFShowLog::oldEndChanged);
    connect(save, &QPushButton::clicked, this, &TFShowLog::BSaveOldClick);
    return page;
}

// The first load is put off to the event loop, so the window is already showing when it begins.
// Two show events before the timer fires do no harm, because FormShow runs its body once.
void TFShowLog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        QTimer::singleShot(0, this, &TFShowLog::FormShow);
}

// Escape, the window's close button and "Abbrechen" all end here, so this one check covers them.
void TFShowLog::reject()
{
    // Not while work runs aside: it reports back to this window.
    if (m_busy == 0)
        QDialog::reject();
}

void TFShowLog::FormShow()
{
    if (m_shown)
        return;
    // Set before the work starts: the load runs an event loop in which another FormShow call could
    // arrive, and it must find the flag set.
    m_shown = true;
    SetBusy(true);
    m_loadAll = false;
    m_reversed = false;
    m_header->setReversed(false);
    openWait(kWaitInit);
    // The standard width was measured for a narrower font than ours: a column
    // left at it still shows its whole header.
    for (int c = 0; c < LogColumnCount; ++c) {
        // A stored 81 becomes the standard width measured with today's font; another number is
        // taken as the user's own width in pixels. BCloseClick makes the opposite change when it
        // stores the widths.
        const int width = m_settings.Width[size_t(c)];
        m_list->setColumnWidth(c, width == kStandardWidth ? standardWidth(c) : width);
    }
    setWaitStep(kWaitTable);
    LoadLogTable();
    closeWait();
    SetBusy(false);
    // Comes last, when the table is filled and the window enabled again, so the warning does not
    // stand in the way of the load.
    reportDamage();
}

// Only the outermost pair changes the window. A picked begin date takes the count to 1 and
// runAside takes it to 2 and back to 1, which changes nothing; the handler's last call brings it
// to 0 and frees the window. A return that skips its SetBusy(false) would leave the window
// disabled for good.
void TFShowLog::SetBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    if (busy && m_busy > 1)
        return;
    if (!busy && m_busy > 0)
        return;
    // A release without a matching start would leave -1, and the next SetBusy(true) would then
    // reach only 0 and disable nothing.
    m_busy = qMax(m_busy, 0);
    const bool on = m_busy > 0;
    if (on) {
        // Disabled from the window down, beside the path to the picker in
        // use, which keeps the keyboard: its keys are not lost to a
        // rebuild and what they make waits for it.
        QWidget* kept = pickerInUse();
        std::vector<QWidget*> path;
        // Collects the picker and its parents up to, but not including, this window. These must
        // stay enabled, because a disabled parent disables its children as well.
        for (QWidget* w = kept; w && w != this; w = w->parentWidget())
            path.push_back(w);
        const auto onPath = [&](QWidget* w) {
            return std::find(path.begin(), path.end(), w) != path.end();
        };
        // The window and each container above the picker, from the outside in. The picker itself
        // is left out, so that its own inner widgets stay enabled.
        std::vector<QWidget*> levels{this};
        for (auto it = path.rbegin(); it != path.rend() && *it != kept; ++it)
            levels.push_back(*it);
        for (QWidget* level : levels) {
            // Goes down level by level and disables what lies beside the path. Widgets that were
            // disabled already are passed over and not recorded, so the release does not enable
            // something it had not disabled. With no picker in use, the window's direct children
            // are enough.
            for (QWidget* w : level->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // The wait window keeps its look.
                if (w->isWindow() || onPath(w) || w->testAttribute(Qt::WA_Disabled))
                    continue;
                w->setEnabled(false);
                m_disabled.emplace_back(w);
            }
        }
    } else {
        // The list holds QPointers, which turn null when a widget is deleted during the work.
        for (const QPointer<QWidget>& w : m_disabled) {
            if (w)
                w->setEnabled(true);
        }
        m_disabled.clear();
    }
    // A choice completed during the work stays pending in its picker. Releasing the picker reports
    // it through the event loop, so the new build starts after this function has returned and not
    // from inside it.
    for (size_t tab = 0; tab < TabCount; ++tab) {
        m_begin[tab]->setHeld(on);
        m_end[tab]->setHeld(on);
    }
    // The table and the text box look like menus while the window works.
    for (QWidget* w : std::initializer_list<QWidget*>{m_list, m_old}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, on ? palette().color(QPalette::Button) : QColor(Qt::white));
        p.setColor(QPalette::Text, on ? palette().color(QPalette::ButtonText) : QColor(Qt::black));
        w->setPalette(p);
    }
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// The focus usually sits in a picker's inner line edit rather than on the picker, so parents are
// checked too. Null means that no date is being typed: SetBusy then spares nothing and openWait
// may show its window.
PeriodPicker* TFShowLog::pickerInUse() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (size_t tab = 0; tab < TabCount; ++tab) {
        for (PeriodPicker* picker : {m_begin[tab], m_end[tab]}) {
            if (focus && (focus == picker || picker->isAncestorOf(focus)))
                return picker;
        }
    }
    return nullptr;
}

// The findings come from the check that LoadLogTable makes during the first readable load.
void TFShowLog::reportDamage()
{
    if (!m_damage.any())
        return;
    tell(box(kLogDamageTitle, logDamageMessage(m_damage), MessageIcon::Warning));
}

MessageAnswer TFShowLog::tell(const MessageBox& message)
{
    // The wait window stays on top: it would lie over the box. The work it
    // stood for ends with what the box says.
    closeWait();
    return MessageBoxes::show(this, message);
}

void TFShowLog::openWait(const QString& step)
{
    // Not while a date is typed: no window comes up over the picker, nor
    // takes its keys where the window system gives a new window the focus.
    if (!m_wait && !pickerInUse()) {
        m_wait = std::make_unique<TFWait>(this);
        // The keyboard stays with this window.
        m_wait->setAttribute(Qt::WA_ShowWithoutActivating);
        m_wait->centerOn(*this);
        m_wait->show();
    }
    setWaitStep(step);
}

// Each step is recorded, even when openWait showed no window because a picker was in use.
void TFShowLog::setWaitStep(const QString& step)
{
    m_waitSteps << step;
    if (m_wait)
        m_wait->setStep(step);
}

void TFShowLog::closeWait()
{
    // May be called when the wait window is gone already: after an error, tell has closed it, and
    // the handler that opened it closes it again at its end. This window is then not activated a
    // second time.
    if (!m_wait)
        return;
    m_wait.reset();
    // Back to this window, which the wait window's going may leave inactive.
    if (isVisible())
        activateWindow();
}

// Runs `work` on a thread of its own and returns when it is finished, while a local event loop
// keeps the window painted and the gauge moving. Since the caller waits here, `work` may use the
// caller's local variables by reference, but it must not touch widgets. `gauge` and `progress`
// must not be null.
void TFShowLog::runAside(const std::function<void()>& work, QProgressBar* gauge,
                         LogProgress* progress)
{
    SetBusy(true);
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued: a thread done before the loop runs still ends it.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer gaugeTimer;
    gaugeTimer.setInterval(40);
    const auto follow = [gauge, progress] {
        // The maximum goes first, because setValue ignores a value outside the range. At least 1
        // keeps the bar out of its busy animation, and the upper limit turns a position of 120 out
        // of 100 into 100.
        gauge->setMaximum(qMax(1, progress->maximum.load()));
        gauge->setValue(qMin(progress->position.load(), gauge->maximum()));
    };
    connect(&gaugeTimer, &QTimer::timeout, this, follow);
    thread->start();
    gaugeTimer.start();
    loop.exec();
    // The `finished` signal is sent while the thread is still winding down, and a QThread must not
    // be destroyed while it runs. After this line the results that `work` wrote can be read
    // without a lock.
    thread->wait();
    gaugeTimer.stop();
    follow();
    gauge->setValue(0);
    SetBusy(false);
}

// Reads the period from the pickers, builds the table on the worker thread and moves it into the
// model afterwards. The worker writes to local variables only, so neither the model nor a widget
// changes before the thread has ended.
void TFShowLog::LoadLogTable()
{
    LogTableRequest request;
    request.beginDay = wholeDay(m_begin[TableTab]);
    request.endDay = wholeDay(m_end[TableTab]);
    request.loadAll = m_loadAll;
    LogProgress progress;
    LogReader::Status status = LogReader::Status::Missing;
    LogTable table;
    // Path and decimal point are copied, so the worker reads no members of the window.
    const QString path = m_logPath;
    const QString point = m_format.point;
    // The first load looks at the whole file once.
    const bool checkDamage = !m_damageChecked;
    LogDamage damage;
    runAside(
        [&] {
            LogReader reader(point);
            {
                // Appends run on another thread: none is half done meanwhile.
                const std::lock_guard lock(logFileMutex());
                status = reader.load(path);
                if (checkDamage && status == LogReader::Status::Loaded)
                    damage = findLogDamageInFile(reader, path);
            }
            if (status != LogReader::Status::Unreadable)
                table = buildLogTable(reader, request, &progress);
        },
        m_gauges[TableTab], &progress);
    // The check counts as done unless the file was unreadable; in that case the next load tries it
    // again.
    if (checkDamage && status != LogReader::Status::Unreadable) {
        m_damageChecked = true;
        m_damage = damage;
    }
    if (status == LogReader::Status::Unreadable) {
        tell(box(messages::codeTitle(1278), messages::kLogNotOpened, MessageIcon::Error));
        return;
    }
    // When all entries are loaded, the table brings the period it covers, and the pickers are
    // moved to it quietly. A choice reported here would start another load, for that period alone.
    if (m_loadAll && (table.beginDay != request.beginDay || table.endDay != request.endDay)) {
        setQuietly(m_begin[TableTab], double(table.beginDay));
        setQuietly(m_end[TableTab], double(table.endDay));
    }
    // The box says that all entries are shown, so a table not marked as complete takes its tick
    // away. Nothing here sets the tick.
    if (!table.complete) {
        const QSignalBlocker quiet(m_tableAll);
        m_tableAll->setChecked(false);
    }
    // Must come before writeTotals, which reads its sums back from the model.
    m_model->setTable(std::move(table));
    writeTotals();
}

// Takes the days from the pickers and the sums from the model, so it has to run after either
// changes: after a load and after a deletion.
void TFShowLog::writeTotals()
{
    const LogTable& t = m_model->table();
    const LogTotals totals = logTotals(valueOf(m_begin[TableTab]), valueOf(m_end[TableTab]),
                                       t.entryCount, t.totalDuration, t.totalCost, m_format);
    m_allDays->setText(totals.days);
    m_entries->setText(totals.entries);
    m_allDuration->setText(totals.duration);
    m_allCost->setText(totals.cost);
}

void TFShowLog::loadAndOrder()
{
    LoadLogTable();
    if (m_reversed)
        m_model->reverse();
}

// Turns round the rows in memory without reading the file again. Model, header and m_reversed
// change together, so that the triangle agrees with the rows.
void TFShowLog::toggleOrder()
{
    m_reversed = !m_reversed;
    m_model->reverse();
    m_header->setReversed(m_reversed);
}

void TFShowLog::tableBeginChanged()
{
    // Taken before the dates are compared, so the pickers are held from the correction to the end
    // of the load and not only while the thread runs.
    SetBusy(true);
    // With today at 45020, a begin of 45010 and an end of 45005, the end moves to 45011. With
    // today at 45010 it stops at 45010.
    if (wholeDay(m_end[TableTab]) < wholeDay(m_begin[TableTab])) {
        // The end picker refuses days after today: begin + 1 day comes down
        // to its latest date.
        setQuietly(m_end[TableTab], valueOf(m_begin[TableTab]) + 1);
    }
    loadAndOrder();
    SetBusy(false);
}

void TFShowLog::tableEndChanged()
{
    SetBusy(true);
    // The picker just used wins and the other one gives way: an end of 45000 with a begin of 45005
    // moves the begin to 44999.
    if (valueOf(m_begin[TableTab]) > valueOf(m_end[TableTab]))
        setQuietly(m_begin[TableTab], valueOf(m_end[TableTab]) - 1);
    loadAndOrder();
    SetBusy(false);
}

// m_loadAll is true for this one load only, so a date picked later loads its own period again.
// Taking the tick away loads nothing, and the rows stay as they are until the next load.
void TFShowLog::CTableAllClick(bool checked)
{
    m_loadAll = true;
    if (checked) {
        SetBusy(true);
        loadAndOrder();
        SetBusy(false);
    }
    m_loadAll = false;
}

// Each visit to a tab builds it anew from the log file, so it also shows what was logged since the
// last visit. Before FormShow has run, nothing is built.
void TFShowLog::PCLogChange(int index)
{
    if (!m_shown)
        return;
    if (index == TableTab) {
        openWait(kWaitTable);
        loadAndOrder();
        closeWait();
    } else if (ChartTabs::builds(index)) {
        m_charts->tabSelected(index);
    } else if (index == OldTab) {
        openWait(kWaitOldMade);
        BuildOldLog();
        closeWait();
    }
}

// Follows the rule of tableBeginChanged: an end before the begin becomes begin + 1, limited by the
// end picker's latest date. The wait window opens only if the picker has lost the focus by now.
void TFShowLog::oldBeginChanged()
{
    SetBusy(true);
    openWait(kWaitOldRemade);
    if (wholeDay(m_begin[OldTab]) > wholeDay(m_end[OldTab]))
        setQuietly(m_end[OldTab], valueOf(m_begin[OldTab]) + 1);
    BuildOldLog();
    closeWait();
    SetBusy(false);
}

void TFShowLog::oldEndChanged()
{
    SetBusy(true);
    openWait(kWaitOldRemade);
    if (valueOf(m_end[OldTab]) < valueOf(m_begin[OldTab]))
        setQuietly(m_begin[OldTab], valueOf(m_end[OldTab]) - 1);
    BuildOldLog();
    closeWait();
    SetBusy(false);
}

// Brings the window to the front first, so that the message does not appear behind other windows.
void TFShowLog::reportInvalidPeriod()
{
    raise();
    activateWindow();
    tell(box(kInvalidPeriodTitle, kInvalidPeriod, MessageIcon::Information));
}

// Works in two stages: the worker thread reads the file, then fillOldLog adds the text in pieces
// on the GUI thread. This function returns after the first piece; the rest follows by timer.
void TFShowLog::BuildOldLog()
{
    const qint64 begin = wholeDay(m_begin[OldTab]);
    const qint64 end = wholeDay(m_end[OldTab]);
    if (end < begin) {
        reportInvalidPeriod();
        return;
    }
    // Ends a fill still under way before runAside starts its event loop. Otherwise the timer would
    // go on adding lines of the former period during the read.
    stopOldLog();
    LogProgress progress;
    LogReader::Status status = LogReader::Status::Missing;
    // On the heap because it must outlive this call: it moves into m_oldLog and stays there while
    // the builder made from it works through the later passes.
    auto reader = std::make_unique<LogReader>(m_format.point);
    const QString path = m_logPath;
    m_oldPeriod->setText(oldLogPeriod(begin, end));
    runAside(
        [&] {
            const std::lock_guard lock(logFileMutex());
            status = reader->load(path);
        },
        m_gauges[OldTab], &progress);
    if (status == LogReader::Status::Unreadable) {
        raise();
        activateWindow();
        tell(box(messages::codeTitle(1059), messages::kLogNotOpened, MessageIcon::Error));
        return;
    }
    // The text box holds the text once; it grows by pieces from here, the
    // first one at once.
    m_old->clear();
    m_oldLog = std::move(reader);
    m_oldBuilder = std::make_unique<OldLogBuilder>(*m_oldLog, begin, end, m_format);
    // Here the gauge counts days of the period, not records. At least 1 keeps the bar out of its
    // busy animation when there are none.
    m_gauges[OldTab]->setMaximum(qMax(1, m_oldBuilder->days()));
    fillOldLog();
}

// One pass of the fill. BuildOldLog calls it for the first piece, the timer for the following
// ones, and BSaveOldClick in a loop to finish at once. Without a builder there is nothing left to
// do.
void TFShowLog::fillOldLog()
{
    if (!m_oldBuilder)
        return;
    // A piece ends after some 10 ms of work, or after 200 records at most:
    // with the text box taking it in, a pass stays well below 50 ms.
    constexpr int kRecordsAtATime = 100;
    constexpr int kMostRecords = 200;
    QElapsedTimer clock;
    clock.start();
    QStringList lines;
    // The clock is looked at between batches of 100 records: if the first batch takes 12 ms, the
    // pass ends there, and if it takes 3 ms, a second batch follows and the record limit ends the
    // pass.
    for (int records = 0; records < kMostRecords && !clock.hasExpired(10);
         records += kRecordsAtATime) {
        if (!m_oldBuilder->next(kRecordsAtATime, lines))
            break;
    }
    if (!lines.isEmpty()) {
        // A cursor of its own adds the text at the end, so a selection the user has made in the
        // text box is not replaced.
        QTextCursor cursor(m_old->document());
        cursor.movePosition(QTextCursor::End);
        QString piece = lines.join(QLatin1Char('\n'));
        lines.clear();
        // The line break goes before a later piece and not after each one, so the text does not
        // end in an empty line: "a\nb" followed by "c" becomes "a\nb\nc".
        if (!m_old->document()->isEmpty())
            piece.prepend(QLatin1Char('\n'));
        cursor.insertText(piece);
    }
    m_gauges[OldTab]->setValue(qMin(m_oldBuilder->daysDone(), m_gauges[OldTab]->maximum()));
    // The last pass lets go of builder and reader, which is also how BSaveOldClick sees that the
    // text is whole. A running timer is left alone.
    if (m_oldBuilder->done())
        stopOldLog();
    else if (!m_oldTimer->isActive())
        m_oldTimer->start();
}

// The builder goes before the reader it was made from. The text already in the box stays; only the
// work on it ends.
void TFShowLog::stopOldLog()
{
    m_oldTimer->stop();
    m_oldBuilder.reset();
    m_oldLog.reset();
    m_gauges[OldTab]->setValue(0);
}

void TFShowLog::LogListContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return;
    // A right click inside the selection keeps it, so that the menu applies to the whole range; a
    // click on another row selects that row alone. A click below the rows has returned above and
    // opens no menu.
    if (!m_list->selectionModel()->isRowSelected(index.row(), {})) {
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    m_logMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

// Handles the release of the Delete key in the table and keeps it from going further. The focus is
// set back because the table is disabled and a question is shown in between.
bool TFShowLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteEntryClick();
        m_list->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFShowLog::DeleteEntryClick()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // selectedRows promises no order, so the smallest and the largest row are looked for. The
    // table allows one connected range only, so first to last is exactly the selection: rows 7, 5
    // and 6 give 5 to 7.
    int first = selected.constFirst().row();
    int last = first;
    for (const QModelIndex& index : selected) {
        first = qMin(first, index.row());
        last = qMax(last, index.row());
    }
    SetBusy(true);
    if (tell(box(QStringLiteral("Tallix - Einträge löschen..."),
                 QStringLiteral("Sind Sie sicher, dass Sie die gewählten Einträge aus der "
                                "Log-Datei löschen wollen?"),
                 MessageIcon::Question, MessageButtons::YesNo)) != MessageAnswer::Yes) {
        SetBusy(false);
        return;
    }
    openWait(kWaitDelete);
    // The entries to delete are described by their texts as shown in the table. They are copied
    // here, on the GUI thread, so the worker does not read the model.
    std::vector<LogTableCells> rows;
    for (int row = first; row <= last; ++row)
        rows.push_back(m_model->cells(row));
    LogProgress progress;
    // Known before the thread starts, so the gauge has its scale from the first tick; the worker
    // then only moves the position.
    progress.maximum = int(rows.size());
    LogDeletion deletion;
    const QString path = m_logPath;
    const EvaluationFormat format = m_format;
    runAside(
        [&] {
            deletion =
                deleteLogEntries(path, rows, format, [&](int done) { progress.position = done; });
        },
        m_gauges[TableTab], &progress);
    setWaitStep(kWaitUpdate);
    if (deletion.status == LogDeletion::Status::NotOpened) {
        tell(box(messages::codeTitle(1298), messages::kLogNotOpened, MessageIcon::Error));
    } else if (deletion.status == LogDeletion::Status::NotSaved) {
        // The file is as it was: so is the table.
        tell(box(messages::kFailureTitle,
                 QStringLiteral("Die Log-Datei konnte nicht geschrieben werden. Es wurden "
                                "keine Einträge gelöscht."),
                 MessageIcon::Error));
        // This way out needs the same closing steps as the normal end, or the window would stay
        // busy.
        closeWait();
        SetBusy(false);
        return;
    }
    int entries = 0;
    double duration = 0, cost = 0;
    // Sums up only the entries marked as deleted: with three results of which one is not marked,
    // the totals go down by two entries and by the duration and cost of those two.
    for (const DeletedLogEntry& entry : deletion.entries) {
        if (!entry.deleted)
            continue;
        ++entries;
        duration += entry.duration;
        cost += entry.cost;
    }
    m_model->subtract(entries, duration, cost);
    m_model->removeEntries(first, last);
    m_list->clearSelection();
    writeTotals();
    closeWait();
    SetBusy(false);
}

// True means that no file stands at the path: there was none, or the user agreed to replace it and
// it has been removed. A "no" ends without a message, a failed removal with the text in
// `notReplaced`.
bool TFShowLog::mayWrite(const QString& path, const QString& notReplaced)
{
    if (!QFile::exists(path))
        return true;
    if (tell(box(kReplaceTitle, kReplace, MessageIcon::Question, MessageButtons::YesNo)) !=
        MessageAnswer::Yes)
        return false;
    if (!QFile::remove(path)) {
        tell(box(messages::kFailureTitle, notReplaced, MessageIcon::Error));
        return false;
    }
    return true;
}

void TFShowLog::writeExport(const QString& path, const QByteArray& bytes)
{
    writeExport(path, [&bytes](AtomicFileWriter& out) { out.write(bytes); });
}

// The caller's function puts the content into the writer, in one block or line by line. commit
// then finishes the file, and the user is told with the path if that fails.
void TFShowLog::writeExport(const QString& path,
                            const std::function<void(AtomicFileWriter&)>& write)
{
    AtomicFileWriter out(path);
    write(out);
    if (!out.commit()) {
        tell(box(messages::kFailureTitle,
                 QStringLiteral("Die Datei \"") + path +
                     QStringLiteral("\" konnte nicht angelegt werden.\nDatei konnte nicht "
                                    "gespeichert werden."),
                 MessageIcon::Error));
    }
}

namespace {
// Compares the last four characters, so it suits extensions of a dot and three letters. With
// ".xls", "Liste" becomes "Liste.xls", "Liste.XLS" stays, and "Liste.csv" becomes "Liste.csv.xls".
QString withExtension(const QString& path, const QString& ext)
{
    return path.right(4).compare(ext, Qt::CaseInsensitive) == 0 ? path : path + ext;
}

// The CSV file in place of an Excel file the table does not fit: "a.xls"
// becomes "a.csv", a name without ".xls" gets ".csv".
QString csvNameFor(const QString& chosen)
{
    if (chosen.right(4).compare(QStringLiteral(".xls"), Qt::CaseInsensitive) == 0)
        return chosen.chopped(4) + QStringLiteral(".csv");
    return withExtension(chosen, QStringLiteral(".csv"));
}

const QString kWorksheetTooSmallTitle = QStringLiteral("Tallix - Excel-Datei zu klein");
const QString kOfferCsv =
    QStringLiteral("Soll die Tabelle stattdessen als CSV-Datei gespeichert werden?");
} // namespace

void TFShowLog::BSaveClick()
{
    SetBusy(true);
    SaveFileRequest request;
    request.title = QStringLiteral("Log-Datei exportieren...");
    request.filters = {{QStringLiteral("Microsoft Excel (*.xls)"), QStringLiteral("*.xls")},
                       {QStringLiteral("CSV (Trennzeichen (*.csv))"), QStringLiteral("*.csv")}};
    const SaveFileAnswer answer = FileDialogs::save(this, request);
    if (!answer.path.isEmpty()) {
        // The filter counts from 0 in the order of the list above, so 1 is CSV. Changing the order
        // of the filters means changing this number.
        bool csv = answer.filter == 1;
        QString path =
            withExtension(answer.path, csv ? QStringLiteral(".csv") : QStringLiteral(".xls"));
        // The records only, without the empty last row that the model's rowCount adds.
        const qsizetype entries = qsizetype(m_model->table().rows.size());
        if (!csv && !worksheetHolds(entries)) {
            // Rows past the format's last would be lost or overwrite the
            // header: the whole table goes into a CSV file, or nothing is
            // written.
            if (tell(box(kWorksheetTooSmallTitle,
                         worksheetTooSmallText(entries) + QStringLiteral("\n\n") + kOfferCsv,
                         MessageIcon::Question, MessageButtons::YesNo)) != MessageAnswer::Yes) {
                SetBusy(false);
                return;
            }
            csv = true;
            path = csvNameFor(answer.path);
        }
        // Asks about the final name, which can differ from the chosen one by an added extension or
        // by the change to CSV.
        if (mayWrite(path, csv ? kCsvNotReplaced : kFileNotReplaced)) {
            // The texts as the labels show them go below no CSV table; only the worksheet takes
            // them.
            const QStringList totals{m_allDays->text(), m_entries->text(), m_allDuration->text(),
                                     m_allCost->text()};
            if (csv) {
                // Line by line into the file: the table is not held twice.
                writeExport(path, [this](AtomicFileWriter& out) {
                    writeLogTableCsv(m_model->table(), m_format,
                                     [&out](QByteArrayView line) { out.write(line); });
                });
            } else {
                writeExport(path, logTableWorksheet(m_model->table(), totals, m_format));
            }
        }
    }
    SetBusy(false);
}

void TFShowLog::BSaveOldClick()
{
    SetBusy(true);
    SaveFileRequest request;
    request.title = QStringLiteral("Altes Log-Format speichern...");
    request.filters = {{QStringLiteral("Text-Datei (*.txt)"), QStringLiteral("*.txt")}};
    request.defaultSuffix = QStringLiteral("txt");
    const SaveFileAnswer answer = FileDialogs::save(this, request);
    if (!answer.path.isEmpty()) {
        const QString path = withExtension(answer.path, QStringLiteral(".txt"));
        // What the text box will show once it is filled.
        while (m_oldBuilder)
            fillOldLog();
        if (mayWrite(path, kFileNotReplaced)) {
            // The text box's lines one by one into the file.
            writeExport(path, [this](AtomicFileWriter& out) {
                QByteArray line;
                // Each text block is one line of the box. The same byte array is emptied and used
                // again for each line, so the text is not built a second time in memory.
                for (QTextBlock block = m_old->document()->begin(); block.isValid();
                     block = block.next()) {
                    line.clear();
                    appendTextFileLine(line, block.text());
                    out.write(line);
                }
            });
        }
    }
    SetBusy(false);
}

void TFShowLog::BSetStandardClick()
{
    SetBusy(true);
    for (int c = 0; c < LogColumnCount; ++c)
        m_list->setColumnWidth(c, standardWidth(c));
    SetBusy(false);
}

// Gives the larger of what the header and a typical cell need: a header of 95 pixels over a text
// of 70 gives 95. Needs the table and its header, so it can be called only after buildTableTab.
int TFShowLog::standardWidth(int column) const
{
    // As wide as the header and what the column shows as a rule: a date, a
    // time of day, a duration, an amount with its unit, a data volume. The
    // names keep the width the table always gave them.
    const QHeaderView* header = m_list->horizontalHeader();
    const QStyle* style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int air = 4;
    // Room for the order triangle beside "Datum".
    const int triangle = column == ColDate ? header->fontMetrics().height() : 0;
    const int forHeader =
        header->fontMetrics().horizontalAdvance(logTableHeaders()[size_t(column)]) + 2 * margin +
        air + triangle;
    const QString amount = QStringLiteral("000,00 ") + m_settings.Einheit;
    // One sample for each column, in column order. An empty one marks a name column, which has no
    // typical text and takes kStandardWidth.
    const std::array<QString, LogColumnCount> samples{QStringLiteral("00.00.00"),
                                                      QStringLiteral("00:00:00"),
                                                      QStringLiteral("00:00:00"),
                                                      QStringLiteral("000:00:00"),
                                                      amount,
                                                      amount,
                                                      QString(),
                                                      QString(),
                                                      QStringLiteral("000,0 MB")};
    const QString& sample = samples[size_t(column)];
    const int cellMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
    const int forText =
        sample.isEmpty() ? kStandardWidth
                         : m_list->fontMetrics().horizontalAdvance(sample) + 2 * cellMargin + air;
    return std::max(forHeader, forText);
}

// The only place where the window writes to the settings, so "Abbrechen" leaves the stored dates
// and widths as they were. The daily chart's begin is left out, since that tab starts 28 days back
// each time.
void TFShowLog::BCloseClick()
{
    SetBusy(true);
    m_settings.StartTable = valueOf(m_begin[TableTab]);
    m_settings.StartUser = valueOf(m_begin[UserTab]);
    m_settings.StartProvider = valueOf(m_begin[ProviderTab]);
    m_settings.StartStatistic = valueOf(m_begin[StatisticTab]);
    m_settings.StartOld = valueOf(m_begin[OldTab]);
    // A column at its standard width is stored as the standard width, which
    // follows the font wherever the file is opened.
    for (int c = 0; c < LogColumnCount; ++c) {
        // If the standard width comes out at 96 here, a column 96 wide is stored as 81 and one of
        // 120 as 120. FormShow turns the 81 back into the width that fits the font in use then.
        const int width = m_list->columnWidth(c);
        m_settings.Width[size_t(c)] = width == standardWidth(c) ? kStandardWidth : width;
    }
    // Released before accept, so the dialog does not close while still marked as busy.
    SetBusy(false);
    accept();
}

void TFShowLog::BHelpClick()
{
    if (!m_help)
        return;
    // Without a help opener the button does nothing. An index outside the tabs, such as -1 for no
    // current page, opens the general topic.
    const int index = m_tabs->currentIndex();
    m_help(index >= 0 && index < TabCount ? tabInfo()[size_t(index)].help
                                          : QStringLiteral("Log-Datei"));
}

} // namespace tallix
