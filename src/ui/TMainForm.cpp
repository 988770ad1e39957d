#include "ui/TMainForm.h"

#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/FailureReport.h"
#include "engine/WindowPlacement.h"
#include "platform/FreeMemory.h"
#include "ui/Contrast.h"
#include "ui/CounterWidgets.h"
#include "ui/MessageBoxes.h"
#include "ui/TFAbout.h"
#include "ui/TFDisconnect.h"
#include "ui/TFInfo.h"
#include "ui/TFSmallCost.h"
#include "ui/TSelector.h"
#include "ui/TrayPictures.h"
#include "ui/UrlOpener.h"
#include "ui/editor/TNewConnect.h"
#include "ui/settings/TFSettings.h"
#include "ui/showlog/TFShowLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tallix {

namespace {

const QString kNoUser = QStringLiteral("- kein Benutzer -");

// Texts are rewritten on every tick; writing only changes avoids flicker.
void setText(CounterField* field, const QString& text)
{
    if (field->text() != text)
        field->setCounterText(text);
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// A field's background in every state, the disabled one included. Colours
// go into the palette: a style sheet would cost the field its font.
// The background of a counter field, and with it a text colour that reads
// on it under any palette: the field's own colour (property "textColour",
// black unless set) where it reads, black or white otherwise.
void paintField(QLineEdit* edit, const QColor& colour)
{
    const QVariant own = edit->property("textColour");
    const QColor text = readableOn(colour, own.isValid() ? own.value<QColor>() : QColor(Qt::black));
    QPalette palette = edit->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Text, text);
    }
    edit->setPalette(palette);
}

// A counter field changes on every tick. Filled with the colour around it
// (the field paints that into its picture), it covers what lies beneath, so
// the frame it sits in is not painted again with it.
void fillUnderField(QLineEdit* edit)
{
    edit->setBackgroundRole(QPalette::Window);
    edit->setAutoFillBackground(true);
}

// A field wide enough for `sample` in its font, frame and margins included.
int fieldWidthFor(QLineEdit* edit, const QString& sample)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    // Qt keeps two pixels free on either side of the text, and one for the cursor.
    const QSize text(edit->fontMetrics().horizontalAdvance(sample) + 2 * 2 + 1 + margins.left() +
                         margins.right(),
                     edit->fontMetrics().height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
}

} // namespace

TMainForm::TMainForm(Clock& clock, OnlineProbe* probe, EngineFiles files, QWidget* parent)
    : QMainWindow(parent), m_files(files), m_engine(clock, *this, probe, std::move(files))
{
    setObjectName(QStringLiteral("TMainForm"));
    MessageBoxes::setQuitRequested(false);
    MessageBoxes::setOnTheWayOut(false);
    // The layout is drawn for an 11-pixel base font.
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    setWindowTitle(QStringLiteral("Tallix - Kosten-Fenster"));
    setWindowIcon(programIcon());
    // Close and minimise only; Qt adds nothing of its own to a customised title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    buildTrayMenu();
    m_scrollTimer.setObjectName(QStringLiteral("ScrollTimer"));
    m_scrollTimer.setInterval(250);
    connect(&m_scrollTimer, &QTimer::timeout, this, &TMainForm::ScrollStatus);
    connect(&m_tray, &QSystemTrayIcon::activated, this, &TMainForm::trayActivated);
    // Qt shows the icon as a StatusNotifierItem when a watcher for them is on
    // the session bus when the program starts.
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    m_trayIsNotifierItem =
        bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

// The overview belongs to no window; it goes with the program.
TMainForm::~TMainForm()
{
    delete m_small.data();
}

void TMainForm::buildControls()
{
    // Layouts keep the arrangement of the original window at any font size.
    // The counter groups are frames laid behind the fields in one grid, so
    // the account names line up with their rows.
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* outer = new QGridLayout(client);
    outer->setContentsMargins(8, 0, 8, 4);
    outer->setHorizontalSpacing(15);

    auto* status = new QGroupBox(QStringLiteral("Status: "), client);
    status->setObjectName(QStringLiteral("GStatus"));
    outer->addWidget(status, 0, 0, 1, 2);
    auto* grid = new QGridLayout(status);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    // The counters are wide enough for what users add up over the years:
    // six-digit money with its unit, ten thousand hours.
    const auto field = [&](const char* name, int width, const QString& largest) {
        auto* edit = new CounterField(status);
        named(edit, name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAlignment(Qt::AlignRight);
        paintField(edit, Qt::white);
        fillUnderField(edit);
        edit->setFixedWidth(std::max(width, fieldWidthFor(edit, largest)));
        return edit;
    };
    const QString largestMoney = QStringLiteral("999999,99 Euro");
    const QString largestTime = QStringLiteral("9999:59:59");

    // Columns: 0 names; 1..5 the adjustable counters (1 and 5 the frame's
    // inner margins); 6..9 the totals. Rows: 0 titles; 1..3 accounts; 4 the
    // frame's bottom; 5 clear all; 6 its frame's bottom; 7..8 all users.
    auto* adjustable = new QGroupBox(QStringLiteral("Zähler (einstellbar): "), status);
    named(adjustable, "GroupBox3");
    auto* totals = new QGroupBox(QStringLiteral("Gesamtzähler: "), status);
    named(totals, "GroupBox4");
    grid->addWidget(adjustable, 0, 1, 5, 5);
    grid->addWidget(totals, 0, 6, 7, 4);
    grid->setColumnMinimumWidth(1, 0);
    grid->setColumnMinimumWidth(5, 0);
    grid->setRowMinimumHeight(0, 18);
    grid->setRowMinimumHeight(4, 2);
    grid->setRowMinimumHeight(6, 2);

    m_status = new QLabel(QStringLiteral("Offline"), status);
    named(m_status, "Status");
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setAutoFillBackground(true);
    // Fixed in both directions: the text that scrolls through it four times
    // a second then asks nothing of the layout. Its font asks for no shaping
    // where a script needs none (nor kerning then): a step lays it out anew.
    QFont statusFont = m_status->font();
    statusFont.setStyleStrategy(QFont::PreferNoShaping);
    m_status->setFont(statusFont);
    m_status->setFixedSize(81, m_status->sizeHint().height());
    grid->addWidget(m_status, 0, 0, Qt::AlignBottom);

    const char* userLabels[] = {"LUser1", "LUser2", "LUser3"};
    const char* userCost[] = {"EUser1", "EUser2", "EUser3"};
    const char* userTime[] = {"ETime1", "ETime2", "ETime3"};
    const char* clear[] = {"BUser1", "BUser2", "BUser3"};
    const QString clearCaptions[] = {QStringLiteral("&Löschen"), QStringLiteral("L&öschen"),
                                     QStringLiteral("Lö&schen")};
    const char* totalCost[] = {"EUserAll1", "EUserAll2", "EUserAll3"};
    const char* totalTime[] = {"ETimeAll1", "ETimeAll2", "ETimeAll3"};
    for (int i = 0; i < 3; ++i) {
        const int row = 1 + i;
        m_userNames[static_cast<std::size_t>(i)] = kNoUser;
        m_userLabels[i] = new QLabel(kNoUser, status);
        named(m_userLabels[i], userLabels[i]);
        // A long name is cut, not let to push the counters aside.
        m_userLabels[i]->setFixedWidth(97);
        grid->addWidget(m_userLabels[i], row, 0);
        m_userCost[i] = field(userCost[i], 73, largestMoney);
        m_userTime[i] = field(userTime[i], 60, largestTime);
        m_clearButtons[i] = new QPushButton(clearCaptions[i], status);
        named(m_clearButtons[i], clear[i]);
        connect(m_clearButtons[i], &QPushButton::clicked, this,
                [this, i] { m_engine.BUserClick(i); });
        m_totalCost[i] = field(totalCost[i], 73, largestMoney);
        m_totalTime[i] = field(totalTime[i], 60, largestTime);
        grid->addWidget(m_userCost[i], row, 2);
        grid->addWidget(m_userTime[i], row, 3);
        grid->addWidget(m_clearButtons[i], row, 4);
        grid->addWidget(m_totalCost[i], row, 7);
        grid->addWidget(m_totalTime[i], row, 8);
    }
    m_clearButtons[3] = new QPushButton(QStringLiteral("Lös&chen"), status);
    named(m_clearButtons[3], "BDeleteAll");
    connect(m_clearButtons[3], &QPushButton::clicked, this, [this] { m_engine.BDeleteAllClick(); });
    grid->addWidget(m_clearButtons[3], 5, 7, 1, 2);

    auto* unitLabel = new QLabel(QStringLiteral("Aktuelle Einheit:"), status);
    named(unitLabel, "LAUnit");
    grid->addWidget(unitLabel, 7, 0, 1, 2);
    m_unit = new UnitGauge(status);
    named(m_unit, "PUnit");
    m_unit->setTextVisible(false);
    m_unit->setFixedSize(129, 11);
    m_unit->setRange(0, 1);
    m_unit->setValue(0);
    grid->addWidget(m_unit, 8, 0, 1, 3);
    auto* allLabel = new QLabel(QStringLiteral("Gesamtzähler für alle Benutzer:"), status);
    named(allLabel, "LUserAll");
    allLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(allLabel, 7, 2, 2, 5);
    // The label reaches under the gauge's end; kept beneath it, it is not
    // painted again with the gauge.
    allLabel->stackUnder(m_unit);
    m_allCost = field("EUserAll", 73, largestMoney);
    m_allTime = field("ETimeAll", 60, largestTime);
    grid->addWidget(m_allCost, 7, 7, 2, 1);
    grid->addWidget(m_allTime, 7, 8, 2, 1);

    auto* last = new QGroupBox(QStringLiteral("Letzte Verbindung: "), client);
    named(last, "GLastConnection");
    outer->addWidget(last, 1, 0);
    auto* lastGrid = new QGridLayout(last);
    const char* lastLabels[] = {"LLastStart", "LLastDuration", "LLastCost"};
    const QString lastCaptions[] = {QStringLiteral("Letzter Verbindungsaufbau:"),
                                    QStringLiteral("Gesamtdauer:"),
                                    QStringLiteral("Gesamtkosten:")};
    const char* lastFields[] = {"ELastStart", "ELastDuration", "ELastCost"};
    std::array<CounterField*, 3> lastEdits{};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(lastCaptions[i], last);
        named(caption, lastLabels[i]);
        lastGrid->addWidget(caption, i, 0);
        lastEdits[i] = new CounterField(last);
        named(lastEdits[i], lastFields[i]);
        lastEdits[i]->setReadOnly(true);
        lastEdits[i]->setFocusPolicy(Qt::NoFocus);
        lastEdits[i]->setMinimumWidth(145);
        // Blue text on white; greyed with the rest while busy.
        lastEdits[i]->setProperty("textColour", QColor(Qt::blue));
        paintField(lastEdits[i], Qt::white);
        fillUnderField(lastEdits[i]);
        lastGrid->addWidget(lastEdits[i], i, 1);
    }
    m_lastStart = lastEdits[0];
    m_lastDuration = lastEdits[1];
    m_lastCost = lastEdits[2];

    // Names for screen readers: what each field holds and for whom. The
    // per-account ones follow the account names (showUserName).
    m_status->setAccessibleName(QStringLiteral("Verbindungsstatus"));
    m_unit->setAccessibleName(QStringLiteral("Aktuelle Einheit"));
    m_allCost->setAccessibleName(QStringLiteral("Gesamtkosten aller Benutzer"));
    m_allTime->setAccessibleName(QStringLiteral("Gesamtzeit aller Benutzer"));
    m_clearButtons[3]->setAccessibleName(QStringLiteral("Gesamtzähler aller Benutzer löschen"));
    m_lastStart->setAccessibleName(QStringLiteral("Letzter Verbindungsaufbau"));
    m_lastDuration->setAccessibleName(QStringLiteral("Gesamtdauer der letzten Verbindung"));
    m_lastCost->setAccessibleName(QStringLiteral("Gesamtkosten der letzten Verbindung"));
    for (int i = 0; i < 3; ++i)
        nameAccountControls(i);

    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->setSpacing(6);
    buttonColumn->addSpacing(8);
    const char* buttons[] = {"BActiveUser", "BSmallWindow", "BSettings", "BLog"};
    const QString captions[] = {
        QStringLiteral("&Aktiver Benutzer..."), QStringLiteral("&Übersichts-Fenster"),
        QStringLiteral("&Einstellungen..."), QStringLiteral("&Log-Datei auswerten...")};
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_DialogApplyButton, QStyle::SP_TitleBarNormalButton,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(style()->standardIcon(pictures[i]), captions[i], client);
        named(button, buttons[i]);
        button->setMinimumWidth(145);
        buttonColumn->addWidget(button);
    }
    buttonColumn->addStretch();
    outer->addLayout(buttonColumn, 1, 1);
    connect(client->findChild<QPushButton*>(QStringLiteral("BActiveUser")), &QPushButton::clicked,
            this, [this] { m_engine.PActiveUserClick(); });
    connect(client->findChild<QPushButton*>(QStringLiteral("BSettings")), &QPushButton::clicked,
            this, &TMainForm::PSettingsClick);
    connect(client->findChild<QPushButton*>(QStringLiteral("BLog")), &QPushButton::clicked, this,
            &TMainForm::PLogClick);
    connect(client->findChild<QPushButton*>(QStringLiteral("BSmallWindow")), &QPushButton::clicked,
            this, &TMainForm::PSmallCostClick);

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    // The panels keep their widths whatever text they are given.
    m_ratePanel = new QLabel(statusBar());
    m_ratePanel->setObjectName(QStringLiteral("StatusBarPanel0"));
    m_ratePanel->setFixedWidth(250);
    m_ratePanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_datePanel = new QLabel(statusBar());
    m_datePanel->setObjectName(QStringLiteral("StatusBarPanel1"));
    m_datePanel->setMinimumWidth(250);
    m_datePanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_datePanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(m_ratePanel);
    statusBar()->addWidget(m_datePanel, 1);
    // One size for good: a window manager then offers no maximise.
    adjustSize();
    setFixedSize(sizeHint());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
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
    QAction* small = item(m_iconPop, "PSmallCost", QStringLiteral("&Übersichts-Fenster"));
    connect(small, &QAction::triggered, this, &TMainForm::PSmallCostClick);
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
    QAction* settings = item(m_iconPop, "PSettings", QStringLiteral("&Einstellungen..."));
    connect(settings, &QAction::triggered, this, &TMainForm::PSettingsClick);
    QAction* log = item(m_iconPop, "PLog", QStringLiteral("&Log-Datei auswerten..."));
    connect(log, &QAction::triggered, this, &TMainForm::PLogClick);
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

namespace {
std::function<bool()>& trayProbe()
{
    static std::function<bool()> probe;
    return probe;
}

const char kNoTrayNotice[] =
    "Es wurde kein Infobereich (System-Tray) gefunden, in dem Tallix sein Symbol zeigen kann.\n\n"
    "Tallix läuft weiter in diesem Kosten-Fenster; minimieren legt es in die Taskleiste. "
    "Sobald ein Infobereich erscheint, zeigt Tallix dort sein Symbol.";
} // namespace

bool TMainForm::trayAvailable()
{
    return trayProbe() ? trayProbe()() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TMainForm::setTrayAvailability(std::function<bool()> probe)
{
    trayProbe() = std::move(probe);
}

void TMainForm::start()
{
    MessageBoxes::setOnTheWayOut(true); // a start that fails ends the program
    m_engine.RunStartup();
    MessageBoxes::setOnTheWayOut(false);
    if (!m_terminating && !trayAvailable())
        noTrayAtStart();
}

// Without a notification area the icon cannot show the program: the cost
// window stays up and says so once. The icon stays asked for, so Qt docks it
// as soon as a tray appears; the notice then goes.
void TMainForm::noTrayAtStart()
{
    std::fputs("Tallix: Kein Infobereich (System-Tray) gefunden; das Kosten-Fenster bleibt "
               "geöffnet.\n",
               stderr);
    restoreApplication();
    bringToFront();
    auto* notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Tallix - Information"),
                                   QString::fromUtf8(kNoTrayNotice), QMessageBox::Ok, this);
    notice->setObjectName(QStringLiteral("NoTrayNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setModal(false);
    notice->show();
    m_noTrayNotice = notice;
    auto* watch = new QTimer(this);
    watch->setInterval(1000);
    connect(watch, &QTimer::timeout, this, [this, watch] {
        if (!trayAvailable())
            return;
        watch->deleteLater();
        if (m_noTrayNotice)
            m_noTrayNotice->close();
    });
    watch->start();
}

void TMainForm::shutdown()
{
    m_terminating = true;
    MessageBoxes::setOnTheWayOut(true);
    m_scrollTimer.stop();
    m_engine.RunShutdown();
}

void TMainForm::PCostClick()
{
    m_engine.MainBuild(true);
    if (isOverviewShown())
        closeOverview();
    m_engine.UpdateLabels();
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
    // A StatusNotifierItem host (Plasma, GNOME's AppIndicator extension)
    // sends one "Activate" for what is a double click elsewhere.
    const bool open = reason == QSystemTrayIcon::DoubleClick ||
                      (reason == QSystemTrayIcon::Trigger && m_trayIsNotifierItem);
    if (!open)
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
    // With no tray to hold it, the window goes to the task bar instead of
    // out of reach.
    if (!trayAvailable()) {
        if (!isMinimized())
            showMinimized();
        return;
    }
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
    if (UrlOpener::open(page))
        return;
    // No browser took the page: say where it is, so it can be opened by hand.
    bringToFront();
    MessageBox box;
    box.title = QStringLiteral("Tallix - Fehler aufgetreten");
    box.text = QStringLiteral("Bei dem Versuch, die Hilfe in Ihrem Internet-Browser anzuzeigen, "
                              "ist ein Fehler aufgetreten. Bitte öffnen Sie die Seite\n\"") +
               QDir::toNativeSeparators(m_files.helpFile) +
               QStringLiteral("\"\nselbst in Ihrem Browser.");
    box.icon = MessageIcon::Error;
    showMessage(box);
}

void TMainForm::ScrollStatus()
{
    guarded(*this, "ScrollStatus", [&](int&) {
        const QString caption = m_status->text();
        if (caption.size() > 1)
            m_status->setText(caption.mid(1) + caption.at(0));
    });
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

// A quit (the tray menu, a failure, SIGTERM at logout) ends the main loop
// only. QCoreApplication::exit would end every modal loop too, now and
// later: each message on the way out would be gone before it was seen, and
// each question would read as "No", whatever that switches off.
void TMainForm::requestTermination()
{
    m_terminating = true;
    MessageBoxes::setQuitRequested(true);
    // Dialogs open now close as with "Abbrechen", which changes nothing.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog))
            dialog->reject();
    }
    if (m_mainLoop)
        m_mainLoop->exit(0);
}

void TMainForm::runMainLoop()
{
    if (m_terminating)
        return;
    QEventLoop loop;
    m_mainLoop = &loop;
    loop.exec();
    m_mainLoop = nullptr;
}

// Called on every tick; the tray is told only what changed.
void TMainForm::showTray(int picture, const QString& tip)
{
    if (picture != m_trayPicture) {
        m_trayPicture = picture;
        // The tray's picture is the program's icon, on the windows and in
        // the task bar too.
        const QIcon icon(trayPicture(picture));
        m_tray.setIcon(icon);
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
        if (m_small)
            m_small->setWindowIcon(icon);
    }
    if (tip != m_trayTip) {
        m_trayTip = tip;
        m_tray.setToolTip(tip);
    }
    // Shown even while there is no tray: Qt docks it when one appears.
    if (!m_tray.isVisible())
        m_tray.show();
}

void TMainForm::removeTray()
{
    m_tray.hide();
}

void TMainForm::showStatus(const StatusView& status)
{
    QPalette palette = m_status->palette();
    const QColor ground = status.online ? QColor(Qt::green) : QColor(Qt::red);
    palette.setColor(QPalette::Window, ground);
    palette.setColor(QPalette::WindowText, readableOn(ground, Qt::black));
    m_status->setPalette(palette);
    m_status->setText(status.caption);
    m_status->setToolTip(status.hint);
    m_statusOnline = status.online;
    // Scrolling nobody sees would wake the program four times a second.
    if (status.online && isVisible())
        m_scrollTimer.start();
    else
        m_scrollTimer.stop();
    setText(m_ratePanel, status.ratePanel);
}

// While the window is hidden the ticks leave its fields alone; showing it
// brings them up to date.
void TMainForm::updateLabels()
{
    if (isVisible())
        refreshLabels();
    else
        m_labelsStale = true;
    if (isOverviewShown())
        m_small->ShowSmallWindow();
}

void TMainForm::showMoney(CounterField* field, CounterText& shown, double value)
{
    const int round = m_engine.settings.Round;
    if (shown.value == value && shown.round == round && shown.unit == m_engine.settings.Einheit)
        return;
    shown = {value, round, m_engine.settings.Einheit};
    setText(field, m_engine.MoneyText(value));
}

void TMainForm::showTime(CounterField* field, CounterText& shown, double value)
{
    if (shown.value == value)
        return;
    shown.value = value;
    setText(field, m_engine.GetTimeString(value));
}

void TMainForm::refreshLabels()
{
    m_labelsStale = false;
    const auto& users = m_engine.users;
    double allCost = 0, allTime = 0;
    for (int i = 0; i < 3; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const UserAccount& u = users[a];
        m_userNames[a] = u.Name.isEmpty() ? kNoUser : u.Name;
        showUserName(i);
        showMoney(m_userCost[i], m_shownCounters[a], u.ActualCost);
        showTime(m_userTime[i], m_shownCounters[3 + a], u.ActualTime);
        showMoney(m_totalCost[i], m_shownCounters[6 + a], u.AllCost);
        showTime(m_totalTime[i], m_shownCounters[9 + a], u.AllTime);
        allCost += u.AllCost;
        allTime += u.AllTime;
    }
    showMoney(m_allCost, m_shownCounters[12], allCost);
    showTime(m_allTime, m_shownCounters[13], allTime);
    showTime(m_lastDuration, m_shownCounters[14], m_engine.st.LastDuration);
    showMoney(m_lastCost, m_shownCounters[15], m_engine.st.LastCost);

    // Each account's share of the sum, as a tooltip; none while the sum is 0.
    // A share is shown to a tenth of a percent; while it stays well inside
    // the tenth it was last shown in (the time counters move it a little on
    // every tick), its hint is not made again.
    const auto shareHints = [](const std::array<CounterField*, 3>& fields,
                               const std::array<double, 3>& values, ShownShares& shown) {
        if (values == shown.values)
            return;
        shown.values = values;
        const double sum = values[0] + values[1] + values[2];
        for (std::size_t i = 0; i < 3; ++i) {
            const double share = sum != 0 ? values[i] / sum * 100 : 0;
            const double tenths = std::floor(share * 10 + 0.5);
            const double fromEdge = share * 10 + 0.5 - tenths;
            // (Shares beyond a million percent, of sums that nearly cancel,
            // round to 15 digits coarser than the edges allow for.)
            const bool clear = std::abs(share) < 1e6 && fromEdge > 1e-6 && fromEdge < 1 - 1e-6;
            if (clear && shown.sum[i] == (sum != 0) && shown.tenths[i] == tenths)
                continue;
            shown.sum[i] = sum != 0;
            shown.tenths[i] = clear ? tenths : std::numeric_limits<double>::quiet_NaN();
            const QString hint =
                sum != 0 ? QStringLiteral("entspricht ") + formatFixed(share, 1) + QLatin1Char('%')
                         : QString();
            if (fields[i]->toolTip() != hint)
                fields[i]->setToolTip(hint);
        }
    };
    const auto column = [&](double UserAccount::*counter) {
        return std::array<double, 3>{users[0].*counter, users[1].*counter, users[2].*counter};
    };
    shareHints(m_userCost, column(&UserAccount::ActualCost), m_hintedShares[0]);
    shareHints(m_userTime, column(&UserAccount::ActualTime), m_hintedShares[1]);
    shareHints(m_totalCost, column(&UserAccount::AllCost), m_hintedShares[2]);
    shareHints(m_totalTime, column(&UserAccount::AllTime), m_hintedShares[3]);
}

void TMainForm::markActiveUser(int account)
{
    if (m_userLabels[account]->font().bold())
        return;
    for (int i = 0; i < 3; ++i) {
        QFont font = m_userLabels[i]->font();
        font.setBold(i == account);
        m_userLabels[i]->setFont(font);
        showUserName(i); // bold runs wider
    }
}

// The name as far as it fits its label, the whole of it as the hint then.
void TMainForm::showUserName(int account)
{
    QLabel* label = m_userLabels[account];
    const QString& name = m_userNames[static_cast<std::size_t>(account)];
    ShownName& shown = m_shownNames[static_cast<std::size_t>(account)];
    const int width = label->contentsRect().width();
    if (shown.name == name && shown.width == width && shown.font == label->font())
        return;
    shown = {name, width, label->font()};
    const QString elided = label->fontMetrics().elidedText(name, Qt::ElideRight, width);
    setText(label, elided);
    const QString hint = elided == name ? QString() : name;
    if (label->toolTip() != hint)
        label->setToolTip(hint);
    nameAccountControls(account);
}

void TMainForm::nameAccountControls(int account)
{
    const std::size_t i = static_cast<std::size_t>(account);
    const QString& name = m_userNames[i];
    const QString who =
        name.isEmpty() || name == kNoUser ? QStringLiteral("Benutzer %1").arg(account + 1) : name;
    const auto nameIt = [](QWidget* widget, const QString& text) {
        if (widget->accessibleName() != text)
            widget->setAccessibleName(text);
    };
    nameIt(m_userCost[i], QStringLiteral("Einstellbare Kosten von ") + who);
    nameIt(m_userTime[i], QStringLiteral("Einstellbare Zeit von ") + who);
    nameIt(m_totalCost[i], QStringLiteral("Gesamtkosten von ") + who);
    nameIt(m_totalTime[i], QStringLiteral("Gesamtzeit von ") + who);
    nameIt(m_clearButtons[i],
           QStringLiteral("Einstellbaren Zähler von ") + who + QStringLiteral(" löschen"));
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
    m_unit->setProgress(maximum, position);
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
    const QColor colour =
        busy ? palette().color(QPalette::Active, QPalette::Window) : QColor(Qt::white);
    for (auto* fields : {&m_userCost, &m_userTime, &m_totalCost, &m_totalTime})
        for (QLineEdit* edit : *fields)
            paintField(edit, colour);
    for (QLineEdit* edit : {m_allCost, m_allTime, m_lastStart, m_lastDuration, m_lastCost})
        paintField(edit, colour);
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
        m_statusOnline = false; // until leaving the busy state sets the status again
        m_scrollTimer.stop();
        // Leaving the busy state paints the overview's marks from the latches.
        if (isOverviewShown())
            for (const auto label : {OverviewLabel::LCost, OverviewLabel::LDuration,
                                     OverviewLabel::LACost, OverviewLabel::LADuration})
                m_small->setMark(label, false);
    }
}

void TMainForm::placeMainWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint stored(m_engine.settings.MainXPos, m_engine.settings.MainYPos);
    const QPoint position = mainWindowPosition(stored, frameGeometry().size(), screen->size(),
                                               screen->availableGeometry());
    move(position);
    m_placeAgainWhenFramed = position != stored;
}

// The window manager's frame is known only once the window is shown; a window
// placed in the corner is moved up and left by it then.
void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_labelsStale)
        refreshLabels();
    if (m_statusOnline)
        m_scrollTimer.start();
    if (!m_placeAgainWhenFramed)
        return;
    m_placeAgainWhenFramed = false;
    QTimer::singleShot(100, this, [this] {
        if (frameGeometry().size() != size())
            placeMainWindow();
        m_placeAgainWhenFramed = false;
    });
}

void TMainForm::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    m_scrollTimer.stop();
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

// Every opener of the settings keeps the overview's place and lays it out
// for the settings it comes back with.
DialogOutcome TMainForm::openSettings(int page)
{
    if (isOverviewShown())
        m_small->storePosition();
    {
        TFSettings dialog(m_engine, TFSettings::defaultAutostart(m_engine),
                          isVisible() ? this : nullptr);
        dialog.setEditor(TNewConnect::editor(m_engine));
        // The log evaluation reads the log path entered in the dialog, which
        // becomes LogPath only on OK.
        dialog.setLogViewer(
            [this, &dialog] { return openLogViewer(dialog.state().logPath, &dialog); });
        dialog.setCurrentPage(page);
        dialog.exec();
    }
    if (isOverviewShown()) {
        m_small->SizeSmallWindow();
        m_small->ResetSmallWindow();
    }
    return DialogOutcome::Shown;
}

void TMainForm::PSettingsClick()
{
    if (m_engine.st.Busy)
        return;
    m_engine.MainBuild(true);
    m_engine.UpdateLabels();
    if (m_engine.OpenSettingsDialog(TFSettings::General) == DialogOutcome::NotCreated) {
        reportNotCreated(*this, 7200);
    }
    m_engine.TimerTimer();
    m_engine.UpdateLabels();
    m_engine.CheckLimits();
    setDatePanel(m_engine.DatePanelText(m_engine.clock().now()));
    m_engine.UpdateTray(m_engine.st.WasOnline ? 0 : 1);
    m_engine.MainBuild(false);
}

