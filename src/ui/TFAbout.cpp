/*
 * Lays out the about dialog at a fixed pixel size and turns clicks on its picture and its mail
 * line into requests to open a link. The constructor keeps the strings it is given and takes the
 * displayed address out of the mail link, so the text and the link agree. The two clickable labels
 * call a std::function when the button is let go over them, which leads to Image1MouseUp() or
 * LEmailMouseUp(). Both pass their link to UrlOpener and, if that fails, show a message box naming
 * the address for the user to use by hand.
 */
#include "ui/TFAbout.h"

#include "engine/FrontEnd.h"
#include "ui/MessageBoxes.h"
#include "ui/UrlOpener.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <functional>

namespace tallix {

namespace {

const QString kFailureTitle = QStringLiteral("Tallix - Fehler aufgetreten");

// A label that reports a mouse button let go over it.
class ClickLabel : public QLabel
{
public:
    explicit ClickLabel(QWidget* parent) : QLabel(parent) {}

    // May stay empty; a click then has no effect.
    std::function<void()> released;

protected:
    // An ignored press would travel on to the parent and take the later release with it. Accepting
    // it makes this label the mouse grabber, so mouseReleaseEvent() is called here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // The grab also delivers releases outside the label. The test against rect() lets the user
        // call off a click by dragging away before letting go.
        if (rect().contains(event->position().toPoint()) && released)
            released();
    }
};

// The e-mail link: red and underlined under the mouse, red while pressed.
class LinkLabel : public ClickLabel
{
public:
    explicit LinkLabel(QWidget* parent) : ClickLabel(parent) { restyle(); }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_hover = true;
        restyle();
        ClickLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_hover = false;
        restyle();
        ClickLabel::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = true;
        restyle();
        ClickLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Drops the pressed state before the base class runs the callback, which can open a
        // message box.
        m_pressed = false;
        restyle();
        ClickLabel::mouseReleaseEvent(event);
    }

private:
    void restyle()
    {
        // Starting from the parent's palette drops the red of an earlier call, so the normal
        // colour need not be remembered. Size and weight survive, because only the underline of
        // the current font is changed.
        QPalette palette = parentWidget() ? parentWidget()->palette() : QPalette();
        if (m_hover || m_pressed)
            palette.setColor(QPalette::WindowText, Qt::red);
        setPalette(palette);
        QFont f = font();
        f.setUnderline(m_hover);
        setFont(f);
    }

    bool m_hover = false;
    bool m_pressed = false;
};

QFont sized(QFont font, int pixels, bool bold)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The tall picture beside the texts: a clock over a stack of coins on a
// night-blue ground, with the name running upwards.
QPixmap aboutPicture()
{
    QPixmap pixmap(57, 225);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient ground(0, 0, 0, 225);
    ground.setColorAt(0, QColor(0, 0, 128));
    ground.setColorAt(1, QColor(0, 128, 128));
    p.fillRect(pixmap.rect(), ground);

    // Clock.
    const QPointF centre(28.5, 30);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 20, 20);
    p.setPen(QPen(Qt::black, 1));
    for (int hour = 0; hour < 12; ++hour) {
        p.save();
        p.translate(centre);
        // 30 degrees for one hour. Hours 0, 3, 6 and 9 get a mark 4 pixels long (radius 17 to 13),
        // the others 2. Without save() and restore() the turns would add up.
        p.rotate(hour * 30);
        p.drawLine(QPointF(0, -17), QPointF(0, hour % 3 == 0 ? -13 : -15));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(8, -5));
    p.setPen(QPen(Qt::red, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -16));

    // Coins.
    p.setPen(QPen(QColor(120, 80, 0), 1));
    for (int coin = 0; coin < 6; ++coin) {
        // Drawn from the bottom up, so a later coin covers part of the one below: y runs from
        // 200.5 to 165.5 in steps of 7. The lighter ellipse after the loop lies exactly on the
        // last coin and forms its face.
        const QRectF rim(10.5, 200.5 - coin * 7, 36, 12);
        p.setBrush(QColor(230, 180, 30));
        p.drawEllipse(rim);
    }
    p.setBrush(QColor(255, 215, 60));
    p.drawEllipse(QRectF(10.5, 165.5, 36, 12));

    // Name, bottom to top.
    p.save();
    // After the turn local x runs up the picture and local y to the right. The text rectangle thus
    // covers x 8 to 42 and y 155 up to 55, between the clock, which ends at 50, and the coins,
    // which begin at 165.5.
    p.translate(38, 155);
    p.rotate(-90);
    QFont name(QStringLiteral("Times New Roman"));
    name.setStyleHint(QFont::Serif);
    name.setPixelSize(26);
    name.setBold(true);
    p.setFont(name);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRect(0, -30, 100, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tallix"));
    p.restore();
    return pixmap;
}

} // namespace

QString TFAbout::makerEmail()
{
    return QStringLiteral("tallix@example.org");
}

QString TFAbout::webPage()
{
    return QStringLiteral("https://tallix.example.org/");
}

// Inserts address and versionText as they are; only the fixed part is percent-encoded.
QString TFAbout::mailLinkFor(const QString& address, const QString& versionText)
{
    return QStringLiteral("mailto:") + address + QStringLiteral("?Subject=Tallix%20Version%20") +
           versionText;
}

