#pragma once

#include "ui/settings/PageGeneral.h"
#include "ui/settings/SettingsPage.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTabWidget;

namespace tallix {

class ChargeEngine;
class PageAccounts;
class PageConnections;
class PageDialer;
class PageDisplay;
class PageIntern;
class PageLimits;
class PageOverview;
class PageReset;

// "Tallix - Einstellungen": every setting that no other window keeps, and
// the connection list edited in a working copy that OK hands back.
class TFSettings : public QDialog
{
    Q_OBJECT
public:
    enum Page
    {
        General,
        Accounts,
        Limits,
        Connections,
        Dialer,
        Reset,
        Display,
        Overview,
        Intern
    };

    TFSettings(ChargeEngine& engine, AutostartTarget autostart, QWidget* parent = nullptr);
    ~TFSettings() override;

    // Where the automatic start lives for the running program.
    static AutostartTarget defaultAutostart(const ChargeEngine& engine);

    void setEditor(ConnectionEditor editor);
    void setLogViewer(PageGeneral::LogViewer viewer);
    void setFileChooser(PageGeneral::FileChooser chooser);

    void setCurrentPage(int page);
    int currentPage() const;
    const SettingsState& state() const { return m_state; }

    // Fills every page from the engine (the showing steps up to the editor
    // for new entries).
    void FormShow();
    // Opens the editor for each entry marked as new, then clears the marks.
    void editMarkedEntries();
    void BOKClick();
    // The method switch of the internal page.
    void methodSwitch(int method);
    // Every working entry's tables cover the whole day; else warns.
    bool checkCoverage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);

    ChargeEngine& m_engine;
    SettingsState m_state;
    bool m_marksDone = false;
    QTabWidget* m_pages = nullptr;
    PageGeneral* m_general = nullptr;
    PageAccounts* m_accounts = nullptr;
    PageLimits* m_limits = nullptr;
    PageConnections* m_connections = nullptr;
    PageDialer* m_dialer = nullptr;
    PageReset* m_reset = nullptr;
    PageDisplay* m_display = nullptr;
    PageOverview* m_overview = nullptr;
    PageIntern* m_intern = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace tallix
