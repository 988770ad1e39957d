#pragma once

#include <QDateTimeEdit>
#include <QTimer>

namespace tallix {

// A begin or end picker of the log evaluation window. Its choice counts
// once it is complete: a date taken from the calendar pop-up (or set by the
// program) at once; typed digits and arrow-key steps when editing is
// finished (Return, the focus leaving) or after a short pause of the keys,
// so that the rebuild a choice starts never takes half a date. Dates type
// with or without their points ("15.06.2024", "15062024").
class PeriodPicker : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit PeriodPicker(QWidget* parent = nullptr);

    // The latest date the picker takes. While digits are typed it takes
    // any: the day typed first must not be refused for the month still
    // shown (15 in a December whose 14th is the latest); a typed date after
    // the latest comes down to it when it counts.
    void setLatestDate(QDate latest);

    // While held (the window builds), a complete choice waits and is
    // reported when the picker is released.
    void setHeld(bool held);
    bool choicePending() const { return m_pending; }

    // How long the keys must rest before typed digits count (ms).
    static int typingPause();
    static void setTypingPause(int milliseconds);

signals:
    // The user's choice is complete: build with the picker's date.
    void picked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void changed();
    // Reports a pending choice; `editingDone`: the user is through with it.
    void settle(bool editingDone);
    void restoreLatest();

    QTimer m_pause;
    int m_typing = 0;       // inside a key press or a wheel turn
    bool m_pending = false; // a change not yet reported
    bool m_held = false;
    QDate m_latest;
    bool m_latestLifted = false; // while digits are typed
    bool m_editingDone = false;  // Return or the focus gone since the last key
};

} // namespace tallix
