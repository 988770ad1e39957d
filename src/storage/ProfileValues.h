#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace tallix {

// Value texts of the profile files, read the way the program has always read
// them. Surrounding blanks and tabs are ignored.

// Decimal with an optional sign, or hexadecimal after "0x"/"0X" (taken as a
// 32-bit pattern, so "0xFFFFFFFF" is -1). Anything else, or a number outside
// the 32-bit range, has no value.
std::optional<int> parseProfileInteger(QStringView text);

// Digits with `point` as decimal separator and an optional exponent ("1,5E-6").
// No grouping, no other separator: "1.5" has no value where `point` is ",".
std::optional<double> parseProfileFloat(QStringView text, QStringView point);
// The same on Windows-1252 bytes, `point` encoded alike.
std::optional<double> parseProfileFloatBytes(QByteArrayView text, QByteArrayView point);

// ASCII blanks only: a no-break space (0xA0) belongs to the value.
QStringView trimmedProfileText(QStringView text);

} // namespace tallix
