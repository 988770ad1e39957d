/*
 * Runs the settings dialog over one working copy. The constructor builds nine pages on the engine
 * and a common m_state, calls EnterSettingsDialog, sets the callbacks in m_state and lets FormShow
 * load the pages; the destructor calls LeaveSettingsDialog. A change in how the online status is
 * found goes through methodSwitch, which may shrink the connection list to one entry. OK saves
 * page by page, stops if an entry leaves part of the day uncovered, and then has the engine take
 * the working copy; Cancel merely rejects the dialog.
 */
#include "ui/settings/TFSettings.h"

#include "engine/ChargeEngine.h"
#include "engine/Holidays.h"
#include "storage/Autostart.h"
#include "storage/DataDirectory.h"
#include "ui/ScreenFit.h"
#include "ui/settings/PageAccounts.h"
#include "ui/settings/PageConnections.h"
#include "ui/settings/PageDialer.h"
#include "ui/settings/PageDisplay.h"
#include "ui/settings/PageIntern.h"
#include "ui/settings/PageLimits.h"
#include "ui/settings/PageOverview.h"
#include "ui/settings/PageReset.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tallix {

namespace {

// One keyword per tab, in tab order, because the help button indexes this array with the current
// tab. The texts hold umlauts and are read as UTF-8. A new or moved page needs its keyword at the
// same place.
const char* const kHelpKeywords[] = {"Automatisch starten",   "Konten-Einstellungen",
                                     "Limit-Einstellungen",   "DFÜ-Einstellungen",
                                     "Dialer-Schutz",         "Zähler löschen",
                                     "Anzeige-Einstellungen", "Übersichts-Einstellungen",
                                     "Profi-Einstellungen"};

} // namespace

AutostartTarget TFSettings::defaultAutostart(const ChargeEngine& engine)
{
    AutostartTarget target;
    target.entryPath = Autostart::defaultEntryPath();
    target.executable = QCoreApplication::applicationFilePath();
    const QString data = engine.files().dataDir;
    // The data directory is recorded only where it differs from the default one. cleanPath keeps a
    // trailing slash from counting as a difference: "/a/b/" equals "/a/b". It works on the text
    // alone and doesn't resolve links.
    if (!data.isEmpty() && QDir::cleanPath(data) != QDir::cleanPath(DataDirectory().path()))
        target.home = data;
    return target;
}

