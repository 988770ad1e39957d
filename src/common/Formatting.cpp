/*
 * Turns numbers, data volumes, durations and dates into display text. General and fixed formatting
 * both start from the same 15-digit decimal string and then work on characters, so binary rounding
 * noise does not reach the output. Volumes are computed in whole numbers instead. Dates and times
 * go through the day-number functions and then a locale format adjusted here. The functions keep
 * no changing state, and callers may pass their own decimal point in place of the system's.
 */
#include "common/Formatting.h"

#include "common/DayNumber.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tallix {
namespace {

struct Digits
{
    QString digits; // 15 significant digits, no point
    int exponent;   // value = d.ddd… × 10^exponent
    bool negative;
};

// Lets printf round to 15 digits and takes the text apart: 1234.5 gives "1.23450000000000e+03", so
// digits "123450000000000" and exponent 3. The value must be finite, since "inf" and "nan" have no
// exponent to find; both callers sort those out first.
Digits significantDigits(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    Digits d;
    // Skips the second character whatever it is, because the C locale may print a comma there.
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.exponent = s.mid(e + 1).toInt();
    d.negative = std::signbit(value) && value != 0.0;
    return d;
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    // Reached only when every digit was 9: "999" becomes "1000", one digit longer, which
    // formatFixed checks for.
    return QLatin1Char('1') + digits;
}

} // namespace

QString decimalPoint()
{
    return QLocale::system().decimalPoint();
}

QString formatGeneral(double value, const QString& point)
{
    // Zero and non-finite values leave here, as the digit split below cannot treat them.
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? QStringLiteral("0") : QString::number(value);
    const Digits d = significantDigits(value);
    QString mantissa = d.digits;
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    if (d.exponent < -5 || d.exponent >= 15) {
        QString text = sign + mantissa.left(1);
        if (mantissa.size() > 1)
            text += point + mantissa.mid(1);
        return text + QLatin1Char('E') + (d.exponent < 0 ? QStringLiteral("-") : QString()) +
               QString::number(std::abs(d.exponent));
    }
    // The exponent gives the zeros after the point: 0.05 has exponent -2, so one zero and then "5"
    // make "0,05".
    if (d.exponent < 0)
        return sign + QLatin1Char('0') + point + QString(-d.exponent - 1, QLatin1Char('0')) +
               mantissa;
    const int intDigits = d.exponent + 1;
    // No fraction is left, but trimming may have taken zeros that belong to the integer: 1200 has
    // mantissa "12" and needs two back.
    if (mantissa.size() <= intDigits)
        return sign + mantissa + QString(intDigits - mantissa.size(), QLatin1Char('0'));
    return sign + mantissa.left(intDigits) + point + mantissa.mid(intDigits);
}

