/*
 * Builds and runs a small frameless window that shows cost and time counters from the charge
 * engine. The constructor creates the widgets and the menu; SizeSmallWindow then places them by
 * hand from the measured text widths, since no Qt layout is used. ShowSmallWindow rewrites changed
 * texts and falls back to a full layout when a line appears, goes or outgrows its room.
 * ResetSmallWindow follows such a layout to pull the grown window back into the work area. All
 * three draw on the engine's settings, accounts and connection state, and the window's position is
 * written back to those settings before a new layout and on closing.
 */
#include "ui/TFSmallCost.h"

#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"
#include "engine/WindowPlacement.h"
#include "ui/Contrast.h"
#include "ui/TrayPictures.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

namespace tallix {

namespace {

// The overview stays on top of all other windows, and so would lie over a
// dialog or message the program opens while the cost window is hidden (the
// settings from its own menu or the tray's, a question, a countdown). Such a
// window, opened without an owner, is made the overview's own: the window
// manager keeps a window above the one it belongs to.
class StrayDialogKeeper : public QObject
{
public:
    // Being a child of the overview, the keeper is deleted along with it and needs no other owner.
    // Installed on the application object, the filter sees the events of the other widgets too,
    // not just the overview's.
    explicit StrayDialogKeeper(QWidget* overview) : QObject(overview), m_overview(overview)
    {
        qApp->installEventFilter(this);
    }
    ~StrayDialogKeeper() override { qApp->removeEventFilter(this); }

    // Only watches: each path returns false, so the event still reaches its receiver. The event
    // type is tested first because a filter on the application runs for a great many events.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shown before the window system maps the window: it comes up
        // belonging to the overview.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Left alone are dialogs embedded in another widget, dialogs that already have a parent,
        // and the case where the overview is hidden or has no native window that could own
        // anything.
        if (!dialog || !dialog->isWindow() || dialog->parentWidget() || !m_overview->isVisible() ||
            !m_overview->windowHandle())
            return false;
        QWindow* window = dialog->windowHandle();
        // An owner that was set explicitly on the native window is kept.
        if (window && !window->transientParent())
            window->setTransientParent(m_overview->windowHandle());
        return false;
    }

private:
    // Also this object's QObject parent, so the pointer is not owned here.
    QWidget* m_overview;
};

// One mover shared by all overviews, created on first use. While it is empty, eventFilter starts
// the system's own move.
TFSmallCost::Mover& mover()
{
    static TFSmallCost::Mover instance;
    return instance;
}

// The values are drawn in a 13-pixel sans-serif font; where "MS Sans Serif"
// is missing the system's sans-serif takes its place.
QFont valueFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The overview's own colours (teal, blue, navy, red) where they stand out
// from the desktop's background at least 3:1; black or white where they do
// not (navy on dark grey). Teal and red on a light grey stay below 4.5:1.
void setTextColour(QWidget* widget, const QColor& wanted)
{
    const QColor ground = QApplication::palette().color(QPalette::Window);
    const QColor colour =
        contrastRatio(wanted, ground) >= kLargeTextContrast ? wanted : readableOn(ground, wanted);
    // Starts from the widget's present palette and writes only the active and inactive groups, so
    // the disabled colours stay as they were. The colour is worked out once, at the call, from the
    // application palette of that moment.
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, colour);
    widget->setPalette(palette);
}

// A caption with a very long account name would make the window wider than
// the screen: it ends in "…" beyond about 48 characters, and the whole
// caption is the box's hint.
void setBoxTitle(QGroupBox* box, const QString& title)
{
    // With an average character width of 6 pixels, for example, the room is 288 pixels. It is a
    // pixel limit, so a title of narrow letters may hold more than 48 characters.
    const int room = box->fontMetrics().averageCharWidth() * 48;
    const QString trimmed = title.trimmed();
    const QString elided = box->fontMetrics().elidedText(trimmed, Qt::ElideRight, room);
    // elidedText returns the text unchanged when it fits, so equality means nothing was cut. The
    // untrimmed title is then used, and a hint left from an earlier, longer name is cleared.
    if (elided == trimmed) {
        box->setTitle(title);
        box->setToolTip(QString());
        return;
    }
    // Puts back the trailing space that trimming removed, so a cut caption keeps the same gap
    // before the frame line as a whole one.
    box->setTitle(elided + QLatin1Char(' '));
    box->setToolTip(trimmed);
}

