#include "ui/showlog/PeriodPicker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace tallix {

namespace {
int& pauseSetting()
{
    static int pause = 800;
    return pause;
}
} // namespace

int PeriodPicker::typingPause()
{
    return pauseSetting();
}

void PeriodPicker::setTypingPause(int milliseconds)
{
    pauseSetting() = milliseconds;
}

PeriodPicker::PeriodPicker(QWidget* parent) : QDateTimeEdit(parent)
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, [this] { settle(false); });
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &PeriodPicker::changed);
    // Return or the focus leaving: typing is over. Reported from the event
    // loop, not from inside the key press or focus change.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        m_editingDone = true;
        QTimer::singleShot(0, this, [this] { settle(true); });
    });
}

void PeriodPicker::setLatestDate(QDate latest)
{
    m_latest = latest;
    m_latestLifted = false;
    setMaximumDate(latest);
}

void PeriodPicker::restoreLatest()
{
    if (!m_latestLifted)
        return;
    m_latestLifted = false;
    // A later date comes down to the latest here, as a choice not yet
    // reported.
    const QSignalBlocker quiet(this);
    setMaximumDate(m_latest);
}

void PeriodPicker::keyPressEvent(QKeyEvent* event)
{
    // A field that is full hands the cursor on to the next; the point typed
    // after it ("15.06.2024") would then skip one field more. A separator
    // right behind the cursor counts as typed already.
    const QString text = event->text();
    const QLineEdit* edit = lineEdit();
    const qsizetype at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (text.size() == 1 && text[0].isPrint() && !text[0].isLetterOrNumber() && at > 0 &&
        at <= edit->text().size() && edit->text().at(at - 1) == text[0]) {
        event->accept();
        return;
    }
    if (!m_latestLifted && m_latest.isValid() && text.size() == 1 && text[0].isDigit()) {
        m_latestLifted = true;
        setMaximumDate(QDate(9999, 12, 31));
    }
    m_editingDone = false;
    ++m_typing;
    QDateTimeEdit::keyPressEvent(event);
    --m_typing;
}

void PeriodPicker::wheelEvent(QWheelEvent* event)
{
    ++m_typing;
    QDateTimeEdit::wheelEvent(event);
    --m_typing;
}

void PeriodPicker::changed()
{
    m_pending = true;
    if (m_typing > 0) {
        // Each key starts the pause anew.
        m_pause.start(pauseSetting());
        return;
    }
    // The calendar pop-up or the program: complete at once.
    m_pause.stop();
    settle(true);
}

void PeriodPicker::settle(bool editingDone)
{
    m_pause.stop();
    if (m_held)
        return;
    // After the latest date: not complete while the keys may go on (the
    // day of a month still to be typed).
    if (!editingDone && !m_editingDone && m_latestLifted && date() > m_latest)
        return;
    restoreLatest();
    if (!m_pending)
        return;
    m_pending = false;
    emit picked();
}

void PeriodPicker::setHeld(bool held)
{
    m_held = held;
    if (!held && m_pending && !m_pause.isActive())
        QTimer::singleShot(0, this, [this] { settle(false); });
}

} // namespace tallix
