/*
 * Builds a small frameless window that stays on top, with a fixed heading above a changeable step
 * line, and centres it over another widget.
 */
#include "ui/TFWait.h"

#include "ui/Fonts.h"

#include <QFrame>
#include <QLabel>

namespace tallix {

TFWait::TFWait(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFWait"));
    setWindowTitle(QStringLiteral("Tallix"));
    setFixedSize(228, 56);

    m_back = new QFrame(this);
    m_back->setObjectName(QStringLiteral("PBack"));
    m_back->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // No layout manages the children, so the fixed size must be set first for rect() to give 228
    // by 56 here.
    m_back->setGeometry(rect());

    m_mess1 = new QLabel(QStringLiteral("Bitte warten..."), m_back);
    m_mess1->setObjectName(QStringLiteral("Mess1"));
    m_mess1->setGeometry(8, 8, 217, 25);
    m_mess1->setAlignment(Qt::AlignCenter);
    m_mess1->setFont(arial(19, true));

    m_mess2 = new QLabel(m_back);
    m_mess2->setObjectName(QStringLiteral("Mess2"));
    m_mess2->setGeometry(8, 32, 217, 17);
    m_mess2->setAlignment(Qt::AlignCenter);
    m_mess2->setWordWrap(true);
    m_mess2->setFont(arial(13, false));
}

void TFWait::setStep(const QString& text)
{
    if (m_mess2->text() != text)
        m_mess2->setText(text);
    repaint();
}

QString TFWait::step() const
{
    return m_mess2->text();
}

void TFWait::centerOn(const QWidget& other)
{
    // A child's own geometry is relative to its parent, so it is mapped to screen coordinates.
    const QRect target = other.isWindow() ? other.frameGeometry()
                                          : QRect(other.mapToGlobal(QPoint(0, 0)), other.size());
    const QRect frame = frameGeometry();
    // Shifts by the distance between centres: at x 100 with centre 213, a target centre of 500
    // gives 387.
    move(pos() + target.center() - frame.center());
}

} // namespace tallix