// A label takes the size of its text.
void autoSize(QLabel* label)
{
    // The labels are in no layout, so setText alone would leave them at their old size. Call this
    // after each change of text or font that should show in full.
    label->resize(label->sizeHint());
}

// Texts are refreshed on every tick; only changes are written.
bool setText(QLabel* label, const QString& text)
{
    // The result tells the caller whether the text changed, so that a label is measured again only
    // when needed.
    if (label->text() == text)
        return false;
    label->setText(text);
    return true;
}

// An empty hint removes one set earlier, for instance when the accounts' sum has gone back to 0.
void setHint(QWidget* widget, const QString& hint)
{
    if (widget->toolTip() != hint)
        widget->setToolTip(hint);
}

// "entspricht 42,0%": the active account's share of the three accounts'
// sum; nothing while the sum is 0.
QString shareHint(double active, const std::array<double, 3>& values)
{
    // With 4.2 for the active account and a sum of 10, the result is 4.2 / 10 * 100 = 42.0
    // percent. The test for 0 keeps the division defined before anything has been counted.
    const double sum = values[0] + values[1] + values[2];
    if (sum == 0)
        return {};
    return QStringLiteral("entspricht ") + formatFixed(active / sum * 100, 1) + QLatin1Char('%');
}

// A frame whose etched line runs through the middle of its caption, so the
// values 14 pixels below its top sit inside it whatever the style does.
class SmallGroup : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    // The base class is not called, so the style draws neither frame nor title and the whole look
    // comes from here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        // The top line lies at half the font height: with a height of 14 it runs at y = 7, through
        // the middle of the caption.
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(palette().color(QPalette::Dark));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the shrinking. In a box 100 pixels wide the dark lines span x 0 to 98 and
        // the light ones 1 to 99; this offset by one pixel gives the etched look, and nothing is
        // cut off at the edge.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        if (title().isEmpty())
            return;
        const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
        // Erases the frame line behind the caption, with 2 pixels to spare on both sides. It must
        // come after the frame and before the text.
        painter.fillRect(caption.adjusted(-2, 0, 2, 0), palette().brush(QPalette::Window));
        // WindowText is one of the roles setTextColour writes, so the caption takes the group's
        // own colour.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
    }
};

} // namespace

// Takes effect for all overviews from their next mouse press, because the mover is shared and
// looked up at each press.
void TFSmallCost::setMover(Mover m)
{
    mover() = std::move(m);
}

