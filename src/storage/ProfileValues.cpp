/*
 * Turns value texts into numbers by a strict scan: after trimming, one character that does not fit
 * the form makes the whole result empty, so a caller can tell a bad text from a zero. The integer
 * parser works on UTF-16 text through the trim function. The float parsers for UTF-16 and for
 * bytes share one template, which tries exact arithmetic on short decimals first and otherwise
 * rebuilds the number for std::from_chars. Nothing is kept between calls.
 */
#include "storage/ProfileValues.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace tallix {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

// Walks in from both ends; text of blanks alone gives an empty view. The result points into the
// caller's text and must not outlive it.
QStringView trimmedProfileText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<int> parseProfileInteger(QStringView text)
{
    text = trimmedProfileText(text);
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    // A bare "0x" is too short for this branch and fails below at the "x".
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        quint64 bits = 0;
        for (const QChar c : text.sliced(2)) {
            const int d = hexDigit(c);
            if (d < 0)
                return std::nullopt;
            bits = bits * 16 + quint64(d);
            // Checked after each digit, so `bits` cannot overflow however long the text is, while
            // extra leading zeros do no harm.
            if (bits > 0xFFFFFFFFu)
                return std::nullopt;
        }
        quint32 pattern = quint32(bits);
        // The sign negates modulo 2^32: "-0x1" becomes 0xFFFFFFFF, which is -1.
        if (negative)
            pattern = 0u - pattern;
        return static_cast<int>(pattern);
    }
    // Also catches a sign with nothing after it.
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // 2^31 itself must pass here, since "-2147483648" is valid; the range check below refuses
        // it without the minus.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

namespace {

// Code units of either text: every character that matters here is ASCII,
// which both encodings hold alike.
template <typename Char> char32_t unit(Char c)
{
    // Where char is signed, a byte above 0x7F would otherwise widen to a huge value.
    if constexpr (sizeof(Char) == 1)
        return static_cast<unsigned char>(c);
    else
        return c;
}

template <typename Char>
std::optional<double> parseFloat(const Char* s, qsizetype n, const Char* point, qsizetype pointSize)
{
    const auto blank = [](Char c) {
        const char32_t u = unit(c);
        return u == U' ' || u == U'\t' || u == U'\r' || u == U'\v' || u == U'\f';
    };
    const auto digit = [](Char c) { return unit(c) >= U'0' && unit(c) <= U'9'; };
    while (n > 0 && blank(s[0])) {
        ++s;
        --n;
    }
    while (n > 0 && blank(s[n - 1]))
        --n;
    // Most values are plain decimals of at most 15 significant digits: an
    // integer of them divided by a power of ten that a double holds exactly
    // is the correctly rounded value, as the conversion below would give.
    {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // This attempt leaves `s` and `n` alone, so the general path can start over from the first
        // character.
        qsizetype i = 0;
        const bool negative = n > 0 && unit(s[0]) == U'-';
        if (n > 0 && (negative || unit(s[0]) == U'+'))
            ++i;
        quint64 mantissa = 0;
        bool anyDigit = false;
        int significant = 0; // from the first digit that is not 0
        int decimals = 0;
        const auto take = [&](bool decimal) {
            while (i < n && digit(s[i])) {
                const unsigned d = unsigned(unit(s[i++]) - U'0');
                anyDigit = true;
                // Leading zeros are not counted: "0,001" has one significant digit and three
                // decimals, giving 1 / 1000.
                if (significant > 0 || d != 0)
                    ++significant;
                mantissa = mantissa * 10 + d;
                decimals += decimal ? 1 : 0;
                // The sixteenth significant digit ends the attempt, long before the mantissa could
                // overflow.
                if (significant > 15)
                    return false;
            }
            return true;
        };
        bool plain = take(false);
        if (plain && pointSize > 0 && n - i >= pointSize &&
            std::equal(point, point + pointSize, s + i)) {
            i += pointSize;
            plain = take(true);
        }
        // An exponent leaves `i` short of `n` and goes to the general path. The limit on decimals
        // keeps the index inside kPowers. With "," as point, "1,50" gives 150 / 100.
        if (plain && i == n && anyDigit && decimals <= 22) {
            const double value = double(mantissa) / kPowers[decimals];
            return negative ? -value : value;
        }
    }

    // Rebuilt in the C form so that the conversion does not depend on the
    // process locale. It is never longer than the text.
    char small[64];
    std::string large;
    if (n > qsizetype(sizeof small))
        large.resize(size_t(n));
    char* const c = n > qsizetype(sizeof small) ? large.data() : small;
    qsizetype size = 0;
    qsizetype i = 0;
    if (i < n && (unit(s[i]) == U'-' || unit(s[i]) == U'+')) {
        // std::from_chars accepts no leading plus, so only a minus is copied.
        if (unit(s[i]) == U'-')
            c[size++] = '-';
        ++i;
    }
    int digits = 0;
    while (i < n && digit(s[i])) {
        c[size++] = char(unit(s[i++]));
        ++digits;
    }
    if (pointSize > 0 && n - i >= pointSize && std::equal(point, point + pointSize, s + i)) {
        i += pointSize;
        c[size++] = '.';
        while (i < n && digit(s[i])) {
            c[size++] = char(unit(s[i++]));
            ++digits;
        }
    }
    // Digits on either side of the point will do: ",5" and "5," pass, "," alone does not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (unit(s[i]) == U'e' || unit(s[i]) == U'E')) {
        c[size++] = 'e';
        ++i;
        if (i < n && (unit(s[i]) == U'-' || unit(s[i]) == U'+'))
            c[size++] = char(unit(s[i++]));
        int exponentDigits = 0;
        while (i < n && digit(s[i])) {
            c[size++] = char(unit(s[i++]));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(c, c + size, value);
    // A number outside the range of double, such as "1e999", ends here with no value.
    if (error != std::errc() || end != c + size)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseProfileFloat(QStringView text, QStringView point)
{
    return parseFloat(text.utf16(), text.size(), point.utf16(), point.size());
}

std::optional<double> parseProfileFloatBytes(QByteArrayView text, QByteArrayView point)
{
    return parseFloat(text.data(), text.size(), point.data(), point.size());
}

} // namespace tallix
