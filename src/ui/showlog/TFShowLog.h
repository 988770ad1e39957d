#pragma once

#include "engine/FrontEnd.h"
#include "evaluation/LogDamage.h"
#include "evaluation/LogExport.h"
#include "evaluation/LogTable.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace tallix {

struct Settings;
class AtomicFileWriter;
class ChartTabs;
class LogReader;
class LogTableHeader;
class LogTableModel;
class PeriodPicker;
class TFWait;

// "Tallix - Auswertung der Log-Datei": the log of a period as a table (with
// deleting and exporting entries), the charts and statistics tabs, and the
// old text layout of the log.
class TFShowLog : public QDialog
{
    Q_OBJECT
public:
    using HelpOpener = std::function<void(const QString& keyword)>;

    enum Tab
    {
        TableTab,
        UserTab,
        ProviderTab,
        DayTab,
        StatisticTab,
        OldTab,
        TabCount
    };

    // `settings` gives the start values and takes what OK stores; `now` is
    // the current date and time as a day number.
    TFShowLog(Settings& settings, QString logPath, double now, QWidget* parent = nullptr,
              HelpOpener help = {});
    ~TFShowLog() override;

    // Fills the window; runs once, when it is first shown.
    void FormShow();
    void LoadLogTable();
    void BuildOldLog();
    void DeleteEntryClick();
    void BSaveClick();
    void BSaveOldClick();
    void BSetStandardClick();
    void BCloseClick();
    // 81 pixels, or as much as the column's header needs in this font.
    int standardWidth(int column) const;
    void toggleOrder();

    const QString& logPath() const { return m_logPath; }
    bool reversedOrder() const { return m_reversed; }
    bool isBusy() const { return m_busy > 0; }
    // The wait texts so far, oldest first (for the curious and tests); a
    // build started by typing into a picker shows none.
    const QStringList& waitSteps() const { return m_waitSteps; }
    const LogTableModel& model() const { return *m_model; }
    // The old layout's text box is being filled, a piece at a time.
    bool oldLogFilling() const { return m_oldBuilder != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ChartTabs;

    QWidget* buildTableTab();
    QWidget* buildChartTab(Tab tab, const QString& heading);
    QWidget* buildOldTab();
    void addPickers(QWidget* page, QGridLayout* grid, Tab tab, double begin, double end,
                    double beginMax);

    // On: everything but the picker being typed into is disabled (its keys
    // go on and wait for the build to end), and the pickers hold their
    // choices; off: all back as it was.
    void SetBusy(bool busy);
    PeriodPicker* pickerInUse() const;
    // Once per opening: what a damaged log costs the evaluation.
    void reportDamage();
    // Brought forward with the information box about an end before the
    // beginning; the table, the charts and the old layout share it.
    void reportInvalidPeriod();
    // A message over this window; the wait window goes first.
    MessageAnswer tell(const MessageBox& message);
    void openWait(const QString& step);
    void setWaitStep(const QString& step);
    void closeWait();
    // Runs `work` on another thread while the window goes on painting; the
    // gauge follows `progress`.
    void runAside(const std::function<void()>& work, QProgressBar* gauge, LogProgress* progress);

    void PCLogChange(int index);
    void tableBeginChanged();
    void tableEndChanged();
    void CTableAllClick(bool checked);
    void oldBeginChanged();
    void oldEndChanged();
    // One piece of the old layout into its text box: a few hundred records,
    // so that the window goes on painting and taking input in between.
    void fillOldLog();
    void stopOldLog();
    void loadAndOrder();
    void writeTotals();
    void LogListContextMenu(const QPoint& pos);
    void BHelpClick();
    // Asks before replacing a file; false when nothing may be written.
    bool mayWrite(const QString& path, const QString& notReplaced);
    void writeExport(const QString& path, const QByteArray& bytes);
    // The file written as `write` gives it, atomically.
    void writeExport(const QString& path, const std::function<void(AtomicFileWriter&)>& write);

    Settings& m_settings;
    QString m_logPath;
    double m_now;
    HelpOpener m_help;
    EvaluationFormat m_format;
    bool m_shown = false;
    bool m_reversed = false;
    bool m_loadAll = false;
    int m_busy = 0;
    bool m_damageChecked = false;
    LogDamage m_damage;
    std::unique_ptr<TFWait> m_wait;
    QStringList m_waitSteps;

    QTabWidget* m_tabs = nullptr;
    std::array<QWidget*, TabCount> m_pages{};
    std::array<PeriodPicker*, TabCount> m_begin{};
    std::array<PeriodPicker*, TabCount> m_end{};
    std::vector<QPointer<QWidget>> m_disabled; // by the busy state
    std::array<QProgressBar*, TabCount> m_gauges{};
    QTableView* m_list = nullptr;
    LogTableModel* m_model = nullptr;
    LogTableHeader* m_header = nullptr;
    QMenu* m_logMenu = nullptr;
    QCheckBox* m_tableAll = nullptr;
    QLabel* m_allDays = nullptr;
    QLabel* m_entries = nullptr;
    QLabel* m_allDuration = nullptr;
    QLabel* m_allCost = nullptr;
    QPlainTextEdit* m_old = nullptr;
    // While the old layout is being filled: the log it comes from.
    std::unique_ptr<LogReader> m_oldLog;
    std::unique_ptr<OldLogBuilder> m_oldBuilder;
    QTimer* m_oldTimer = nullptr;
    QLabel* m_oldPeriod = nullptr;
    ChartTabs* m_charts = nullptr; // the pies, the daily chart and the statistics
};

} // namespace tallix