// The order matters: the base font is set before the children exist so that they inherit it, and
// applyCursors uses the widgets buildControls creates. No size is set here; SizeSmallWindow has to
// run before the window is shown, as FormShow places it by its size.
TFSmallCost::TFSmallCost(ChargeEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_engine(engine)
{
    setObjectName(QStringLiteral("TFSmallCost"));
    setWindowTitle(QStringLiteral("Tallix - Kleines Kosten-Fenster"));
    // The tray's current picture once there is one.
    setWindowIcon(QApplication::windowIcon().isNull() ? programIcon() : QApplication::windowIcon());
    // Closing destroys the window, so a pointer kept elsewhere must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    new StrayDialogKeeper(this);
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    buildControls();
    buildMenu();
    applyCursors();
}

void TFSmallCost::buildControls()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel->setLineWidth(1);
    // The panel and its labels cover the window, so presses land on them and not on the window
    // itself. Each child that should drag the window therefore needs this filter.
    m_panel->installEventFilter(this);

    struct Spec
    {
        const char* box;
        const char* cost;
        const char* duration;
        bool Settings::*costSwitch;
        bool Settings::*durationSwitch;
        QColor colour;
    };
    // The position in this table is the group number used by caption, texts, setMark and
    // applyCursors. Reordering the rows means changing all of those, and there must be a row for
    // each element of m_groups.
    const Spec specs[] = {
        {"GActual", "LCost", "LDuration", &Settings::OvActualCost, &Settings::OvActualDuration,
         QColor(0, 128, 128)},
        {"GActualAll", "LAllCost", "LAllDuration", &Settings::OvActualAllCost,
         &Settings::OvActualAllDuration, QColor(0, 0, 255)},
        {"GAll", "LACost", "LADuration", &Settings::OvAllCost, &Settings::OvAllDuration,
         QColor(0, 0, 128)},
        {"GLast", "LLCost", "LLDuration", &Settings::OvLastCost, &Settings::OvLastDuration,
         QColor(255, 0, 0)},
    };
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const Spec& spec = specs[i];
        Group& group = m_groups[i];
        group.box = new SmallGroup(m_panel);
        group.box->setObjectName(QLatin1String(spec.box));
        // The two labels are created afterwards as children of the box and inherit this text
        // colour from it.
        setTextColour(group.box, spec.colour);
        group.box->installEventFilter(this);
        const auto label = [&](const char* name, bool bold) {
            auto* l = new QLabel(group.box);
            l->setObjectName(QLatin1String(name));
            l->setFont(valueFont(13, bold));
            // Limit marks paint the background; the button face is its normal colour.
            l->setAutoFillBackground(true);
            l->installEventFilter(this);
            return l;
        };
        group.cost = label(spec.cost, true);
        group.duration = label(spec.duration, false);
        group.costSwitch = spec.costSwitch;
        group.durationSwitch = spec.durationSwitch;
    }
    // Gives the labels the same background that setMark restores when a mark is taken away. The
    // two must agree, or a label would look different after its first mark.
    for (const Group& group : m_groups) {
        for (QLabel* l : {group.cost, group.duration}) {
            QPalette palette = l->palette();
            for (const auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                palette.setColor(g, QPalette::Window,
                                 QApplication::palette().color(g, QPalette::Button));
            l->setPalette(palette);
        }
    }

    m_connect = new QLabel(m_panel);
    m_connect->setObjectName(QStringLiteral("LConnect"));
    m_connect->setFont(valueFont(11, false));
    setTextColour(m_connect, QColor(0, 0, 128));
    m_connect->installEventFilter(this);

    m_forecast = new QLabel(m_panel);
    m_forecast->setObjectName(QStringLiteral("LForecast"));
    m_forecast->setFont(valueFont(11, false));
    setTextColour(m_forecast, QColor(0, 128, 128));
    m_forecast->installEventFilter(this);

    m_close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("&Schließen"), m_panel);
    m_close->setObjectName(QStringLiteral("BClose"));
    // The fixed width is also the least width SizeSmallWindow gives the content, whether or not
    // the button is visible.
    m_close->setFixedSize(81, 22);
    // Keeps a right click on the button from being passed up to the window, which would open the
    // popup menu. The button also gets no event filter, so a left press clicks it and does not
    // move the window.
    m_close->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void TFSmallCost::buildMenu()
{
    m_popSmall = new QMenu(this);
    m_popSmall->setObjectName(QStringLiteral("PopSmall"));
    // Actions get object names because they are not kept in members; PopSmallPopup finds its entry
    // by that name.
    const auto item = [this](const char* name, const QString& caption) {
        QAction* action = m_popSmall->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(item("PClose", QStringLiteral("&Schließen")), &QAction::triggered, this,
            &QWidget::close);
    connect(item("PShowClose", QStringLiteral("\"S&chließen\" ausblenden")), &QAction::triggered,
            this, &TFSmallCost::PShowCloseClick);
    // Queued: the settings may close this window, which must not happen
    // while its menu is still delivering the click.
    connect(item("PSettings", QStringLiteral("&Einstellungen...")), &QAction::triggered, this,
            &TFSmallCost::settingsRequested, Qt::QueuedConnection);
    connect(item("PHelp", QStringLiteral("&Hilfe")), &QAction::triggered, this,
            [this] { m_engine.front().openHelp(QStringLiteral("Übersichts-Fenster")); });
    // aboutToShow comes before the menu is drawn, so the entry's wording is up to date each time
    // it opens.
    connect(m_popSmall, &QMenu::aboutToShow, this, &TFSmallCost::PopSmallPopup);
}

void TFSmallCost::PopSmallPopup()
{
    // The name must match the one given in buildMenu: the result is used without a null test.
    auto* showClose = m_popSmall->findChild<QAction*>(QStringLiteral("PShowClose"));
    // The entry names what a click will do: it offers to hide the button while the button is on.
    showClose->setText(m_engine.settings.ShowCloseButton
                           ? QStringLiteral("\"S&chließen\" ausblenden")
                           : QStringLiteral("\"S&chließen\" einblenden"));
}

// The position is saved before the layout because ResetSmallWindow may push the larger window
// inwards. While the window is not shown it is not saved, as the present position would overwrite
// the stored one.
void TFSmallCost::PShowCloseClick()
{
    if (m_shown)
        storePosition();
    m_engine.settings.ShowCloseButton = !m_engine.settings.ShowCloseButton;
    SizeSmallWindow();
    ResetSmallWindow();
}

void TFSmallCost::contextMenuEvent(QContextMenuEvent* event)
{
    m_popSmall->popup(event->globalPos());
    event->accept();
}

// A left press anywhere but on the button moves the window, as a title bar
// would.
bool TFSmallCost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            widget->releaseMouse();
        QWindow* window = windowHandle();
        // A mover that was put in replaces the system move and its result is not used. It is
        // called even when there is no native window yet, so it has to cope with a null pointer.
        if (mover())
            mover()(window);
        else if (window)
            window->startSystemMove();
        // The press is consumed here and does not reach the label, box or panel.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFSmallCost::applyCursors()
{
    setCursor(Qt::SizeAllCursor);
    m_panel->setCursor(Qt::SizeAllCursor);
    // The forecast label is given no cursor of its own and so shows the panel's, here as well as
    // in setBusy.
    m_connect->setCursor(Qt::SizeAllCursor);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const Group& group = m_groups[i];
        group.box->setCursor(Qt::SizeAllCursor);
        // The labels with share hints keep the arrow, as hints go with it.
        const Qt::CursorShape labels = i < 2 ? Qt::ArrowCursor : Qt::SizeAllCursor;
        group.cost->setCursor(labels);
        group.duration->setCursor(labels);
    }
    // Without its own cursor the button would take over the panel's move cursor.
    m_close->setCursor(Qt::ArrowCursor);
}

