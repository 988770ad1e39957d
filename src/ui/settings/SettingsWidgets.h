#pragma once

#include <QLineEdit>
#include <QObject>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

namespace tallix {
class ChargeEngine;
}

namespace tallix {

// What a number field takes, whether typed, pasted or dropped: the one rule
// of its kind. Refused text never reaches the field; `read` gives the value of
// a text or the reason it has none, for whatever came in another way.
class NumberValidator : public QValidator
{
public:
    enum class Kind
    {
        Rate,        // a decimal number 0..maximum with at most two decimals
        Limit,       // a decimal number 0..maximum, or "Kein Limit"
        WholeNumber, // digits only, 0..maximum
    };
    NumberValidator(Kind kind, double maximum, QObject* parent = nullptr);

    // "." and "," become the locale's decimal separator.
    State validate(QString& input, int& pos) const override;

    struct Reading
    {
        bool ok = false;
        double value = 0; // 0 for an empty text
        QString error;    // why the text is no value of this kind
    };
    Reading read(const QString& text) const;

    double maximum() const { return m_maximum; }

private:
    Kind m_kind;
    double m_maximum;
};

// The largest value a field of that kind takes, written as it shows it.
QString maximumText(double maximum, int decimals);

// Arrows beside a number field: they step the number within a range and
// write it into the field, which takes whole numbers of that range only.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int position);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void step(int delta);

    QLineEdit* m_buddy;
    int m_minimum, m_maximum;
    int m_position = 0;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

// Decides over each typed character: the text it leaves in the field is
// handed to the check and to the field's validator; a refused key is dropped
// with a beep.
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
    // The field's validator (if any) lets the text in.
    bool takesText(QString text) const;

    QLineEdit* m_edit;
    Kind m_kind;
    int m_minimum, m_maximum;
};

// A field emptied by the user shows "0" again.
void zeroWhenEmptied(QLineEdit* edit);

// A limit as typed: "Kein Limit", empty and "0" mean none (nullopt in
// `value` with ok true); a text that is no limit (no number, negative, above
// the largest limit) gives ok false.
struct LimitText
{
    bool ok = true;
    std::optional<double> value;
    QString error; // the conversion error for a text that is no limit
};
LimitText parseLimit(const QString& text);

// The validator of the limit fields.
NumberValidator* limitValidator(QObject* parent);

// A limit as the limit fields show it: never in scientific notation, so
// that the field takes back what it shows.
QString limitFieldText(double limit);

// A volume limit in bytes as its field shows it, in MB: "Kein Limit" for
// none, else exact ("500", "0,5").
QString volumeLimitFieldText(qint64 bytes);
// Megabytes as typed into a volume limit field, in whole bytes (rounded).
qint64 bytesOfMegabytes(double megabytes);

// "Entspricht ..." for a limit of `hours` hours; empty for no duration.
QString limitDurationHint(const ChargeEngine& engine, const QString& text);

} // namespace tallix
