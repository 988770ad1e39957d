#pragma once

#include <QString>

namespace tallix {

// Number and date texts as the user's locale writes them.
QString decimalPoint();

// Shortest general form with up to 15 significant digits; scientific notation
// ("1,5E-7", "1E15") only below 0.00001 or from 10^15 on.
QString formatGeneral(double value, const QString& point = decimalPoint());

// A decimal picture like "####0.00": at least one integer digit, exactly
// `decimals` decimals rounded half away from zero, no thousands separator.
QString formatFixed(double value, int decimals, const QString& point = decimalPoint());

// "##00"-style: at least `minDigits` digits.
QString formatInteger(qint64 value, int minDigits);

// A duration as hours:minutes:seconds, at least two hour digits and the
// hours not wrapped at 24 ("00:05:00", "123:00:00").
QString formatDuration(double days);
// The whole seconds formatDuration shows: rounded to the millisecond, then
// cut (59.9996 s is 00:01:00, 59.9994 s is 00:00:59). Every duration given in
// seconds follows it, so that no two outputs differ by a second.
qint64 durationSeconds(double days);

// A data volume in decimal units as providers bill it, with three significant
// digits at most and no trailing zeros: "512 B", "1,2 MB", "3,45 GB", "120 kB".
QString formatVolume(quint64 bytes, const QString& point = decimalPoint());
// Bytes as megabytes (1 MB = 1.000.000 bytes), exact and without trailing
// zeros or unit: "500", "0,5", "1,234567".
QString formatMegabytes(quint64 bytes, const QString& point = decimalPoint());

// Long time without a time zone ("14:05:09" in German).
QString longTimeFormat();
// The locale's short date with the year in four digits, as Windows has it
// ("14.03.2002"); Qt's short formats give two ("14.03.02").
QString shortDateFormat();
// A date format with every two-digit year ("yy") made four digits; quoted
// text stays as it is.
QString withFourDigitYear(const QString& format);
QString formatShortDate(double dayNumber);
QString formatLongTime(double dayNumber);
// "Dienstag, 15. Dezember 2026 ": fixed pattern, German names.
QString germanLongDate(double dayNumber);

} // namespace tallix
