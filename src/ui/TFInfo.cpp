/*
 * Builds a frameless hint window that shows one of two fixed pages, can be dragged by its
 * background and flies off towards the lower right of the screen on OK. The constructor creates
 * the widgets for both pages, choosePage() fills in the chosen one, and eventFilter() turns mouse
 * events of the panel and labels into moves. BOKClick() hands the check box state to the caller's
 * setter, runs the animation and then accepts. Closing the dialog another way, such as with
 * Escape, does not call the setter.
 */
#include "ui/TFInfo.h"

#include "ui/Fonts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <qdrawutil.h>

namespace tallix {

namespace {

const QColor kTeal(0, 128, 128);

// The teal background with a raised bevel; painted by hand so the button and
// check box on it keep the ordinary palette.
class BackPanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kTeal);
        qDrawShadeRect(&p, rect(), QPalette(kTeal), false, 1);
    }
};

void makeWhite(QWidget* widget)
{
    // Sets both text roles, since it depends on the widget and the style which of them is drawn
    // with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    widget->setPalette(palette);
}

// Page 0: a window dropping into the notification area beside the clock.
QPixmap minimisePicture()
{
    QPixmap pixmap(81, 73);
    // A new QPixmap has undefined contents; clearing it to transparent lets the teal panel show
    // around the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // Task bar with the tray icon and the clock.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(0, 57, 81, 16);
    p.setPen(Qt::white);
    p.drawLine(0, 57, 80, 57);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    p.drawRect(34, 59, 46, 12);
    p.setBrush(QColor(255, 204, 0));
    p.setPen(QColor(120, 80, 0));
    p.drawEllipse(QRectF(37, 60.5, 9, 9));
    p.setPen(Qt::black);
    QFont clock = arial(9, false);
    p.setFont(clock);
    p.drawText(QRect(48, 59, 31, 12), Qt::AlignCenter, QStringLiteral("12:00"));

    // The window on its way down.
    p.setPen(QColor(0, 0, 80));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 40, 30));
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(2.5, 2.5, 40, 7));
    p.setPen(QColor(0, 128, 0));
    p.setFont(arial(8, true));
    p.drawText(QRect(4, 12, 38, 18), Qt::AlignCenter, QStringLiteral("1,23 €"));

    // Arrow towards the tray icon.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 38), QPointF(40, 51));
    QPainterPath head;
    // The tip at (43, 55) stops just above the tray icon's circle, whose top is at y 60.5.
    head.moveTo(43, 55);
    head.lineTo(34, 50);
    head.lineTo(44, 45);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
    return pixmap;
}

// Page 1: the dialer protection's shield beside a telephone.
QPixmap dialerPicture()
{
    QPixmap pixmap(81, 49);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath shield;
    // Starts at the top middle, runs down the right side to the point at (20, 47) and back up the
    // left. The left side mirrors the right about x = 20 (38 becomes 2, 32 becomes 8), so change
    // both together.
    shield.moveTo(20, 2);
    shield.cubicTo(28, 6, 34, 6, 38, 5);
    shield.cubicTo(38, 28, 32, 40, 20, 47);
    shield.cubicTo(8, 40, 2, 28, 2, 5);
    shield.cubicTo(6, 6, 12, 6, 20, 2);
    p.setPen(QPen(QColor(0, 60, 0), 1.5));
    p.setBrush(QColor(40, 170, 40));
    p.drawPath(shield);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QList<QPointF>{{11, 24}, {18, 32}, {30, 15}});

    // Telephone: body, keys and the handset on top.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(200, 30, 30));
    p.drawRoundedRect(QRectF(46.5, 22.5, 32, 22), 4, 4);
    p.setBrush(Qt::white);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(53.5 + col * 7, 26.5 + row * 5, 4, 3));
    p.setBrush(QColor(200, 30, 30));
    QPainterPath handset;
    handset.moveTo(44, 18);
    handset.cubicTo(52, 8, 72, 8, 80, 18);
    handset.lineTo(74, 21);
    handset.cubicTo(68, 15, 56, 15, 50, 21);
    handset.closeSubpath();
    p.drawPath(handset);
    return pixmap;
}

QRect screenOf(const QWidget* widget)
{
    // Falls back to the primary screen; with neither, the empty rectangle makes the constructor
    // skip its centring.
    if (const QScreen* screen = widget->screen())
        return screen->geometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return {};
}

} // namespace