// Calls do not nest: the first setBusy(false) ends the busy state. Labels that SizeSmallWindow
// disabled one by one stay disabled when the window is enabled again.
void TFSmallCost::setBusy(bool busy)
{
    setEnabled(!busy);
    if (!busy) {
        applyCursors();
        return;
    }
    // The wait cursor is set on each widget because a cursor of its own hides the parent's.
    // applyCursors undoes this and must cover the same widgets.
    QList<QWidget*> widgets{this, m_panel, m_connect, m_close};
    for (const Group& group : m_groups)
        widgets << group.box << group.cost << group.duration;
    for (QWidget* widget : widgets)
        widget->setCursor(Qt::WaitCursor);
}

void TFSmallCost::setOnTop()
{
    const bool onTop = m_engine.settings.OnTop;
    // Leaving early when nothing changes matters because this runs with each layout, and setting
    // the flag would make the window vanish and return.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing the flags takes the window off the screen.
    const bool visible = isVisible();
    // Visibility had to be read before this call, which hides the window. The show() after it
    // raises another show event; m_placed keeps that one from placing the window anew.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

// Groups 0 and 1 name the active account, the others do not depend on it. The closing space
// separates the text from the frame line.
QString TFSmallCost::caption(int group) const
{
    const QString name = m_engine.users[static_cast<std::size_t>(m_engine.activeIndex())].Name;
    switch (group) {
    case 0:
        return QStringLiteral("Einstell. Zähler von ") + name + QLatin1Char(' ');
    case 1:
        return QStringLiteral("Gesamtzähler von ") + name + QLatin1Char(' ');
    case 2:
        return QStringLiteral("Gesamt: ");
    default:
        return QStringLiteral("Letzte Verbindung: ");
    }
}

// The single source of the counter texts for both the full layout and the refresh, so the two
// cannot drift apart. Groups 2 and 3 leave the hints empty, which clears the labels' hints.
TFSmallCost::LabelTexts TFSmallCost::texts(int group) const
{
    const auto& users = m_engine.users;
    const UserAccount& active = users[static_cast<std::size_t>(m_engine.activeIndex())];
    // Takes a pointer to a member, so one helper collects any counter from the three accounts for
    // shareHint.
    const auto column = [&](double UserAccount::*counter) {
        return std::array<double, 3>{users[0].*counter, users[1].*counter, users[2].*counter};
    };
    const QString kosten = QStringLiteral("Kosten: ");
    const QString dauer = QStringLiteral("Dauer: ");
    LabelTexts t;
    switch (group) {
    case 0:
        t.cost = kosten + m_engine.MoneyText(active.ActualCost);
        t.duration = dauer + m_engine.GetTimeString(active.ActualTime);
        t.costHint = shareHint(active.ActualCost, column(&UserAccount::ActualCost));
        t.durationHint = shareHint(active.ActualTime, column(&UserAccount::ActualTime));
        break;
    case 1:
        t.cost = kosten + m_engine.MoneyText(active.AllCost);
        t.duration = dauer + m_engine.GetTimeString(active.AllTime);
        t.costHint = shareHint(active.AllCost, column(&UserAccount::AllCost));
        t.durationHint = shareHint(active.AllTime, column(&UserAccount::AllTime));
        break;
    case 2: {
        double cost = 0, time = 0;
        for (const UserAccount& u : users) {
            cost += u.AllCost;
            time += u.AllTime;
        }
        // Always two decimals here, whatever the rounding setting says.
        t.cost = kosten + formatFixed(cost, 2) + QLatin1Char(' ') + m_engine.settings.Einheit;
        t.duration = dauer + m_engine.GetTimeString(time);
        break;
    }
    default:
        t.cost = kosten + m_engine.MoneyText(m_engine.st.LastCost);
        t.duration = dauer + m_engine.GetTimeString(m_engine.st.LastDuration);
        break;
    }
    return t;
}

QString TFSmallCost::connectText() const
{
    if (!m_engine.st.WasOnline)
        return QStringLiteral("Keine Verbindung");
    const Settings& s = m_engine.settings;
    // CurrentConnect serves as an index only while GetOnline is not 0; otherwise the fixed word
    // stands in for the name.
    const QString name =
        s.GetOnline != 0
            ? m_engine.connections.entries[static_cast<std::size_t>(m_engine.st.CurrentConnect)]
                  .Name
            : QStringLiteral("Online");
    const double rate = m_engine.GetHourCost(hourOf(m_engine.clock().now()), TariffKind::Automatic);
    // The text has the name on its first line, the rate on the second and, if known, the volume on
    // the third. ShowSmallWindow relies on this order to tell a mere change of volume from other
    // changes.
    QString text = name + QStringLiteral("\n(") + formatGeneral(rate) + QLatin1Char(' ') +
                   s.KleineEinheit + QStringLiteral("/Min.)");
    // The connection's data volume and the active account's, where counted.
    if (m_engine.st.LastVolumeKnown) {
        const UserAccount& active = m_engine.users[std::size_t(m_engine.activeIndex())];
        text += QStringLiteral("\nVolumen: ") + formatVolume(m_engine.st.LastVolume.total()) +
                QStringLiteral(" (Konto: ") + formatVolume(active.ActualVolume) + QLatin1Char(')');
    }
    return text;
}

// The forecast line stands while the counters are cleared by day or month.
bool TFSmallCost::forecastShown() const
{
    return m_engine.settings.OvForecast && m_engine.CurrentResetPeriod().has_value();
}

QString TFSmallCost::forecastText() const
{
    // An empty forecast is replaced by a notice, so a forecast line that is switched on is not
    // left blank.
    const QString text = m_engine.ForecastText(m_engine.activeIndex());
    return text.isEmpty() ? QStringLiteral("Prognose: noch zu früh im Zeitraum") : text;
}

// Works from top to bottom: y is the top edge of the next item, and W grows to the widest content
// seen so far. Only at the end are boxes, panel and window given the common width. The variable
// step is set ahead of each stage so that guarded can tell where a failure happened.
void TFSmallCost::SizeSmallWindow()
{
    guarded(m_engine.front(), "SizeSmallWindow", [&](int& step) {
        const Settings& s = m_engine.settings;
        step = 0;
        setOnTop();
        step = 1;
        int W = 0;
        int y = 2;
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            const Group& g = m_groups[i];
            const bool costOn = s.*g.costSwitch;
            const bool durationOn = s.*g.durationSwitch;
            // A group with both counters switched off adds nothing to y or W, so the following
            // groups move up into its place.
            if (!costOn && !durationOn) {
                for (QWidget* w : {static_cast<QWidget*>(g.box), static_cast<QWidget*>(g.cost),
                                   static_cast<QWidget*>(g.duration)}) {
                    w->setEnabled(false);
                    w->hide();
                }
                continue;
            }
            step = 2;
            g.box->move(2, y);
            setBoxTitle(g.box, caption(static_cast<int>(i)));
            const QString title = g.box->title();
            g.box->setEnabled(true);
            g.box->show();
            // The caption is measured in the cost label's font.
            g.cost->setText(title);
            autoSize(g.cost);
            W = std::max(W, g.cost->width() + 10);
            // The label was only borrowed for measuring; clearing it keeps the caption from
            // staying behind in a cost label that is switched off.
            g.cost->clear();

            const LabelTexts t = texts(static_cast<int>(i));
            // x is the right edge of what has been placed in this box and h the height of its
            // tallest label. With the cost off, x stays 0 and the duration starts at 5, where the
            // cost would have been.
            int x = 0, h = 0;
            if (costOn) {
                g.cost->setText(t.cost);
                setHint(g.cost, t.costHint);
                autoSize(g.cost);
                g.cost->move(5, 14);
                g.cost->setEnabled(true);
                g.cost->show();
                x = g.cost->width() + 5;
                h = g.cost->height();
            } else {
                g.cost->resize(0, 0);
                g.cost->setEnabled(false);
                g.cost->hide();
            }
            if (durationOn) {
                g.duration->setText(t.duration);
                setHint(g.duration, t.durationHint);
                autoSize(g.duration);
                g.duration->move(x + 5, 14);
                g.duration->setEnabled(true);
                g.duration->show();
                h = std::max(h, g.duration->height());
                x = x + g.duration->width() + 5;
            } else {
                g.duration->resize(0, 0);
                g.duration->setEnabled(false);
                g.duration->hide();
            }
            // Example: a cost label of 90 by 16 gives x = 95, and a duration of 110 by 16 starts
            // at 100 and gives x = 210. The box becomes 218 by 33. From y = 2 the next item starts
            // at 38, 3 pixels below the box's end.
            g.box->resize(x + 8, h + 17);
            W = std::max(W, g.box->width());
            y = y + h + 20;
        }

        step = 3;
        if (s.OvConnect) {
            m_connect->setText(connectText());
            autoSize(m_connect);
            m_connect->move(5, y);
            m_connect->show();
            if (m_connect->width() > W)
                W = m_connect->width() + 6;
            y = y + m_connect->height() + 3;
        } else {
            m_connect->hide();
            m_connect->move(0, 0);
        }
        // Remembers whether this layout made room for the line; ShowSmallWindow compares it with
        // the current state to notice that the line must come or go.
        m_forecastLaidOut = forecastShown();
        if (m_forecastLaidOut) {
            m_forecast->setText(forecastText());
            autoSize(m_forecast);
            m_forecast->move(5, y);
            m_forecast->show();
            W = std::max(W, m_forecast->width() + 6);
            y = y + m_forecast->height() + 3;
        } else {
            m_forecast->hide();
            m_forecast->move(0, 0);
        }

        step = 4;
        W = std::max(W, m_close->width());
        // Done in a second pass because the widest item is known only now. Heights stay as set
        // above.
        for (const Group& g : m_groups)
            g.box->resize(W, g.box->height());
        if (s.ShowCloseButton) {
            // Centres the button: with W = 218 and a width of 81, x is (218 + 4 - 81) / 2 = 70,
            // rounded down.
            m_close->move((W + 4 - m_close->width()) / 2, y + 3);
            m_close->show();
            y = y + 3 + m_close->height();
        } else {
            m_close->hide();
            m_close->move(0, 0);
        }

        step = 5;
        m_panel->setGeometry(0, 0, W + 5, y + 2);
        // A fixed size also keeps the user from resizing the window. Panel and window get the same
        // size, so no uncovered strip remains.
        setFixedSize(W + 5, y + 2);
    });
}

