#pragma once

#include <QLineEdit>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

namespace tallix {
class ChargeEngine;
}

namespace tallix {

// Arrows beside a number field: they step the number within a range and
// write it into the field.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int position);

private:
    void step(int delta);

    QLineEdit* m_buddy;
    int m_minimum, m_maximum;
    int m_position = 0;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

// Decides over each typed character: the text it leaves in the field is
// handed to the check; a refused key is dropped with a beep.
class KeyFilter : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        WholeNumber, // digits and backspace, the result within [minimum, maximum]
        Digit,       // backspace and the digits from minimum to maximum
        Limit,       // digits, backspace, one decimal separator from "." or ","
        NumberList,  // digits, ";" and backspace
        ReadOnly,    // every key runs the refusal instead
    };
    KeyFilter(QLineEdit* edit, Kind kind, int minimum = 0, int maximum = 0);
    // Runs instead of the beep for read-only fields.
    std::function<void()> onRefused;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    Kind m_kind;
    int m_minimum, m_maximum;
};

// A field emptied by the user shows "0" again.
void zeroWhenEmptied(QLineEdit* edit);

// A limit as typed: "Kein Limit", empty and "0" mean none (nullopt in
// `value` with ok true); a text that is no number gives ok false.
struct LimitText
{
    bool ok = true;
    std::optional<double> value;
    QString error; // the conversion error for a text that is no number
};
LimitText parseLimit(const QString& text);

// "Entspricht ..." for a limit of `hours` hours; empty for no duration.
QString limitDurationHint(const ChargeEngine& engine, const QString& text);

} // namespace tallix