TFInfo::TFInfo(int page, NoHintSetter storeNoHint, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_page(page), m_storeNoHint(std::move(storeNoHint))
{
    setObjectName(QStringLiteral("TFInfo"));
    setWindowTitle(QStringLiteral("Tallix - Info"));
    setModal(true);
    resize(332, 215);
    // Pixel sizes keep the texts inside the fixed layout whatever the desktop's font.
    setFont(arial(11, false));

    m_back = new BackPanel(this);
    m_back->setObjectName(QStringLiteral("PBack"));
    m_back->setGeometry(rect());
    // Children without a cursor of their own inherit this one, so the button and the check box set
    // the arrow again.
    m_back->setCursor(Qt::SizeAllCursor);

    m_image0 = new QLabel(m_back);
    m_image0->setObjectName(QStringLiteral("HelpImg0"));
    m_image0->setGeometry(8, 10, 81, 73);
    m_image0->setPixmap(minimisePicture());
    m_image0->setAccessibleName(QStringLiteral("Bild: Tallix-Symbol im Infobereich neben der Uhr"));
    // A child hidden explicitly stays hidden when the dialog is shown, until choosePage() shows
    // the picture of its page.
    m_image0->hide();
    m_image1 = new QLabel(m_back);
    m_image1->setObjectName(QStringLiteral("HelpImg1"));
    m_image1->setGeometry(8, 24, 81, 49);
    m_image1->setPixmap(dialerPicture());
    m_image1->setAccessibleName(QStringLiteral("Bild: Dialer-Schutz"));
    m_image1->hide();

    m_title = new QLabel(m_back);
    m_title->setObjectName(QStringLiteral("LTitle"));
    m_title->setGeometry(96, 24, 225, 57);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(arial(19, true));
    makeWhite(m_title);

    m_text = new QLabel(m_back);
    m_text->setObjectName(QStringLiteral("LText"));
    m_text->setGeometry(16, 88, 297, 65);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setFont(arial(11, false));
    makeWhite(m_text);

    m_ok = new QPushButton(QStringLiteral("&In Ordnung"), m_back);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setGeometry(114, 163, 103, 24);
    m_ok->setDefault(true);
    m_ok->setCursor(Qt::ArrowCursor);
    connect(m_ok, &QPushButton::clicked, this, &TFInfo::BOKClick);

    m_noInfo = new QCheckBox(
        QStringLiteral("Dieses Fenster beim nächsten Mal nicht mehr anzeigen."), m_back);
    m_noInfo->setObjectName(QStringLiteral("CNoInfo"));
    // Wider than needed with Arial; a wider fallback font is made smaller.
    m_noInfo->setGeometry(8, 189, 316, 17);
    shrinkToFit(m_noInfo, m_noInfo->width());
    m_noInfo->setCursor(Qt::ArrowCursor);
    makeWhite(m_noInfo);

    // The button and the check box are left out, so pressing them does not start a drag.
    for (QWidget* handle : {static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_title),
                            static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_image0),
                            static_cast<QWidget*>(m_image1)})
        handle->installEventFilter(this);

    choosePage();

    const QRect screen = screenOf(this);
    if (screen.isValid())
        move(screen.center() - rect().center());
}

void TFInfo::choosePage()
{
    switch (m_page) {
    case 0:
        m_image0->show();
        m_title->setText(QStringLiteral("Tallix minimieren"));
        m_text->setText(QStringLiteral(
            "Wenn Sie Tallix minimieren bzw. schließen, wird das Programm rechts unten neben der "
            "Uhr abgelegt. Durch einen Doppelklick auf das Symbol erscheint es wieder auf dem "
            "Bildschirm."));
        break;
    case 1:
        m_image1->show();
        m_title->setText(QStringLiteral("\"Dialer-Schutz\" wieder aktivieren"));
        m_text->setText(QStringLiteral(
            "Sie haben die Überprüfung durch den \"Dialer-Schutz\" für eine Verbindung "
            "deaktiviert.\nWieder aktivieren können Sie die Überwachung über Einstellungen | "
            "DFÜ/Abrechnung. Dort die Verbindung per Doppelklick auswählen und das Häkchen "
            "setzen."));
        break;
    // Another page number leaves both pictures hidden and the texts empty.
    default:
        break;
    }
}

QList<QRect> TFInfo::flyOutPath(const QRect& start, const QRect& screen)
{
    QList<QRect> path;
    QRect r = start;
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    // Stops when the left or top edge is within 20 pixels of the screen's right or bottom end.
    // From (234, 192) at 332 x 215 on an 800 x 600 screen this gives 26 steps, ending at (754,
    // 582) with size 98 x 8, because 582 + 20 is no longer below 600.
    while (r.left() + 20 < screenRight && r.top() + 20 < screenBottom) {
        r.translate(20, 15);
        // Shrinks while more than 9 pixels remain, so a side does not reach zero.
        if (r.width() > 9)
            r.setWidth(r.width() - 9);
        if (r.height() > 9)
            r.setHeight(r.height() - 9);
        path.append(r);
    }
    return path;
}

void TFInfo::BOKClick()
{
    // Stores the choice, checked or not, before the window starts to fly; the setter may be empty.
    if (m_storeNoHint)
        m_storeNoHint(m_noInfo->isChecked());
    flyOut();
    accept();
}

void TFInfo::flyOut()
{
    // Steps are worked out in advance, so a window manager that refuses to
    // move the window cannot keep the loop going.
    for (const QRect& step : flyOutPath(geometry(), screenOf(this))) {
        setGeometry(step);
        repaint();
        // Lets the window system show the step. User input is held back, so a second click on the
        // button cannot enter BOKClick() again in the middle of the flight.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Paces the flight: 26 steps sleep at least 208 ms in total, during which this thread is
        // blocked.
        QThread::msleep(8);
    }
}

void TFInfo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // There is no layout, so the panel has to follow by hand, also while flyOut() shrinks the
    // window.
    m_back->setGeometry(rect());
}

bool TFInfo::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The second picture is no handle; keep its press from reaching the panel.
        if (watched == m_image1)
            return true;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Leaves the drag to the window system where it can do it. The lines below are for the
        // case that there is no native window yet or the platform refuses; m_dragging then makes
        // the move events count.
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        m_dragStartMouse = mouse->globalPosition().toPoint();
        m_dragStartWindow = pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Works from the positions at the press instead of adding up small moves: window at
            // (300, 200), mouse from (500, 400) to (510, 395), gives (310, 195).
            move(m_dragStartWindow + mouse->globalPosition().toPoint() - m_dragStartMouse);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Letting go of another button leaves the drag running.
        if (m_dragging && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallix
