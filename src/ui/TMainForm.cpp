#include "ui/TMainForm.h"

#include "engine/Formatting.h"
#include "engine/Messages.h"
#include "engine/WindowPlacement.h"
#include "ui/MessageBoxes.h"
#include "ui/TFAbout.h"
#include "ui/TFDisconnect.h"
#include "ui/TFInfo.h"
#include "ui/TSelector.h"
#include "ui/TrayPictures.h"
#include "ui/UrlOpener.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>

namespace tallix {

namespace {

const QString kNoUser = QStringLiteral("- kein Benutzer -");

template <typename W> W* place(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLineEdit* counterField(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* edit = place<QLineEdit>(parent, name, x, y, w, 21);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, QRect r)
{
    auto* box = place<QGroupBox>(parent, name, r.x(), r.y(), r.width(), r.height());
    box->setTitle(title);
    return box;
}

// Texts are rewritten on every tick; writing only changes avoids flicker.
void setText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(0); // show the beginning of a long text
    }
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

TMainForm::TMainForm(Clock& clock, OnlineProbe* probe, EngineFiles files, QWidget* parent)
    : QMainWindow(parent), m_files(files), m_engine(clock, *this, probe, std::move(files))
{
    setObjectName(QStringLiteral("TMainForm"));
    // The layout is drawn for an 11-pixel base font.
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    setWindowTitle(QStringLiteral("Tallix - Kosten-Fenster"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    buildTrayMenu();
    m_scrollTimer.setObjectName(QStringLiteral("ScrollTimer"));
    m_scrollTimer.setInterval(250);
    connect(&m_scrollTimer, &QTimer::timeout, this, &TMainForm::ScrollStatus);
    connect(&m_tray, &QSystemTrayIcon::activated, this, &TMainForm::trayActivated);
}

TMainForm::~TMainForm() = default;

void TMainForm::buildControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(497, 334 - 17);
    setCentralWidget(client);

    auto* status = group(client, "GStatus", QStringLiteral("Status: "), {8, 0, 481, 193});
    m_status = place<QLabel>(status, "Status", 8, 20, 81, 17);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setAutoFillBackground(true);
    m_status->setText(QStringLiteral("Offline"));
    const int rows[] = {42, 71, 99};
    const char* userLabels[] = {"LUser1", "LUser2", "LUser3"};
    for (int i = 0; i < 3; ++i) {
        m_userLabels[i] = place<QLabel>(status, userLabels[i], 8, rows[i], 97, 17);
        m_userLabels[i]->setText(kNoUser);
    }

    auto* adjustable =
        group(status, "GroupBox3", QStringLiteral("Zähler (einstellbar): "), {104, 16, 209, 113});
    auto* totals =
        group(status, "GroupBox4", QStringLiteral("Gesamtzähler: "), {317, 16, 155, 137});
    const char* userCost[] = {"EUser1", "EUser2", "EUser3"};
    const char* userTime[] = {"ETime1", "ETime2", "ETime3"};
    const char* clear[] = {"BUser1", "BUser2", "BUser3"};
    const QString clearCaptions[] = {QStringLiteral("&Löschen"), QStringLiteral("L&öschen"),
                                     QStringLiteral("Lö&schen")};
    const char* totalCost[] = {"EUserAll1", "EUserAll2", "EUserAll3"};
    const char* totalTime[] = {"ETimeAll1", "ETimeAll2", "ETimeAll3"};
    for (int i = 0; i < 3; ++i) {
        const int y = 24 + 28 * i;
        m_userCost[i] = counterField(adjustable, userCost[i], 5, y, 73);
        m_userTime[i] = counterField(adjustable, userTime[i], 85, y, 60);
        m_clearButtons[i] = place<QPushButton>(adjustable, clear[i], 149, y + 1, 55, 19);
        m_clearButtons[i]->setText(clearCaptions[i]);
        connect(m_clearButtons[i], &QPushButton::clicked, this,
                [this, i] { m_engine.BUserClick(i); });
        m_totalCost[i] = counterField(totals, totalCost[i], 6, y, 73);
        m_totalTime[i] = counterField(totals, totalTime[i], 85, y, 60);
    }
    m_clearButtons[3] = place<QPushButton>(totals, "BDeleteAll", 8, 110, 137, 20);
    m_clearButtons[3]->setText(QStringLiteral("Lös&chen"));
    connect(m_clearButtons[3], &QPushButton::clicked, this, [this] { m_engine.BDeleteAllClick(); });

    // A little wider than drawn: the desktop's font runs wider than the
    // original one, and these captions must stay whole.
    auto* allLabel = place<QLabel>(status, "LUserAll", 140, 164, 173, 17);
    allLabel->setText(QStringLiteral("Gesamtzähler für alle Benutzer:"));
    allLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_allCost = counterField(status, "EUserAll", 325, 160, 73);
    m_allTime = counterField(status, "ETimeAll", 405, 160, 60);
    place<QLabel>(status, "LAUnit", 8, 164, 110, 14)->setText(QStringLiteral("Aktuelle Einheit:"));
    m_unit = place<QProgressBar>(status, "PUnit", 8, 178, 129, 11);
    m_unit->setTextVisible(false);
    m_unit->setRange(0, 1);
    m_unit->setValue(0);

    auto* last =
        group(client, "GLastConnection", QStringLiteral("Letzte Verbindung: "), {8, 200, 313, 113});
    const char* lastLabels[] = {"LLastStart", "LLastDuration", "LLastCost"};
    const QString lastCaptions[] = {QStringLiteral("Letzter Verbindungsaufbau:"),
                                    QStringLiteral("Gesamtdauer:"),
                                    QStringLiteral("Gesamtkosten:")};
    for (int i = 0; i < 3; ++i)
        place<QLabel>(last, lastLabels[i], 8, 24 + 28 * i, 154, 17)->setText(lastCaptions[i]);
    m_lastStart = counterField(last, "ELastStart", 164, 22, 140);
    m_lastDuration = counterField(last, "ELastDuration", 164, 50, 140);
    m_lastCost = counterField(last, "ELastCost", 164, 78, 140);
    for (QLineEdit* edit : {m_lastStart, m_lastDuration, m_lastCost}) {
        edit->setAlignment(Qt::AlignLeft);
        edit->setStyleSheet(QStringLiteral("color: navy"));
    }

    const char* buttons[] = {"BActiveUser", "BSmallWindow", "BSettings", "BLog"};
    const QString captions[] = {
        QStringLiteral("&Aktiver Benutzer..."), QStringLiteral("&Übersichts-Fenster"),
        QStringLiteral("&Einstellungen..."), QStringLiteral("&Log-Datei auswerten...")};
    const int buttonRows[] = {200, 230, 260, 289};
    for (int i = 0; i < 4; ++i)
        place<QPushButton>(client, buttons[i], 336, buttonRows[i], 145, 24)->setText(captions[i]);
    connect(client->findChild<QPushButton*>(QStringLiteral("BActiveUser")), &QPushButton::clicked,
            this, [this] { m_engine.PActiveUserClick(); });

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    m_ratePanel = new QLabel(statusBar());
    m_ratePanel->setObjectName(QStringLiteral("StatusBarPanel0"));
    m_ratePanel->setMinimumWidth(250);
    m_datePanel = new QLabel(statusBar());
    m_datePanel->setObjectName(QStringLiteral("StatusBarPanel1"));
    m_datePanel->setMinimumWidth(240);
    m_datePanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(m_ratePanel);
    statusBar()->addWidget(m_datePanel, 1);
    adjustSize();
    setFixedSize(sizeHint());
}

void TMainForm::buildTrayMenu()
{
    m_iconPop = new QMenu(this);
    m_iconPop->setObjectName(QStringLiteral("IconPop"));
    const auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction* cost = item(m_iconPop, "PCost", QStringLiteral("&Kosten-Fenster"));
    QFont bold = cost->font();
    bold.setBold(true);
    cost->setFont(bold);
    m_iconPop->setDefaultAction(cost);
    connect(cost, &QAction::triggered, this, &TMainForm::PCostClick);
    // Not yet built: the overview window.
    item(m_iconPop, "PSmallCost", QStringLiteral("&Übersichts-Fenster"));
    m_iconPop->addSeparator()->setObjectName(QStringLiteral("N1"));
    m_reactivate = item(m_iconPop, "Reactivate", QStringLiteral("&Fehlersperre aufheben"));
    m_reactivate->setVisible(false);
    connect(m_reactivate, &QAction::triggered, this, [this] { m_engine.st.ErrorLock = false; });

    QMenu* users = m_iconPop->addMenu(QStringLiteral("&Aktiver Benutzer"));
    users->menuAction()->setObjectName(QStringLiteral("PActiveSelect"));
    const char* userItems[] = {"PUser1", "PUser2", "PUser3"};
    for (int i = 0; i < 3; ++i) {
        m_userItems[i] = item(users, userItems[i], kNoUser);
        m_userItems[i]->setCheckable(true);
        m_userItems[i]->setEnabled(false);
        connect(m_userItems[i], &QAction::triggered, this, [this, i] {
            m_engine.ChangeActiveUser(i);
            m_engine.UpdateLabels();
        });
    }
    QAction* activeUser = item(m_iconPop, "PActiveUser", QStringLiteral("Aktiver Benutzer..."));
    activeUser->setVisible(false);
    connect(activeUser, &QAction::triggered, this, [this] { m_engine.PActiveUserClick(); });
    // Not yet built: the settings dialog and the log evaluation.
    item(m_iconPop, "PSettings", QStringLiteral("&Einstellungen..."));
    item(m_iconPop, "PLog", QStringLiteral("&Log-Datei auswerten..."));
    m_iconPop->addSeparator()->setObjectName(QStringLiteral("N2"));
    QAction* help = item(m_iconPop, "PHelp", QStringLiteral("&Hilfe"));
    connect(help, &QAction::triggered, this, [this] { openHelp(QStringLiteral("Willkommen")); });
    QAction* about = item(m_iconPop, "PAbout", QStringLiteral("Ü&ber Tallix"));
    connect(about, &QAction::triggered, this, &TMainForm::PAboutClick);
    m_iconPop->addSeparator()->setObjectName(QStringLiteral("N3"));
    QAction* close = item(m_iconPop, "PClose", QStringLiteral("&Programm beenden"));
    connect(close, &QAction::triggered, this, [this] { m_engine.PCloseClick(); });

    connect(m_iconPop, &QMenu::aboutToShow, this, &TMainForm::IconPopPopup);
    m_tray.setContextMenu(m_iconPop);
}

void TMainForm::IconPopPopup()
{
    // While a dialog of the program is open the menu offers nothing.
    const bool busy = m_engine.st.Busy;
    for (QAction* action : m_iconPop->actions())
        action->setEnabled(!busy);
    if (busy)
        return;
    m_reactivate->setVisible(m_engine.st.ErrorLock);
    for (int i = 0; i < 3; ++i) {
        const QString& name = m_engine.users[static_cast<std::size_t>(i)].Name;
        m_userItems[i]->setEnabled(!name.isEmpty());
        m_userItems[i]->setText(name.isEmpty() ? kNoUser : name);
        m_userItems[i]->setChecked(m_engine.st.ActualUser == i);
    }
    const int active = m_engine.st.ActualUser;
    if (active >= 0 && active < 3)
        return;
    bringToFront();
    MessageBox box;
    box.title = messages::codeTitle(154);
    box.text = QStringLiteral("Es ist ein interner Fehler aufgetreten. Folgende Variable "
                              "verursachte den Fehler\nActualUser: ") +
               QString::number(active) + messages::kContactAuthor;
    box.icon = MessageIcon::Error;
    showMessage(box);
    for (int i = 0; i < 3; ++i) {
        if (!m_engine.users[static_cast<std::size_t>(i)].Name.isEmpty()) {
            m_userItems[i]->setChecked(true);
            break;
        }
    }
}

void TMainForm::start()
{
    m_engine.RunStartup();
}

void TMainForm::shutdown()
{
    m_terminating = true;
    m_scrollTimer.stop();
    m_engine.RunShutdown();
}

void TMainForm::PCostClick()
{
    m_engine.MainBuild(true);
    if (isOverviewShown())
        closeOverview();
    updateLabels();
    restoreApplication();
    m_engine.MainBuild(false);
}

void TMainForm::comeForward()
{
    if (isOverviewShown())
        closeOverview();
    restoreApplication();
    bringToFront();
}

void TMainForm::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    bringToFront();
    if (!m_engine.st.Busy)
        PCostClick();
}

// Closing the window only hides it into the tray, unless the program ends.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_terminating) {
        event->accept();
        return;
    }
    event->ignore();
    AppMinimize();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        AppMinimize();
}