QString TFAbout::addressOf(const QString& mailLink)
{
    // In "mailto:abc?Subject=x" the colon is at 6 and the question mark at 10, so mid(7, 3) gives
    // "abc". A '?' before the ':' or directly after it gives an empty string.
    const qsizetype colon = mailLink.indexOf(QLatin1Char(':'));
    const qsizetype question = mailLink.indexOf(QLatin1Char('?'));
    const qsizetype start = colon + 1; // from the beginning when there is no ':'
    const qsizetype end = question < 0 ? mailLink.size() : question;
    return end > start ? mailLink.mid(start, end - start) : QString();
}

// m_address is computed from the member m_mailLink, since the parameter has been moved from by
// then; this needs m_mailLink declared before m_address in the class.
TFAbout::TFAbout(QString versionText, QString mailLink, QString webAddress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_versionText(std::move(versionText)), m_mailLink(std::move(mailLink)),
      m_webAddress(std::move(webAddress)), m_address(addressOf(m_mailLink))
{
    setObjectName(QStringLiteral("TFAbout"));
    setWindowTitle(QStringLiteral("Tallix - Info..."));
    setFixedSize(337, 272);
    setModal(true);
    // Pixel sizes keep the texts inside the fixed layout whatever the desktop's font.
    setFont(sized(font(), 11, false));

    m_title = new QLabel(QStringLiteral("Tallix"), this);
    m_title->setObjectName(QStringLiteral("LTitle"));
    m_title->setGeometry(72, 16, 257, 25);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Times New Roman"));
    titleFont.setStyleHint(QFont::Serif);
    m_title->setFont(sized(titleFont, 24, true));
    QPalette navy = m_title->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_title->setPalette(navy);

    m_version = new QLabel(QStringLiteral("Version: ") + m_versionText, this);
    m_version->setObjectName(QStringLiteral("LVersion"));
    m_version->setGeometry(72, 48, 257, 17);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setFont(sized(font(), 13, true));

    m_info = new QLabel(
        QStringLiteral(
            "Tallix erfasst, was Ihre zeitabhängig abgerechneten Internet-Verbindungen kosten. "
            "Es rechnet jede Verbindung nach dem Tarif ihres Anbieters ab, führt Konten für bis "
            "zu drei Benutzer, meldet überschrittene Limits und schützt vor teuren "
            "Dialer-Nummern. Alle Verbindungen stehen im Log zur Auswertung bereit."),
        this);
    m_info->setObjectName(QStringLiteral("LInfo"));
    m_info->setGeometry(72, 72, 257, 121);
    m_info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_info->setWordWrap(true);

    // Kept as a ClickLabel pointer too, because m_image is a plain QLabel pointer without
    // released.
    auto* image = new ClickLabel(this);
    m_image = image;
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(8, 8, 57, 225);
    m_image->setPixmap(aboutPicture());
    m_image->setCursor(Qt::PointingHandCursor);
    m_image->setToolTip(QStringLiteral("Web-Seite von Tallix besuchen."));
    m_image->setAccessibleName(QStringLiteral("Tallix-Bild: Web-Seite von Tallix besuchen"));
    image->released = [this] { Image1MouseUp(); };

    auto* email = new LinkLabel(this);
    m_email = email;
    m_email->setObjectName(QStringLiteral("LEmail"));
    m_email->setGeometry(86, 208, 229, 16);
    m_email->setAlignment(Qt::AlignCenter);
    m_email->setFont(sized(font(), 13, false));
    m_email->setText(QStringLiteral(">> Email an ") + m_address + QStringLiteral(" <<"));
    email->released = [this] { LEmailMouseUp(); };

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setGeometry(96, 231, 145, 25);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_notice = new QLabel(QStringLiteral("Freie Software – Nutzung auf eigene Gefahr."), this);
    m_notice->setObjectName(QStringLiteral("Label1"));
    m_notice->setGeometry(8, 257, 321, 14);
    m_notice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_notice->setFont(sized(font(), 10, false));
    QPalette grey = m_notice->palette();
    grey.setColor(QPalette::WindowText, QColor(96, 96, 96));
    m_notice->setPalette(grey);

    // rect() starts at 0, so its centre is half the size: 337 x 272 on a 1920 x 1080 screen at the
    // origin gives (959 - 168, 539 - 135) = (791, 404).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFAbout::LEmailMouseUp()
{
    if (UrlOpener::open(QUrl(m_mailLink)))
        return;
    // Brings the dialog forward first, so that the message about the failure does not open behind
    // another window.
    raise();
    activateWindow();
    MessageBoxes::show(
        this, MessageBox{kFailureTitle,
                         QStringLiteral("Bei dem Versuch, ihr Emailprogramm zu öffnen, ist ein "
                                        "Fehler aufgetreten. Bitte öffnen Sie selbst ihr "
                                        "Emailprogramm und schicken Sie die Email an \"") +
                             m_address + QStringLiteral("\"."),
                         MessageIcon::Error});
}

void TFAbout::Image1MouseUp()
{
    if (UrlOpener::open(QUrl(m_webAddress)))
        return;
    raise();
    activateWindow();
    MessageBoxes::show(
        this, MessageBox{kFailureTitle,
                         QStringLiteral("Bei dem Versuch, ihren Internet-Browser zu öffnen, ist "
                                        "ein Fehler aufgetreten. Bitte starten Sie ihren Browser "
                                        "selbst und rufen Sie die Seite \"") +
                             m_webAddress + QStringLiteral("\" auf."),
                         MessageIcon::Error});
}

} // namespace tallix