// Meant for frequent calls: it writes only what changed and lays out anew only when it must. Both
// the forecast and the connection line can cause that, and each time the order is store position,
// size, reset.
void TFSmallCost::ShowSmallWindow()
{
    guarded(m_engine.front(), "ShowSmallWindow", [&](int& step) {
        const Settings& s = m_engine.settings;
        step = 0;
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            const Group& g = m_groups[i];
            if (!(s.*g.costSwitch) && !(s.*g.durationSwitch))
                continue;
            // Groups 0 and 1 count as step 1, groups 2 and 3 as step 2; the forecast is step 3 and
            // the connection step 4.
            step = 1 + static_cast<int>(i) / 2;
            const LabelTexts t = texts(static_cast<int>(i));
            // The frames stay as they are; a longer text widens only its label.
            if (s.*g.costSwitch) {
                if (setText(g.cost, t.cost))
                    autoSize(g.cost);
                setHint(g.cost, t.costHint);
            }
            if (s.*g.durationSwitch) {
                if (setText(g.duration, t.duration))
                    autoSize(g.duration);
                setHint(g.duration, t.durationHint);
            }
        }
        step = 3;
        // The line comes and goes with the reset rule; its text grows its label.
        if (forecastShown() != m_forecastLaidOut) {
            // Saved first, so that the settings keep the place the window had before
            // ResetSmallWindow may move it.
            storePosition();
            SizeSmallWindow();
            ResetSmallWindow();
        } else if (m_forecastLaidOut && setText(m_forecast, forecastText())) {
            autoSize(m_forecast);
            // A longer line (a volume joined it) is laid out anew.
            if (m_forecast->x() + m_forecast->width() + 6 > width()) {
                storePosition();
                SizeSmallWindow();
                ResetSmallWindow();
            }
        }
        if (!s.OvConnect)
            return;
        step = 4;
        const QString text = connectText();
        if (m_connect->text() == text)
            return;
        if (m_engine.st.WasOnline) {
            // The volume changes on every tick: the window is laid out anew
            // only when the label no longer fits.
            const QString before = m_connect->text();
            // True when name and rate are the same and no line was added or lost, which leaves the
            // volume as the only difference.
            if (before.section(QLatin1Char('\n'), 0, 1) == text.section(QLatin1Char('\n'), 0, 1) &&
                before.count(QLatin1Char('\n')) == text.count(QLatin1Char('\n'))) {
                m_connect->setText(text);
                // The label keeps its width when the new text is shorter, so the window does not
                // jitter as the volume changes.
                if (m_connect->sizeHint().width() <= m_connect->width())
                    return;
            }
            storePosition();
            m_connect->setText(text);
            SizeSmallWindow();
            ResetSmallWindow();
        } else {
            // "Keine Verbindung" may be wider than the connection's name.
            m_connect->setText(text);
            autoSize(m_connect);
            // Once offline, a shorter text leaves the window at its old size; a new layout follows
            // only if the text would run over the right edge.
            if (m_connect->x() + m_connect->width() > width()) {
                storePosition();
                SizeSmallWindow();
                ResetSmallWindow();
            }
        }
    });
}