void TMainForm::AppMinimize()
{
    hide();
    if (m_engine.settings.ShowNoHint[0] || m_engine.st.RestoreOnTick)
        return;
    showHint(0);
}

void TMainForm::PAboutClick()
{
    m_engine.MainBuild(true);
    const QString version = m_engine.st.VersionText;
    TFAbout about(version, TFAbout::mailLinkFor(TFAbout::makerEmail(), version), TFAbout::webPage(),
                  isVisible() ? this : nullptr);
    about.exec();
    m_engine.MainBuild(false);
}

void TMainForm::openHelp(const QString& keyword)
{
    QUrl page = QUrl::fromLocalFile(m_files.helpFile);
    page.setFragment(keyword);
    UrlOpener::open(page);
}

void TMainForm::ScrollStatus()
{
    QString caption = m_status->text();
    if (caption.size() > 1)
        m_status->setText(caption.mid(1) + caption.at(0));
}

// ---------------------------------------------------------------------------
// FrontEnd

MessageAnswer TMainForm::showMessage(const MessageBox& box)
{
    return MessageBoxes::show(isVisible() ? this : nullptr, box);
}

void TMainForm::bringToFront()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

void TMainForm::restoreApplication()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    m_engine.st.RestoreOnTick = false;
}

void TMainForm::requestTermination()
{
    m_terminating = true;
    QCoreApplication::exit(0);
}

