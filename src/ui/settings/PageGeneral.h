#pragma once

#include "ui/settings/SettingsPage.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tallix {

// Where the automatic start at login is kept, and what it starts.
struct AutostartTarget
{
    QString entryPath;
    QString executable;
    QString home; // the data folder when it is not the default one
};

// "Allge&mein": automatic start, the start window, the user question and the
// log file.
class PageGeneral : public SettingsPage
{
    Q_OBJECT
public:
    // Chooses a file to save the log as, starting in `directory` with
    // `fileName`; empty when nothing was chosen.
    using FileChooser = std::function<QString(const QString& directory, const QString& fileName)>;
    using LogViewer = std::function<DialogOutcome()>;

    PageGeneral(ChargeEngine& engine, SettingsState& state, AutostartTarget autostart,
                QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void setLogViewer(LogViewer viewer);

    void load() override;
    void save() override; // ShowOnStart, AskUser, the log path
    // Writes or removes the automatic start; false when that failed.
    bool SaveAutomaticStart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLogPath();
    void BSaveFileClick();
    void BDeleteFileClick();

    AutostartTarget m_autostart;
    FileChooser m_chooser;
    LogViewer m_viewer;
    QCheckBox* m_startOnStart = nullptr;
    QButtonGroup* m_show = nullptr;
    QButtonGroup* m_ask = nullptr;
    QLineEdit* m_logFile = nullptr;
    QPushButton* m_showLog = nullptr;
};

} // namespace tallix