QString formatVolume(quint64 bytes, const QString& point)
{
    static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    int unit = 1;
    // 128 bits, because bytes * scale and unitSize * 1000 can exceed 64 bits for the largest
    // volumes.
    unsigned __int128 unitSize = 1000;
    while (unit < 6 && bytes >= unitSize * 1000) {
        unitSize *= 1000;
        ++unit;
    }
    for (;;) {
        const quint64 whole = quint64(bytes / unitSize);
        // Integer digits and decimals add up to three: 1234567 bytes is 1 MB and some, so two
        // decimals and "1,23 MB".
        const int integerDigits = whole >= 100 ? 3 : whole >= 10 ? 2 : 1;
        const int decimals = 3 - integerDigits;
        unsigned __int128 scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        // Half up, in whole numbers: no rounding error of a double.
        const quint64 rounded = quint64((bytes * scale + unitSize / 2) / unitSize);
        // Rounding can reach a fourth integer digit, so the next unit is tried and the decimals
        // are chosen anew. EB is the last unit and has no next one.
        if (rounded >= 1000 * quint64(scale) && unit < 6) {
            // 999,6 kB is 1 MB.
            unitSize *= 1000;
            ++unit;
            continue;
        }
        QString integer = QString::number(rounded / quint64(scale));
        QString fraction =
            QString::number(rounded % quint64(scale)).rightJustified(decimals, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        if (!fraction.isEmpty())
            integer += point + fraction;
        return integer + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
    }
}

QString formatMegabytes(quint64 bytes, const QString& point)
{
    QString text = QString::number(bytes / 1000000);
    QString fraction = QString::number(bytes % 1000000).rightJustified(6, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += point + fraction;
    return text;
}

QString formatFixed(double value, int decimals, const QString& point)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Round to 15 significant digits first: a sum of small charges such as
    // 0.1 + 0.2 is meant as the decimal it approximates.
    const Digits d = significantDigits(value);
    QString digits = d.digits;
    int intDigits = value == 0.0 ? 1 : d.exponent + 1;
    if (value == 0.0)
        digits = QStringLiteral("0");
    // Values below 1 get leading zeros until one integer digit exists: 0.05 has intDigits -1, so
    // two zeros are put in front and the digits start "005".
    if (intDigits <= 0) {
        digits.prepend(QString(1 - intDigits, QLatin1Char('0')));
        intDigits = 1;
    }
    const int keep = intDigits + decimals;
    // Pads to one digit more than is kept, because digits[keep] decides the rounding and must
    // exist.
    if (digits.size() <= keep)
        digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    QString kept = digits.left(keep);
    if (digits[keep] >= QLatin1Char('5')) {
        kept = incremented(kept);
        // A carry through all digits adds one in front: 9.995 with two decimals keeps "999",
        // becomes "1000" and now has two integer digits, "10,00".
        if (kept.size() > keep)
            ++intDigits;
    }
    QString integer = kept.left(intDigits);
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    const QString fraction = kept.mid(intDigits);
    // A negative value that rounds to zero loses its minus: -0.001 with two decimals is "0,00".
    const bool zero =
        std::all_of(kept.cbegin(), kept.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    QString text = (d.negative && !zero) ? QStringLiteral("-") + integer : integer;
    if (decimals > 0)
        text += point + fraction;
    return text;
}

// The sign is not counted in minDigits: -5 with two digits is "-05".
QString formatInteger(qint64 value, int minDigits)
{
    const QString digits = QString::number(value < 0 ? -value : value);
    const QString padded = digits.rightJustified(minDigits, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + padded : padded;
}

qint64 durationSeconds(double days)
{
    return roundedMilliseconds(days) / 1000;
}

QString formatDuration(double days)
{
    const qint64 totalSeconds = durationSeconds(days);
    if (totalSeconds >= 0) {
        // The counters show one on every tick: written straight into a buffer.
        char buffer[32];
        // Filled from the end backwards, seconds first, because the number of hour digits is not
        // known beforehand. The cap on durations allows 11 hour digits at most, so 32 characters
        // suffice.
        char* const end = buffer + sizeof buffer;
        char* at = end;
        const auto twoDigits = [&at](qint64 value) {
            *--at = char('0' + value % 10);
            *--at = char('0' + value / 10);
        };
        twoDigits(totalSeconds % 60);
        *--at = ':';
        twoDigits(totalSeconds / 60 % 60);
        *--at = ':';
        qint64 hours = totalSeconds / 3600;
        const bool oneDigit = hours < 10;
        do {
            *--at = char('0' + hours % 10);
            hours /= 10;
        } while (hours > 0);
        if (oneDigit)
            *--at = '0';
        return QString::fromLatin1(at, end - at);
    }
    return formatInteger(totalSeconds / 3600, 2) + QLatin1Char(':') +
           formatInteger(totalSeconds / 60 % 60, 2) + QLatin1Char(':') +
           formatInteger(totalSeconds % 60, 2);
}

QString longTimeFormat()
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Qt's long format names the time zone; the counters show wall-clock time.
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Only an unquoted "t" is the time zone; quoted literal text keeps its letters. The space
        // left behind is trimmed at the end.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString withFourDigitYear(const QString& format)
{
    QString out;
    out.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            ++i;
            continue;
        }
        // The whole run of "y" is measured first, so only exactly two are widened: "dd.MM.yy"
        // becomes "dd.MM.yyyy", while "yyyy" passes unchanged.
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == u'y')
            ++run;
        out += run == 2 ? QStringLiteral("yyyy") : QString(run, u'y');
        i += run;
    }
    return out;
}

QString shortDateFormat()
{
    return withFourDigitYear(QLocale::system().dateFormat(QLocale::ShortFormat));
}

QString formatShortDate(double dayNumber)
{
    return QLocale::system().toString(dateOf(dayNumber), shortDateFormat());
}

QString formatLongTime(double dayNumber)
{
    return QLocale::system().toString(timeOf(dayNumber), longTimeFormat());
}

QString germanLongDate(double dayNumber)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(dateOf(dayNumber), QStringLiteral("dddd, d. MMMM yyyy "));
}

} // namespace tallix