void TMainForm::showTray(int picture, const QString& tip)
{
    m_tray.setIcon(QIcon(trayPicture(picture)));
    m_tray.setToolTip(tip);
    if (!m_tray.isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        m_tray.show();
}

void TMainForm::removeTray()
{
    m_tray.hide();
}

void TMainForm::showStatus(const StatusView& status)
{
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::Window, status.online ? QColor(Qt::green) : QColor(Qt::red));
    m_status->setPalette(palette);
    m_status->setText(status.caption);
    m_status->setToolTip(status.hint);
    if (status.online)
        m_scrollTimer.start();
    else
        m_scrollTimer.stop();
    setText(m_ratePanel, status.ratePanel);
}

void TMainForm::updateLabels()
{
    const auto& users = m_engine.users;
    double allCost = 0, allTime = 0;
    for (int i = 0; i < 3; ++i) {
        const UserAccount& u = users[static_cast<std::size_t>(i)];
        setText(m_userLabels[i], u.Name.isEmpty() ? kNoUser : u.Name);
        setText(m_userCost[i], m_engine.MoneyText(u.ActualCost));
        setText(m_userTime[i], m_engine.GetTimeString(u.ActualTime));
        setText(m_totalCost[i], m_engine.MoneyText(u.AllCost));
        setText(m_totalTime[i], m_engine.GetTimeString(u.AllTime));
        allCost += u.AllCost;
        allTime += u.AllTime;
    }
    setText(m_allCost, m_engine.MoneyText(allCost));
    setText(m_allTime, m_engine.GetTimeString(allTime));
    setText(m_lastDuration, m_engine.GetTimeString(m_engine.st.LastDuration));
    setText(m_lastCost, m_engine.MoneyText(m_engine.st.LastCost));

    // Each account's share of the sum, as a tooltip; none while the sum is 0.
    const auto shareHints = [](const std::array<QLineEdit*, 3>& fields,
                               const std::array<double, 3>& values) {
        const double sum = values[0] + values[1] + values[2];
        for (std::size_t i = 0; i < 3; ++i) {
            const QString hint = sum != 0
                                     ? QStringLiteral("entspricht ") +
                                           formatFixed(values[i] / sum * 100, 1) + QLatin1Char('%')
                                     : QString();
            if (fields[i]->toolTip() != hint)
                fields[i]->setToolTip(hint);
        }
    };
    const auto column = [&](double UserAccount::*counter) {
        return std::array<double, 3>{users[0].*counter, users[1].*counter, users[2].*counter};
    };
    shareHints(m_userCost, column(&UserAccount::ActualCost));
    shareHints(m_userTime, column(&UserAccount::ActualTime));
    shareHints(m_totalCost, column(&UserAccount::AllCost));
    shareHints(m_totalTime, column(&UserAccount::AllTime));
    // Not yet built: the overview window's texts.
}

