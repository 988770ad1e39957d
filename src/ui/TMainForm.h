#pragma once

#include "engine/ChargeEngine.h"

#include <QEventLoop>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <limits>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace tallix {

class CounterField;
class TFSmallCost;
class UnitGauge;

// The cost window. It owns the engine and is its window side: message boxes,
// the tray icon and menu, and the counters on screen.
class TMainForm : public QMainWindow, public FrontEnd, public Notifier
{
    Q_OBJECT
public:
    TMainForm(Clock& clock, OnlineProbe* probe, EngineFiles files, QWidget* parent = nullptr);
    ~TMainForm() override;

    ChargeEngine& engine() { return m_engine; }

    // The start-up sequence; afterwards the caller runs the main loop, which
    // returns at once when termination was requested meanwhile.
    void start();
    // The program's main loop, until termination is requested. A request
    // ends this loop only: the dialogs and messages opened on the way out
    // still run their own.
    void runMainLoop();
    void shutdown();
    bool terminationRequested() const { return m_terminating; }

    // A second copy asked this one to come to the front.
    void comeForward();

    // Whether a notification area is there to hold the icon; Qt's answer
    // unless a test sets its own.
    static bool trayAvailable();
    static void setTrayAvailability(std::function<bool()> probe);

    QMenu* trayMenu() const { return m_iconPop; }
    // A notice as the tray icon's balloon: where no notification service
    // answers. Without a tray it is dropped; it never waits for the user.
    void notify(const Notice& notice) override;
    const QSystemTrayIcon& trayIcon() const { return m_tray; }
    void PCostClick();
    void PAboutClick();
    void PSettingsClick();
    void PLogClick();
    // The log evaluation window over the log at `path`.
    DialogOutcome openLogViewer(const QString& path, QWidget* parent);
    void IconPopPopup();
    // The overview window: opened by the tray menu and the cost window's
    // button (busy around it), and its own settings item.
    void PSmallCostClick();
    void ShowSmallWindow();
    void overviewSettings();
    TFSmallCost* overview() const;

    // FrontEnd
    MessageAnswer showMessage(const MessageBox& box) override;
    void bringToFront() override;
    void restoreApplication() override;
    void requestTermination() override;
    void showTray(int picture, const QString& tip) override;
    void removeTray() override;
    void showStatus(const StatusView& status) override;
    void updateLabels() override;
    void setDatePanel(const QString& text) override;
    void setLastStartText(const QString& text) override;
    void setUnitGauge(int maximum, int position) override;
    void setBusy(bool busy) override;
    void placeMainWindow() override;
    QPoint mainWindowPos() const override;
    void openHelp(const QString& keyword) override;
    bool openDocument(const QString& path) override;
    bool isMainWindowVisible() const override;
    DialogOutcome openUserSelector() override;
    DialogOutcome openSettings(int page) override;
    void markActiveUser(int account) override;
    void setClearButtonHint(int button, const QString& hint) override;
    void setOverviewCaptions(const QString& actual, const QString& total) override;
    void setLimitMark(int fields, bool red) override;
    void setOverviewMark(OverviewLabel label, bool red) override;
    DialogOutcome openDisconnectCountdown() override;
    DialogOutcome showHint(int page) override;
    bool isOverviewShown() const override;
    void showOverview() override;
    void closeOverview() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void buildTrayMenu();
    void AppMinimize();
    void showUserName(int account);
    void refreshLabels();
    void ScrollStatus();
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void overviewClosing();
    void noTrayAtStart();
    void nameAccountControls(int account);

    // What a counter field shows, made again only when the value or the
    // money settings it was made with changed: most ticks change a few.
    struct CounterText
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        int round = -1;
        QString unit;
    };
    void showMoney(CounterField* field, CounterText& shown, double value);
    void showTime(CounterField* field, CounterText& shown, double value);

    EngineFiles m_files;
    ChargeEngine m_engine;
    bool m_terminating = false;
    QEventLoop* m_mainLoop = nullptr;
    bool m_placeAgainWhenFramed = false;

    QLabel* m_status = nullptr;
    std::array<QLabel*, 3> m_userLabels{};
    std::array<QString, 3> m_userNames; // whole, as the labels may show them cut
    std::array<CounterField*, 3> m_userCost{}, m_userTime{}, m_totalCost{}, m_totalTime{};
    CounterField* m_allCost = nullptr;
    CounterField* m_allTime = nullptr;
    // Shown in the fields above, in their order, then the last connection's two.
    std::array<CounterText, 16> m_shownCounters{};
    // The sums the share hints were made for, per column of fields.
    // What the share hints of a column were made from: the values, and per
    // field whether there was a sum and the tenth of a percent shown (NaN
    // where the share lay at a rounding edge).
    struct ShownShares
    {
        std::array<double, 3> values{};
        std::array<bool, 3> sum{};
        std::array<double, 3> tenths{std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
    };
    std::array<ShownShares, 4> m_hintedShares{};
    // What each account's label was cut for: name, width and font.
    struct ShownName
    {
        QString name;
        int width = -1;
        QFont font;
    };
    std::array<ShownName, 3> m_shownNames{};
    UnitGauge* m_unit = nullptr;
    CounterField* m_lastStart = nullptr;
    CounterField* m_lastDuration = nullptr;
    CounterField* m_lastCost = nullptr;
    QLabel* m_ratePanel = nullptr;
    QLabel* m_datePanel = nullptr;
    QTimer m_scrollTimer{this};
    bool m_statusOnline = false; // the status text scrolls while shown
    bool m_labelsStale = true;   // ticks while hidden left the counters alone
    int m_trayPicture = -1;
    QString m_trayTip;

    QSystemTrayIcon m_tray;
    bool m_trayIsNotifierItem = false;
    QPointer<QWidget> m_noTrayNotice;
    QMenu* m_iconPop = nullptr;
    QAction* m_reactivate = nullptr;
    std::array<QAction*, 3> m_userItems{};
    std::array<QPushButton*, 4> m_clearButtons{};

    QPointer<TFSmallCost> m_small;
    bool m_costWindowWasVisible = false;
};

} // namespace tallix
