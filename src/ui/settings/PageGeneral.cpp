/*
 * Builds the general page: automatic start, start window, user question and log file. load() fills
 * the controls, and save() writes all but the automatic start, which is read from and written to
 * its own entry through Autostart, so SaveAutomaticStart() has to be called as well. The log path
 * lives in m_state.logPath while the page is open; the field shows a shortened form and must not
 * be read back. The file chooser and the log viewer are functions that can be set from outside.
 */
#include "ui/settings/PageGeneral.h"

#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "log/LogFileLock.h"
#include "storage/Autostart.h"
#include "ui/settings/SettingsWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tallix {

namespace {

// Ids are matched to the buttons by position, so they can differ from the order on screen. Both
// lists must be equally long: with fewer ids than radios the iterator would run past the end. The
// box owns the group, the layout and the buttons.
QButtonGroup* radioGroup(QGroupBox* box,
                         const std::initializer_list<std::pair<const char*, QString>>& radios,
                         const std::initializer_list<int>& ids)
{
    auto* group = new QButtonGroup(box);
    auto* column = new QVBoxLayout(box);
    auto id = ids.begin();
    for (const auto& [name, caption] : radios) {
        auto* radio = new QRadioButton(caption, box);
        radio->setObjectName(QLatin1String(name));
        group->addButton(radio, *id++);
        column->addWidget(radio);
    }
    return group;
}

// Ticks the button with this id, or none if the group has no such button. For AskUser 3, which no
// button stands for, the whole group ends up cleared.
void checkOnly(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its ticked button be cleared, so the rule is lifted for the
    // loop and restored afterwards.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

} // namespace

PageGeneral::PageGeneral(ChargeEngine& engine, SettingsState& state, AutostartTarget autostart,
                         QWidget* parent)
    : SettingsPage(engine, state, parent), m_autostart(std::move(autostart))
{
    setObjectName(QStringLiteral("TSGeneral"));
    auto* layout = new QVBoxLayout(this);
    m_startOnStart =
        new QCheckBox(QStringLiteral("&Tallix automatisch beim Start ausführen."), this);
    m_startOnStart->setObjectName(QStringLiteral("CStartOnStart"));
    layout->addWidget(m_startOnStart);

    auto* showBox = new QGroupBox(QStringLiteral("Beim Programmstart: "), this);
    showBox->setObjectName(QStringLiteral("GShowOnStart"));
    // The ids 2, 0, 1 are the stored ShowOnStart values: the first button on screen stands for 2,
    // the second for 0 and the third for 1.
    m_show = radioGroup(showBox,
                        {{"RShowNo", QStringLiteral("S&ymbol in der Task-Leiste anzeigen.")},
                         {"RShowNormal", QStringLiteral("&Normales Kosten-Fenster anzeigen.")},
                         {"RShowSmall", QStringLiteral("Kl&eines Übersichtsfenster anzeigen.")}},
                        {2, 0, 1});
    layout->addWidget(showBox);

    auto* askBox = new QGroupBox(QStringLiteral("Aktiver Benutzer: "), this);
    askBox->setObjectName(QStringLiteral("GAskUser"));
    m_ask = radioGroup(
        askBox,
        {{"RNoAsking", QStringLiteral("Nie nach ne&uem \"aktivem Benutzer\" fragen.")},
         {"RAskOnStart", QStringLiteral("Bei Programm-&Start nach \"aktivem Benutzer\" fragen.")},
         {"RAskOnOnline",
          QStringLiteral("Bei Ve&rbindungs-Aufbau nach \"aktivem Benutzer\" fragen.")}},
        {0, 1, 2});
    layout->addWidget(askBox);

    auto* logBox = new QGroupBox(QStringLiteral("Log-Datei: "), this);
    logBox->setObjectName(QStringLiteral("GLogFile"));
    auto* logLayout = new QVBoxLayout(logBox);
    m_logFile = new QLineEdit(logBox);
    m_logFile->setObjectName(QStringLiteral("ELogFile"));
    m_logFile->setAccessibleName(QStringLiteral("Pfad der Log-Datei"));
    m_logFile->setReadOnly(true);
    // The field's resize events are needed to shorten the path again for its new width.
    m_logFile->installEventFilter(this);
    auto* filter = new KeyFilter(m_logFile, KeyFilter::Kind::ReadOnly);
    // The path can be changed through the file dialog but not by typing, so a refused key answers
    // with a hint.
    filter->onRefused = [this] {
        tell(QStringLiteral("Tallix - Information"),
             QStringLiteral("Bitte benutzen Sie \"Pfad wählen\" um eine Log-Datei festzulegen."));
    };
    logLayout->addWidget(m_logFile);
    auto* buttons = new QHBoxLayout;
    m_showLog = new QPushButton(QStringLiteral("Auswertung der Log-Datei an&zeigen..."), logBox);
    m_showLog->setObjectName(QStringLiteral("BShowLog"));
    m_showLog->setEnabled(false); // until a viewer is given
    auto* saveFile = new QPushButton(QStringLiteral("Da&tei wählen..."), logBox);
    saveFile->setObjectName(QStringLiteral("BSaveFile"));
    auto* deleteFile = new QPushButton(QStringLiteral("Datei l&öschen..."), logBox);
    deleteFile->setObjectName(QStringLiteral("BDeleteFile"));
    buttons->addWidget(m_showLog);
    buttons->addWidget(saveFile);
    buttons->addWidget(deleteFile);
    logLayout->addLayout(buttons);
    layout->addWidget(logBox);
    layout->addStretch();

    connect(saveFile, &QPushButton::clicked, this, &PageGeneral::BSaveFileClick);
    connect(deleteFile, &QPushButton::clicked, this, &PageGeneral::BDeleteFileClick);
    connect(m_showLog, &QPushButton::clicked, this, [this] {
        // Of the viewer's outcomes just NotCreated is reported here; the others pass without a
        // message.
        if (m_viewer && m_viewer() == DialogOutcome::NotCreated)
            tell(messages::codeTitle(2100),
                 QStringLiteral("Es ist nicht genügend Speicherplatz vorhanden, sodass der Dialog "
                                "nicht aufgerufen werden konnte.") +
                     messages::kContactAuthor,
                 MessageIcon::Error);
    });
    // The default chooser, used unless setFileChooser() replaces it. Cancelling gives an empty
    // string, which BSaveFileClick() takes as no choice. The dialog adds "log" to a name typed
    // without a suffix.
    m_chooser = [this](const QString& directory, const QString& fileName) {
        QFileDialog dialog(this, QStringLiteral("Log-Datei speichern unter..."), directory,
                           QStringLiteral("Log-Datei (*.log)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        dialog.selectFile(fileName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
}

// An empty function disables the button again, so the viewer can also be taken away.
void PageGeneral::setLogViewer(LogViewer viewer)
{
    m_viewer = std::move(viewer);
    m_showLog->setEnabled(bool(m_viewer));
}

void PageGeneral::load()
{
    // Asks the automatic start entry itself, for this very executable, instead of a stored
    // setting.
    m_startOnStart->setChecked(
        Autostart(m_autostart.entryPath).isEnabledFor(m_autostart.executable));
    const Settings& s = m_engine.settings;
    // A value out of range is replaced on the page by 2 and reported. The setting itself stays
    // until save() writes the ticked button's id.
    if (s.ShowOnStart < 0 || s.ShowOnStart > 2) {
        checkOnly(m_show, 2);
        internalError(332, QStringLiteral("ShowOnStart"), s.ShowOnStart);
    } else {
        checkOnly(m_show, s.ShowOnStart);
    }
    if (s.AskUser < 0 || s.AskUser > 3) {
        checkOnly(m_ask, 0);
        internalError(320, QStringLiteral("AskUser"), s.AskUser, true);
    } else {
        checkOnly(m_ask, s.AskUser); // 3 ticks none
    }
    m_state.logPath = s.LogPath;
    showLogPath();
}

// Separate from save() because it can fail; the caller gets the result and decides what to do with
// it.
bool PageGeneral::SaveAutomaticStart()
{
    return Autostart(m_autostart.entryPath)
        .save(m_startOnStart->isChecked(), m_autostart.executable, m_autostart.home);
}

void PageGeneral::save()
{
    Settings& s = m_engine.settings;
    // checkedId() is -1 when no button is ticked, and the stored value then stays. This is how
    // AskUser 3 survives: load() ticks none, and save() skips it unless the user has chosen a
    // button.
    if (m_show->checkedId() != -1)
        s.ShowOnStart = m_show->checkedId();
    if (m_ask->checkedId() != -1)
        s.AskUser = m_ask->checkedId();
    // The path is set before the engine checks the log file, so that check comes after the change
    // of path.
    s.LogPath = m_state.logPath;
    m_engine.CheckLogFileExist();
}

void PageGeneral::showLogPath()
{
    // Cuts the middle out, which keeps the start of the path and the file name visible. The
    // tooltip carries the full path.
    const QString elided = m_logFile->fontMetrics().elidedText(
        m_state.logPath, Qt::ElideMiddle, m_logFile->contentsRect().width() - 8);
    m_logFile->setText(elided);
    m_logFile->setToolTip(m_state.logPath);
}

// The path is shortened to the field's own width, whenever that changes
// (the page is laid out before its field has its final width).
bool PageGeneral::eventFilter(QObject* watched, QEvent* event)
{
    // Just refreshes the text; the event still goes on to the base class.
    if (watched == m_logFile && event->type() == QEvent::Resize)
        showLogPath();
    return SettingsPage::eventFilter(watched, event);
}

void PageGeneral::BSaveFileClick()
{
    BusyScope busy(m_state);
    // The dialog opens in the folder of the present log file with its name filled in.
    const QFileInfo current(m_state.logPath);
    const QString chosen = m_chooser(current.absolutePath(), current.fileName());
    if (chosen.isEmpty())
        return;
    // A working value until save(); the engine's LogPath is not touched here.
    m_state.logPath = chosen;
    showLogPath();
}

void PageGeneral::BDeleteFileClick()
{
    BusyScope busy(m_state);
    // Any answer but Yes leaves before the log is flushed or a file touched.
    if (tell(QStringLiteral("Tallix - Log-Datei löschen..."),
             QStringLiteral("Sind Sie sicher, dass Sie die Log-Datei löschen wollen?"),
             MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // Records handed over before go first, into the file being deleted.
    m_engine.flushLog();
    // Held over both the test and the removal, so that code taking the same mutex cannot get in
    // between. It is taken after flushLog() has returned. The path itself stays set, so the field
    // goes on showing it.
    const std::lock_guard lock(logFileMutex());
    if (QFile::exists(m_state.logPath))
        QFile::remove(m_state.logPath);
}

} // namespace tallix
