#pragma once

#include "engine/FrontEnd.h"
#include "engine/Settings.h"

#include <QWidget>
#include <array>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QWindow;

namespace tallix {

class ChargeEngine;

// "Tallix - Kleines Kosten-Fenster": the borderless overview that shows only
// the counters chosen in the settings and lays itself out from its texts.
// It is a window of its own, owned by no other, so it stays on screen and in
// the task bar while the cost window is hidden.
class TFSmallCost : public QWidget
{
    Q_OBJECT
public:
    explicit TFSmallCost(ChargeEngine& engine, QWidget* parent = nullptr);

    // Lays the window out from the settings and the widths of its texts.
    void SizeSmallWindow();
    // Rewrites the texts that changed; only the connection text, while
    // online, lays the window out again.
    void ShowSmallWindow();
    // Moves the window back inside the work area at the right and bottom.
    void ResetSmallWindow();
    // Remembers the window's left and top edges in the settings.
    void storePosition();

    // True between showing and closing.
    bool overviewShown() const { return m_shown; }
    // Group captions for a new active account; an empty text leaves one alone.
    void setCaptions(const QString& actual, const QString& total);
    void setMark(OverviewLabel label, bool red);
    void setBusy(bool busy);

    QMenu* popSmall() const { return m_popSmall; }
    void PopSmallPopup();
    void PShowCloseClick();

    // How a press on the window starts the window manager's move; tests
    // put their own in. An empty mover brings back the real one.
    using Mover = std::function<bool(QWindow*)>;
    static void setMover(Mover mover);

signals:
    // The window is closing: the owner brings its own window back.
    void closing();
    // "&Einstellungen..." of the popup menu.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group
    {
        QGroupBox* box = nullptr;
        QLabel* cost = nullptr;
        QLabel* duration = nullptr;
        bool Settings::*costSwitch = nullptr;
        bool Settings::*durationSwitch = nullptr;
    };
    struct LabelTexts
    {
        QString cost, costHint, duration, durationHint;
    };

    void buildControls();
    void buildMenu();
    void FormShow();
    void applyCursors();
    QString caption(int group) const;
    LabelTexts texts(int group) const;
    QString connectText() const;
    bool forecastShown() const;
    QString forecastText() const;
    void setOnTop();

    ChargeEngine& m_engine;
    QFrame* m_panel = nullptr;
    std::array<Group, 4> m_groups{};
    QLabel* m_connect = nullptr;
    QLabel* m_forecast = nullptr;
    bool m_forecastLaidOut = false;
    QPushButton* m_close = nullptr;
    QMenu* m_popSmall = nullptr;
    bool m_shown = false;
    bool m_placed = false;
};

} // namespace tallix
