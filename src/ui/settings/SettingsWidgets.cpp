/*
 * Supplies the input rules for the settings fields and the conversions between stored limits and
 * their text. KeyFilter judges each key press by the text it would produce and asks the field's
 * validator last, while NumberValidator also covers text that arrives in other ways, such as
 * pasting. parseLimit() reads with the same validator rules as the fields, so typing and saving
 * agree on what a limit is. UpDown keeps a numeric position in step with a line edit in both
 * directions.
 */
#include "ui/settings/SettingsWidgets.h"

#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "engine/ChargeEngine.h"
#include "engine/SettingRanges.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tallix {

namespace {
const QString kNoLimit = QStringLiteral("Kein Limit");
} // namespace

NumberValidator::NumberValidator(Kind kind, double maximum, QObject* parent)
    : QValidator(parent), m_kind(kind), m_maximum(maximum)
{
}

QValidator::State NumberValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos)
    if (m_kind == Kind::Limit && input == kNoLimit)
        return Acceptable;
    // Dot and comma both become the locale's decimal separator, directly in the field's text.
    // Neither is taken as a thousands separator: where the separator is a comma, "1.000" turns
    // into "1,000" and means one.
    const QString point = decimalPoint();
    if (m_kind != Kind::WholeNumber && point.size() == 1) {
        for (QChar& c : input) {
            if (c == QLatin1Char('.') || c == QLatin1Char(','))
                c = point.at(0);
        }
    }
    if (input.isEmpty())
        return m_kind == Kind::WholeNumber ? Intermediate : Acceptable;
    // Typing a rate or a limit may begin with its separator.
    if (m_kind != Kind::WholeNumber && input == point)
        return Intermediate;
    return read(input).ok ? Acceptable : Invalid;
}

// Parses without changing the text and explains a failure in `error`. Empty text succeeds with the
// value left at its default, so callers that must tell empty from zero have to check beforehand.
NumberValidator::Reading NumberValidator::read(const QString& text) const
{
    Reading reading;
    if (text.isEmpty()) {
        reading.ok = true;
        return reading;
    }
    QString plain = text;
    plain.replace(decimalPoint(), QStringLiteral("."));
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[0-9]+\\z"));
    static const QRegularExpression decimal(QStringLiteral("\\A[0-9]*(\\.[0-9]*)?\\z"));
    static const QRegularExpression twoDecimals(QStringLiteral("\\A[0-9]*(\\.[0-9]{0,2})?\\z"));
    const QRegularExpression& digits = m_kind == Kind::WholeNumber ? wholeNumber
                                       : m_kind == Kind::Rate      ? twoDecimals
                                                                   : decimal;
    // "5," and ",5" are numbers as typed.
    QString numberText = plain;
    if (numberText.endsWith(QLatin1Char('.')))
        numberText.chop(1);
    if (numberText.startsWith(QLatin1Char('.')))
        numberText.prepend(QLatin1Char('0'));
    bool number = false;
    const double value = numberText.toDouble(&number);
    // Text that is no number at all gets its own message. Something like "1e5" does parse, and is
    // turned away by the pattern below with the message about the range.
    if (!number) {
        reading.error =
            QStringLiteral("'") + text +
            (m_kind == Kind::WholeNumber ? QStringLiteral("' ist kein gültiger ganzzahliger Wert")
                                         : QStringLiteral("' ist kein gültiger Gleitkommawert"));
        return reading;
    }
    // The pattern is matched against the text before its separator was trimmed. "5," therefore
    // passes as a limit but not as a whole number, although both parse as 5. A rate of "1,234"
    // fails for its third decimal.
    if (!digits.match(plain).hasMatch() || !std::isfinite(value) || value < 0 ||
        value > m_maximum) {
        const int decimals = m_kind == Kind::Rate ? 2 : 0;
        reading.error = QStringLiteral("'") + text +
                        QStringLiteral("' liegt nicht im erlaubten Bereich von 0 bis ") +
                        maximumText(m_maximum, decimals) +
                        (m_kind == Kind::Rate ? QStringLiteral(" (höchstens zwei Nachkommastellen)")
                                              : QString());
        return reading;
    }
    reading.ok = true;
    reading.value = value;
    return reading;
}