DialogOutcome TMainForm::openLogViewer(const QString& path, QWidget* parent)
{
    // The window shows the records handed to the log so far.
    m_engine.flushLog();
    {
        TFShowLog dialog(m_engine.settings, path, m_engine.clock().now(), parent,
                         [this](const QString& keyword) { openHelp(keyword); });
        dialog.exec();
    }
    // The window may have held a long log several times over.
    releaseFreeMemory();
    return DialogOutcome::Shown;
}

void TMainForm::PLogClick()
{
    if (m_engine.st.Busy)
        return;
    m_engine.MainBuild(true);
    if (openLogViewer(m_engine.settings.LogPath, isVisible() ? this : nullptr) ==
        DialogOutcome::NotCreated) {
        bringToFront();
        MessageBox box;
        box.title = messages::codeTitle(2100);
        box.text = QStringLiteral("Es ist nicht genügend Speicherplatz vorhanden, sodass der "
                                  "Dialog nicht aufgerufen werden konnte.") +
                   messages::kContactAuthor;
        box.icon = MessageIcon::Error;
        showMessage(box);
    }
    m_engine.MainBuild(false);
}

// ---------------------------------------------------------------------------
// The overview window

TFSmallCost* TMainForm::overview() const
{
    return m_small;
}

bool TMainForm::isOverviewShown() const
{
    return m_small && m_small->overviewShown();
}