void TMainForm::markActiveUser(int account)
{
    if (m_userLabels[account]->font().bold())
        return;
    for (int i = 0; i < 3; ++i) {
        QFont font = m_userLabels[i]->font();
        font.setBold(i == account);
        m_userLabels[i]->setFont(font);
    }
}

void TMainForm::setClearButtonHint(int button, const QString& hint)
{
    m_clearButtons[button]->setToolTip(hint);
}

void TMainForm::setDatePanel(const QString& text)
{
    setText(m_datePanel, text);
}

void TMainForm::setLastStartText(const QString& text)
{
    setText(m_lastStart, text);
}

void TMainForm::setUnitGauge(int maximum, int position)
{
    if (maximum >= 0)
        m_unit->setMaximum(maximum);
    m_unit->setValue(position);
}

void TMainForm::setBusy(bool busy)
{
    centralWidget()->setEnabled(!busy);
    statusBar()->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    // Greyed while busy; back to white afterwards (the limit marks are then
    // painted again from the latches).
    const QString fieldSheet = busy ? QStringLiteral("background: palette(window)") : QString();
    for (auto* fields : {&m_userCost, &m_userTime, &m_totalCost, &m_totalTime})
        for (QLineEdit* edit : *fields)
            edit->setStyleSheet(fieldSheet);
    for (QLineEdit* edit : {m_allCost, m_allTime})
        edit->setStyleSheet(fieldSheet);
    for (QLineEdit* edit : {m_lastStart, m_lastDuration, m_lastCost})
        edit->setStyleSheet(busy ? fieldSheet + QStringLiteral("; color: navy")
                                 : QStringLiteral("color: navy"));
    m_unit->setStyleSheet(busy ? QStringLiteral("QProgressBar { background: palette(window); } "
                                                "QProgressBar::chunk { background: grey; }")
                               : QStringLiteral("QProgressBar { background: white; } "
                                                "QProgressBar::chunk { background: navy; }"));
    if (busy) {
        QPalette palette = m_status->palette();
        palette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
        m_status->setPalette(palette);
        m_status->clear();
        m_status->setToolTip(QString());
        m_scrollTimer.stop();
    }
}

void TMainForm::placeMainWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint stored(m_engine.settings.MainXPos, m_engine.settings.MainYPos);
    move(mainWindowPosition(stored, frameGeometry().size(), screen->size(),
                            screen->availableGeometry()));
}

QPoint TMainForm::mainWindowPos() const
{
    return pos();
}

bool TMainForm::openDocument(const QString& path)
{
    return UrlOpener::open(QUrl::fromLocalFile(path));
}

bool TMainForm::isMainWindowVisible() const
{
    return isVisible();
}

DialogOutcome TMainForm::openUserSelector()
{
    TSelector selector(m_engine, isVisible() ? this : nullptr,
                       [this](const QString& keyword) { openHelp(keyword); });
    selector.exec();
    return DialogOutcome::Shown;
}

DialogOutcome TMainForm::openSettings(int)
{
    // Not yet built: the settings dialog.
    return DialogOutcome::Shown;
}

// Not yet built: the overview window.
bool TMainForm::isOverviewShown() const
{
    return false;
}

void TMainForm::showOverview() {}
void TMainForm::closeOverview() {}
void TMainForm::setOverviewCaptions(const QString&, const QString&) {}
void TMainForm::setOverviewMark(OverviewLabel, bool) {}

void TMainForm::setLimitMark(int fields, bool red)
{
    // While the window is greyed the marks wait; leaving the busy state
    // paints them from the latches.
    if (m_engine.st.Busy)
        return;
    const QString sheet = red ? QStringLiteral("background: red") : QString();
    if (fields == 3) {
        m_allCost->setStyleSheet(sheet);
        m_allTime->setStyleSheet(sheet);
        return;
    }
    m_userCost[fields]->setStyleSheet(sheet);
    m_userTime[fields]->setStyleSheet(sheet);
}

DialogOutcome TMainForm::showHint(int page)
{
    TFInfo hint(page, [this, page](bool noMore) {
        m_engine.settings.ShowNoHint[static_cast<std::size_t>(page)] = noMore;
    });
    hint.exec();
    return DialogOutcome::Shown;
}

DialogOutcome TMainForm::openDisconnectCountdown()
{
    TFDisconnect countdown(m_engine, isVisible() ? this : nullptr);
    countdown.exec();
    return DialogOutcome::Shown;
}

} // namespace tallix