QString maximumText(double maximum, int decimals)
{
    return formatFixed(maximum, decimals);
}

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum)
{
    // Pasted text passes the same rule as typed text.
    m_buddy->setValidator(
        new NumberValidator(NumberValidator::Kind::WholeNumber, maximum, m_buddy));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setFixedSize(16, 11);
        button->setAutoRepeat(true);
        column->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    // The arrows follow what is typed into the field.
    connect(m_buddy, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Text that is empty or out of range leaves the last good position, so the arrows continue
        // from there.
        if (ok && value >= m_minimum && value <= m_maximum)
            m_position = value;
    });
}

// The arrows say which field they change, by the name the field goes by.
void UpDown::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QString field;
    if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(m_buddy))
        field = buddy->text(QAccessible::Name).trimmed();
    if (field.endsWith(QLatin1Char(':')))
        field.chop(1);
    m_up->setAccessibleName(field.isEmpty() ? QStringLiteral("Höher")
                                            : field + QStringLiteral(": höher"));
    m_down->setAccessibleName(field.isEmpty() ? QStringLiteral("Niedriger")
                                              : field + QStringLiteral(": niedriger"));
}

void UpDown::setPosition(int position)
{
    // Clamping makes the arrows stop at the ends: a step up from 60 with a maximum of 60 stays at
    // 60. The text is replaced only if it differs, which leaves cursor and selection alone
    // otherwise.
    m_position = qBound(m_minimum, position, m_maximum);
    const QString text = QString::number(m_position);
    if (m_buddy->text() != text)
        m_buddy->setText(text);
}

void UpDown::step(int delta)
{
    setPosition(m_position + delta);
}

KeyFilter::KeyFilter(QLineEdit* edit, Kind kind, int minimum, int maximum)
    : QObject(edit), m_edit(edit), m_kind(kind), m_minimum(minimum), m_maximum(maximum)
{
    edit->installEventFilter(this);
}

namespace {

// The text the field would hold after the key.
QString textAfter(const QLineEdit* edit, const QString& typed, bool backspace)
{
    QString text = edit->text();
    int cursor = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        cursor = edit->selectionStart();
        text.remove(cursor, edit->selectedText().size());
        if (backspace)
            return text;
    } else if (backspace) {
        if (cursor > 0)
            text.remove(cursor - 1, 1);
        return text;
    }
    if (edit->maxLength() <= text.size())
        return edit->text();
    return text.insert(cursor, typed);
}

} // namespace

// Returning true swallows the key and false lets the field handle it. Keys that are not typing
// pass first, then read-only fields refuse everything else, and the remaining kinds decide by
// character and resulting text.
bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool backspace = key->key() == Qt::Key_Backspace;
    const QString typed = key->text();
    // Keys without a character (arrows, Delete, Tab) are not typing.
    if (!backspace && (typed.isEmpty() || key->key() == Qt::Key_Tab ||
                       key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
                       key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape))
        return false;
    if (m_kind == Kind::ReadOnly) {
        if (onRefused)
            onRefused();
        return true;
    }
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    bool pass = false;
    switch (m_kind) {
    case Kind::WholeNumber: {
        if (digit || backspace) {
            const QString after = textAfter(m_edit, typed, backspace);
            bool ok = false;
            const int value = after.toInt(&ok);
            // Empty text is allowed so that Backspace can remove the last digit.
            pass = after.isEmpty() || (ok && value >= m_minimum && value <= m_maximum);
        }
        break;
    }
    case Kind::Digit:
        pass = backspace || (digit && typed.at(0).digitValue() >= m_minimum &&
                             typed.at(0).digitValue() <= m_maximum);
        break;
    case Kind::Limit:
        // Either separator key enters the locale's one. The text is inserted here and the key
        // swallowed, because passing it on would enter the character actually typed. A second
        // separator only beeps.
        if (typed == QLatin1String(".") || typed == QLatin1String(",")) {
            if (!m_edit->text().contains(decimalPoint()) &&
                takesText(textAfter(m_edit, decimalPoint(), false)))
                m_edit->insert(decimalPoint());
            else
                QApplication::beep();
            return true;
        }
        pass = digit || backspace;
        break;
    case Kind::NumberList:
        pass = digit || backspace || typed == QLatin1String(";");
        break;
    case Kind::ReadOnly:
        break;
    }
    // The validator has the last word on typed characters, so a digit that would push a limit
    // above its maximum beeps instead of vanishing silently. Backspace skips this check.
    if (pass && !backspace)
        pass = takesText(textAfter(m_edit, typed, false));
    if (!pass)
        QApplication::beep();
    return !pass;
}