// Checks only the right and bottom edges of the primary screen's work area. Example: a window 223
// wide at x = 1800 on an area 1920 wide would end at 2023, so it moves to 1920 - 223 = 1697.
void TFSmallCost::ResetSmallWindow()
{
    guarded(m_engine.front(), "ResetSmallWindow", [&](int& step) {
        step = 0;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect work = screen->availableGeometry();
        step = 1;
        QPoint position = pos();
        // QRect's right() and bottom() are the last pixel inside.
        if (position.x() + width() > work.x() + work.width())
            position.setX(work.x() + work.width() - width());
        step = 2;
        if (position.y() + height() > work.y() + work.height())
            position.setY(work.y() + work.height() - height());
        if (position != pos())
            move(position);
    });
}

// Only changes the settings object; nothing is written to disk here.
void TFSmallCost::storePosition()
{
    m_engine.settings.SmallXPos = x();
    m_engine.settings.SmallYPos = y();
}

// Changes the titles without a new layout: the boxes keep their width until SizeSmallWindow runs
// next.
void TFSmallCost::setCaptions(const QString& actual, const QString& total)
{
    if (!actual.isEmpty())
        setBoxTitle(m_groups[0].box, actual);
    if (!total.isEmpty())
        setBoxTitle(m_groups[1].box, total);
}