TFSettings::TFSettings(ChargeEngine& engine, AutostartTarget autostart, QWidget* parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("TFSettings"));
    setWindowTitle(QStringLiteral("Tallix - Einstellungen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // Every page caption stays in sight.
    m_pages->setUsesScrollButtons(false);
    m_general = new PageGeneral(engine, m_state, std::move(autostart));
    m_accounts = new PageAccounts(engine, m_state);
    m_limits = new PageLimits(engine, m_state);
    m_connections = new PageConnections(engine, m_state);
    m_dialer = new PageDialer(engine, m_state);
    m_reset = new PageReset(engine, m_state);
    m_display = new PageDisplay(engine, m_state);
    m_overview = new PageOverview(engine, m_state);
    m_intern = new PageIntern(engine, m_state);
    // The order has to follow the Page enum, whose values setCurrentPage uses as tab indexes:
    // Connections is 3 and so the fourth tab.
    m_pages->addTab(m_general, QStringLiteral("Allge&mein"));
    m_pages->addTab(m_accounts, QStringLiteral("&Konten"));
    m_pages->addTab(m_limits, QStringLiteral("&Limits"));
    m_pages->addTab(m_connections, QStringLiteral("&DFÜ / Abrechnung"));
    m_pages->addTab(m_dialer, QStringLiteral("&Dialer-Schutz"));
    m_pages->addTab(m_reset, QStringLiteral("&Zähler löschen"));
    m_pages->addTab(m_display, QStringLiteral("An&zeige"));
    m_pages->addTab(m_overview, QStringLiteral("&Übersichts-Fenster"));
    m_pages->addTab(m_intern, QStringLiteral("I&ntern"));

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    m_help = new QPushButton(QStringLiteral("&Hilfe"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TFSettings::BOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [this] {
        const int page = m_pages->currentIndex();
        // currentIndex is -1 when there is no current tab; the range check keeps that, and a tab
        // beyond the nine keywords, out of the array and opens the general topic.
        m_engine.front().openHelp(page >= 0 && page <= 8 ? QString::fromUtf8(kHelpKeywords[page])
                                                         : QStringLiteral("Einstellungen"));
    });
    connect(m_intern, &PageIntern::methodChosen, this, &TFSettings::methodSwitch);
    // The limits are named by their accounts' names as they are being typed.
    connect(m_accounts, &PageAccounts::nameEdited, m_limits, &PageLimits::setAccountName);

    m_engine.EnterSettingsDialog();
    // Set before FormShow, so that a page can already use the callbacks while it loads.
    m_state.busy = [this](bool busy) { setBusy(busy); };
    m_state.showTariffPage = [this] { setCurrentPage(Connections); };
    m_state.chooseCountry = [this](int country) { m_display->chooseCountry(country); };
    FormShow();
    // The cost window sits in a corner; the dialog would hang off the screen.
    adjustSize();
    // adjustSize has settled the size that rect() gives here. On an available area of 1920 x 1080
    // at the origin, an 800 x 600 dialog goes to 959 - 399 = 560 and 539 - 299 = 240.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    fitToScreen(this, m_pages);
}

TFSettings::~TFSettings()
{
    // Pairs with EnterSettingsDialog in the constructor, whether the dialog was accepted or
    // rejected.
    m_engine.LeaveSettingsDialog();
}

void TFSettings::setEditor(ConnectionEditor editor)
{
    m_connections->setEditor(std::move(editor));
}

void TFSettings::setLogViewer(PageGeneral::LogViewer viewer)
{
    m_general->setLogViewer(std::move(viewer));
}

void TFSettings::setFileChooser(PageGeneral::FileChooser chooser)
{
    m_general->setFileChooser(std::move(chooser));
}

void TFSettings::setCurrentPage(int page)
{
    m_pages->setCurrentIndex(page);
}

int TFSettings::currentPage() const
{
    return m_pages->currentIndex();
}

// Locks pages and buttons and shows the wait cursor. The calls are not counted: the first
// setBusy(false) frees the dialog, even within a longer task that had set it busy. The pages reach
// it as m_state.busy.
void TFSettings::setBusy(bool busy)
{
    m_pages->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_help->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFSettings::FormShow()
{
    setBusy(true);
    // While this is set, methodSwitch asks no question and keeps the first entry of the list.
    m_state.settingUp = true;
    m_engine.BeginWorkingCopy();
    // Country and method are brought to two values before the pages load: a CountryInfo other than
    // 1 becomes 0, a GetOnline other than 0 becomes 1.
    m_state.country = m_engine.settings.CountryInfo == 1 ? 1 : 0;
    m_state.method = m_engine.settings.GetOnline == 0 ? 0 : 1;
    m_general->load();
    m_accounts->load();
    m_limits->load();
    m_reset->load();
    m_display->load();
    m_overview->load();
    m_connections->load();
    m_dialer->load();
    m_intern->load();
    // Runs after the loads but while settingUp still holds, so the stored method reaches the
    // limits, connections and dialer pages without a question to the user.
    methodSwitch(m_state.method);
    m_state.settingUp = false;
    setBusy(false);
}

void TFSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes again whenever the dialog is shown anew; the flag lets the editors open
    // once. editMarkedEntries sets it too, so after a direct call before the first showing nothing
    // is scheduled.
    if (!m_marksDone) {
        m_marksDone = true;
        // After the dialog is on screen, so the editors open above it.
        QTimer::singleShot(0, this, &TFSettings::editMarkedEntries);
    }
}

void TFSettings::editMarkedEntries()
{
    m_marksDone = true;
    auto& marks = m_engine.st.NewConnectMark;
    for (int i = 0; i < m_engine.tempConnections.count; ++i) {
        if (!marks[static_cast<std::size_t>(i)])
            continue;
        // BEditClick takes no index, hence the selection first. The mark is cleared whatever came
        // of the edit, so the entry isn't offered again.
        m_connections->selectLine(i);
        m_connections->BEditClick();
        marks[static_cast<std::size_t>(i)] = false;
    }
}

// Method 0 asks Windows directly and leaves the working list with one entry at most. Chosen by the
// user it needs a Yes and replaces the list by one new entry; during FormShow it cuts the list
// down silently. Other methods leave the list as it is.
void TFSettings::methodSwitch(int method)
{
    if (method == 0) {
        ConnectionList& work = m_engine.tempConnections;
        if (!m_state.settingUp) {
            MessageBox question;
            question.title = QStringLiteral("Tallix - Status ermitteln...");
            question.text = QStringLiteral(
                "Wenn Sie den Online-Status direkt bei Windows erfragen, können folgende "
                "Funktionen nicht genutzt werden:\n\n\t- Verbindungs-Verwaltung\n\t- "
                "Überwachung und Abrechnung verschiedener Verbindungen\n\t- Dialer-Schutz "
                "(Rufnummern-Warnung)\n\t- Überprüfung des DFÜ-Netzwerks\n\t- Trennung von "
                "Internet-Verbindungen\n\nWollen Sie trotzdem fortfahren?");
            question.icon = MessageIcon::Question;
            question.buttons = MessageButtons::YesNo;
            if (m_engine.front().showMessage(question) != MessageAnswer::Yes) {
                // A refusal puts the internal page back to 1 and returns before m_state.method
                // changes, so the list and the other pages keep what they had.
                m_intern->setMethod(1);
                return;
            }
            // The old entries are reset one by one, as lowering the count alone would leave their
            // data in the slots behind the new entry.
            for (int i = 0; i < work.count; ++i)
                work.entries[static_cast<std::size_t>(i)] = m_engine.FreshEntry();
            work.count = 0;
            ConnectEntry entry;
            entry.Name = m_engine.GetFreeEntryTempName();
            // The new entry starts with the default holidays of the country in m_state.
            for (int k = 0; k < kHolidayFlags; ++k)
                entry.Feiertag[static_cast<std::size_t>(k)] =
                    m_engine.IsDefaultHoliday(k, m_state.country);
            work.entries[0] = entry;
            work.count = 1;
            m_engine.st.EditConnect = 0;
        } else {
            // Three entries become one, the first; an empty list stays empty.
            work.count = qMin(work.count, 1);
        }
    }
    // methodChanged passes no argument, so m_state has to hold the new method before the three
    // pages are told.
    m_state.method = method;
    m_limits->methodChanged();
    m_connections->methodChanged();
    m_dialer->methodChanged();
}

// Goes through the entries in list order and stops at the first gap, so one attempt brings one
// warning. An empty list passes.
bool TFSettings::checkCoverage()
{
    const ConnectionList& work = m_engine.tempConnections;
    const QString trailer =
        QStringLiteral("\nDamit Tallix korrekt läuft, muss jedem Zeitpunkt ein entsprechendes "
                       "Verbindungsentgelt zugeordnet werden.");
    for (int i = 0; i < work.count; ++i) {
        const ConnectEntry& entry = work.entries[static_cast<std::size_t>(i)];
        MessageBox warning;
        warning.icon = MessageIcon::Warning;
        if (!coversWholeDay(entry.weekday)) {
            setCurrentPage(Connections);
            m_engine.front().bringToFront();
            warning.title = QStringLiteral("Tallix - Zeiten vergessen...");
            warning.text = QStringLiteral("Bei den Abrechnungs-Einstellungen sind für den "
                                          "Eintrag \"") +
                           entry.Name + QStringLiteral("\" nicht alle Zeiträume abgedeckt.") +
                           trailer;
            m_engine.front().showMessage(warning);
            return false;
        }
        // The weekend table counts only for an entry with SpecialforWeekend set; otherwise its
        // gaps don't matter.
        if (entry.SpecialforWeekend && !coversWholeDay(entry.weekend)) {
            m_engine.front().bringToFront();
            warning.title = QStringLiteral("Tallix - Am Wochenende Zeiten vergessen...");
            warning.text = QStringLiteral("Bei den Abrechnungs-Einstellungen sind für den "
                                          "Eintrag \"") +
                           entry.Name +
                           QStringLiteral("\"  im Wochenend-Bereich nicht alle Zeiträume "
                                          "abgedeckt.") +
                           trailer;
            m_engine.front().showMessage(warning);
            return false;
        }
    }
    return true;
}

void TFSettings::BOKClick()
{
    setBusy(true);
    m_engine.ResetMessage();
    m_general->SaveAutomaticStart();
    m_general->save();
    m_accounts->save();
    m_limits->save();
    // On a gap the dialog stays open: it is freed for correction, and neither the saves below nor
    // the hand-over of the working copy run.
    if (!checkCoverage()) {
        setBusy(false);
        return;
    }
    m_reset->save();
    m_display->save();
    m_overview->save();
    m_connections->save();
    m_dialer->save();
    m_intern->save();
    m_intern->storeHintBox();

    // Comes after the page saves, so that what they put into the working copy is handed over with
    // it. The argument is true for method 1.
    m_engine.TakeWorkingCopy(m_state.method == 1);
    m_engine.settings.ShowNoHint = m_state.hintFlags;
    setBusy(false);
    accept();
}

} // namespace tallix