// The text is taken by value because validate() may rewrite its separators. Intermediate counts as
// acceptable, otherwise a number could not begin with its separator.
bool KeyFilter::takesText(QString text) const
{
    const QValidator* validator = m_edit->validator();
    int position = 0;
    return !validator || validator->validate(text, position) != QValidator::Invalid;
}

// The new zero is selected so that the next digit replaces it: typing 5 gives "5", not "05".
// Setting it triggers this handler once more, which stops there as the text is no longer empty.
void zeroWhenEmptied(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        if (text.isEmpty()) {
            edit->setText(QStringLiteral("0"));
            edit->selectAll();
        }
    });
}

LimitText parseLimit(const QString& text)
{
    LimitText result;
    // Empty, "0" and the no-limit entry all succeed without a value. Callers have to test `ok`
    // first and then whether a value is present.
    if (text.isEmpty() || text == QLatin1String("0") || text == kNoLimit)
        return result;
    const NumberValidator validator(NumberValidator::Kind::Limit, ranges::kMaxLimit);
    const NumberValidator::Reading reading = validator.read(text);
    if (!reading.ok) {
        result.ok = false;
        result.error = reading.error;
        return result;
    }
    result.value = reading.value;
    return result;
}

NumberValidator* limitValidator(QObject* parent)
{
    return new NumberValidator(NumberValidator::Kind::Limit, ranges::kMaxLimit, parent);
}

QString limitFieldText(double limit)
{
    if (limit == -1)
        return kNoLimit;
    const QString general = formatGeneral(limit);
    // Exponent notation has to be avoided because the validator would reject it when the field is
    // read back. 0.00001 is printed with 15 decimals, trimmed to "0.00001" and then given the
    // locale's separator.
    if (!general.contains(QLatin1Char('E')))
        return general;
    // A tiny limit written out in full.
    QString fixed = QString::number(limit, 'f', 15);
    while (fixed.endsWith(QLatin1Char('0')))
        fixed.chop(1);
    if (fixed.endsWith(QLatin1Char('.')))
        fixed.chop(1);
    return fixed.replace(QLatin1Char('.'), decimalPoint());
}

QString volumeLimitFieldText(qint64 bytes)
{
    return bytes < 0 ? kNoLimit : formatMegabytes(static_cast<quint64>(bytes));
}

qint64 bytesOfMegabytes(double megabytes)
{
    // One megabyte is 1000000 bytes, so 0.5 gives 500000. Rounding removes fractions of a byte,
    // and the result is capped at the largest volume limit.
    return std::min(std::llround(megabytes * 1e6), ranges::kMaxVolumeLimit);
}

QString limitDurationHint(const ChargeEngine& engine, const QString& text)
{
    const LimitText limit = parseLimit(text);
    if (!limit.ok || !limit.value)
        return {};
    const double duration = engine.EncTime(*limit.value);
    // Fractions of a second are dropped. A total of 90061 seconds splits into 1 day, 1 hour, 1
    // minute and 1 second; below 86400 the days are left out.
    const qint64 total = roundedMilliseconds(duration) / 1000;
    const qint64 days = total / 86400;
    const QString rest = QString::number(total / 3600 % 24) + QStringLiteral(" Stunde(n), ") +
                         QString::number(total / 60 % 60) + QStringLiteral(" Minute(n) und ") +
                         QString::number(total % 60) + QStringLiteral(" Sekunde(n)");
    if (days >= 1)
        return QStringLiteral("Entspricht ") + QString::number(days) +
               QStringLiteral(" Tage(n), ") + rest;
    return QStringLiteral("Entspricht ") + rest;
}

} // namespace tallix