// Marks exist for the labels of groups 0 and 2 only. Any other value leaves label null and changes
// nothing.
void TFSmallCost::setMark(OverviewLabel which, bool red)
{
    QLabel* label = nullptr;
    switch (which) {
    case OverviewLabel::LCost:
        label = m_groups[0].cost;
        break;
    case OverviewLabel::LDuration:
        label = m_groups[0].duration;
        break;
    case OverviewLabel::LACost:
        label = m_groups[2].cost;
        break;
    case OverviewLabel::LADuration:
        label = m_groups[2].duration;
        break;
    }
    if (!label)
        return;
    QPalette palette = label->palette();
    // The disabled group is included so that a mark stays visible while setBusy has the window
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window,
                         red ? QColor(Qt::red)
                             : QApplication::palette().color(group, QPalette::Button));
    label->setPalette(palette);
}

void TFSmallCost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Places the window on its first show only; later shows, such as the one from setOnTop, leave
    // it where the user put it.
    if (!m_placed) {
        m_placed = true;
        FormShow();
    }
}

// Placed where it was left when it fits on the screen there, else in the
// bottom-right corner of the work area.
void TFSmallCost::FormShow()
{
    setBusy(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const Settings& s = m_engine.settings;
        const QPoint stored(static_cast<int>(s.SmallXPos), static_cast<int>(s.SmallYPos));
        // Uses the size as it is now, so the layout must be finished before the window is first
        // shown.
        move(mainWindowPosition(stored, size(), screen->size(), screen->availableGeometry()));
    }
    m_shown = true;
    setBusy(false);
}

// m_shown is cleared and the position stored before closing() goes out, so receivers find both up
// to date. A directly connected receiver must not delete the window, because setBusy still works
// on its widgets afterwards.
void TFSmallCost::closeEvent(QCloseEvent* event)
{
    setBusy(true);
    m_shown = false;
    storePosition();
    emit closing();
    setBusy(false);
    event->accept();
}

} // namespace tallix
