#include "ui/TFDisconnect.h"

#include "engine/ChargeEngine.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace tallix {

namespace {
constexpr int kTicksPerSecond = 8; // 125 ms each
constexpr int kClientWidth = 265;

// The width the window manager needs for the whole caption: it writes it
// in the desktop's title font, often bold; at least as wide as the caption
// in the dialog's own font. Beside it room for the window's icon at the left
// and the frame's ends.
int captionWidth(const QWidget& dialog)
{
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    QFont own = dialog.font();
    own.setBold(true);
    int width = 0;
    for (const QFont& font : {title, own}) {
        const QFontMetrics metrics(font);
        width = qMax(width, metrics.horizontalAdvance(dialog.windowTitle()) + 3 * metrics.height());
    }
    return width;
}
} // namespace

TFDisconnect::TFDisconnect(ChargeEngine& engine, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_engine(engine)
{
    setObjectName(QStringLiteral("TFDisconnect"));
    setWindowTitle(QStringLiteral("Tallix - Limit überschritten..."));
    // Wide enough for the window manager to show the whole caption; the
    // text and the gauge span the width, the button stays in the middle.
    const int width = qMax(kClientWidth, captionWidth(*this));
    setFixedSize(width, 92);
    setModal(true);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("LInfo"));
    m_info->setGeometry(8, 8, width - 16, 33);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setGeometry(8, 48, width - 16, 11);
    m_progress->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    m_cancel->setGeometry((width - 129) / 2, 66, 129, 22);
    connect(m_cancel, &QPushButton::clicked, this, &TFDisconnect::BCancelClick);

    m_timer.setObjectName(QStringLiteral("Timer"));
    m_timer.setInterval(125);
    connect(&m_timer, &QTimer::timeout, this, &TFDisconnect::TimerTimer);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFDisconnect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    setBusy(true);
    m_progress->setRange(0, m_engine.settings.LimitDisconnectTime * kTicksPerSecond);
    m_progress->setValue(0);
    writeInfo();
    m_blink = true;
    m_timer.start();
    setBusy(false);
}

void TFDisconnect::writeInfo()
{
    const int remaining = (m_progress->maximum() - m_progress->value()) / kTicksPerSecond;
    m_info->setText(QStringLiteral("Internet-Verbindung wird nach\n") + QString::number(remaining) +
                    QStringLiteral(" Sekunden getrennt..."));
}

void TFDisconnect::TimerTimer()
{
    if (!m_engine.ConnectionTest()) {
        // The connection ended by itself: nothing to hang up.
        finish();
        return;
    }
    m_progress->setValue(m_progress->value() + 1);
    writeInfo();
    m_engine.UpdateTray(m_blink ? 1 : 0);
    m_blink = !m_blink;
    if (m_progress->value() >= m_progress->maximum()) {
        setBusy(true);
        m_timer.stop();
        m_engine.UpdateTray(1);
        m_engine.EndConnection();
        reject();
    }
}

void TFDisconnect::BCancelClick()
{
    finish();
}

void TFDisconnect::finish()
{
    setBusy(true);
    m_timer.stop();
    reject();
}

void TFDisconnect::setBusy(bool busy)
{
    for (QWidget* widget : {static_cast<QWidget*>(m_info), static_cast<QWidget*>(m_progress),
                            static_cast<QWidget*>(m_cancel)})
        widget->setEnabled(!busy);
    m_progress->setStyleSheet(busy ? QStringLiteral("QProgressBar { background: palette(window); } "
                                                    "QProgressBar::chunk { background: grey; }")
                                   : QStringLiteral("QProgressBar { background: white; } "
                                                    "QProgressBar::chunk { background: navy; }"));
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

} // namespace tallix