void TMainForm::showOverview()
{
    ShowSmallWindow();
}

void TMainForm::PSmallCostClick()
{
    m_engine.MainBuild(true);
    ShowSmallWindow();
    m_engine.MainBuild(false);
}

void TMainForm::ShowSmallWindow()
{
    guarded(*this, "ShowSmallWindow", [&](int& step) {
        step = 0;
        if (isOverviewShown())
            return;
        step = 1;
        const Settings& s = m_engine.settings;
        // The connection alone is not worth a window.
        if (!(s.OvActualCost || s.OvActualDuration || s.OvActualAllCost || s.OvActualAllDuration ||
              s.OvAllCost || s.OvAllDuration || s.OvLastCost || s.OvLastDuration)) {
            bringToFront();
            MessageBox box;
            box.title = QStringLiteral("Tallix - Information");
            box.text = QStringLiteral("Sie haben in den Einstellungen keine Anzeige für das "
                                      "Übersichts-Fenster aktiviert. Aus diesem Grund kann dieses "
                                      "Fenster nicht angezeigt werden.");
            box.icon = MessageIcon::Information;
            showMessage(box);
            return;
        }
        step = 2;
        m_costWindowWasVisible = isVisible();
        if (m_costWindowWasVisible)
            AppMinimize();
        step = 3;
        TFSmallCost* small = nullptr;
        try {
            small = new TFSmallCost(m_engine);
        } catch (const std::bad_alloc&) {
            reportNotCreated(*this, 7300);
            return;
        }
        delete m_small.data(); // one that closed but is not freed yet
        m_small = small;
        connect(small, &TFSmallCost::closing, this, &TMainForm::overviewClosing);
        connect(small, &TFSmallCost::settingsRequested, this, &TMainForm::overviewSettings);
        small->SizeSmallWindow();
        small->show();
        hide();
        m_engine.UpdateLabels();
    });
}

void TMainForm::overviewClosing()
{
    // At the end of the program the cost window stays where it is.
    if (m_costWindowWasVisible && !m_terminating)
        restoreApplication();
}

void TMainForm::closeOverview()
{
    if (isOverviewShown())
        m_small->close();
}

void TMainForm::overviewSettings()
{
    if (!isOverviewShown() || m_engine.st.Busy)
        return;
    const QPointer<TFSmallCost> small = m_small;
    small->setBusy(true);
    m_engine.MainBuild(true);
    const int trayIcons = m_engine.settings.TrayIconIndex;
    if (m_engine.OpenSettingsDialog(TFSettings::Overview) == DialogOutcome::NotCreated) {
        reportNotCreated(*this, 7500);
    } else if (m_engine.settings.TrayIconIndex != trayIcons) {
        m_engine.UpdateTray(m_engine.st.WasOnline ? 0 : 1);
    }
    m_engine.MainBuild(false);
    // A tick during the dialog may have closed the window.
    if (small)
        small->setBusy(false);
}

void TMainForm::setOverviewCaptions(const QString& actual, const QString& total)
{
    if (isOverviewShown())
        m_small->setCaptions(actual, total);
}

void TMainForm::setOverviewMark(OverviewLabel label, bool red)
{
    if (isOverviewShown())
        m_small->setMark(label, red);
}

void TMainForm::setLimitMark(int fields, bool red)
{
    // While the window is greyed the marks wait; leaving the busy state
    // paints them from the latches.
    if (m_engine.st.Busy)
        return;
    const QColor colour = red ? QColor(Qt::red) : QColor(Qt::white);
    if (fields == 3) {
        paintField(m_allCost, colour);
        paintField(m_allTime, colour);
        return;
    }
    paintField(m_userCost[fields], colour);
    paintField(m_userTime[fields], colour);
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

void TMainForm::notify(const Notice& notice)
{
    if (!m_tray.isVisible())
        return;
    m_tray.showMessage(notice.summary, notice.body,
                       notice.urgency == NoticeUrgency::Critical ? QSystemTrayIcon::Warning
                                                                 : QSystemTrayIcon::Information,
                       10000);
}

} // namespace tallix
