#include "log/LogFormat.h"

#include "common/Formatting.h"

namespace tallix {

QString logSectionName(qint64 day)
{
    return QString::number(day);
}

std::optional<qint64> logDayOfSection(QStringView name)
{
    // Exactly the text logSectionName gives: no sign but "-", no leading
    // zeros, no blanks, so that a day found here is found by its name too.
    const qsizetype digitsFrom = name.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = name.size() - digitsFrom;
    if (digits < 1 || digits > 15)
        return std::nullopt;
    if (name[digitsFrom] == u'0' && (digits > 1 || digitsFrom == 1))
        return std::nullopt;
    qint64 day = 0;
    for (qsizetype i = digitsFrom; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        day = day * 10 + (c - u'0');
    }
    return digitsFrom ? -day : day;
}

QString logKey(int record, QStringView suffix)
{
    QString key = QString::number(record);
    key.append(suffix);
    return key;
}

QString logHeaderLine(double now)
{
    return QStringLiteral("Tallix - Log-Datei: Erzeugt am ") + formatShortDate(now) +
           QStringLiteral(" um ") + formatLongTime(now) + QStringLiteral(" Uhr!");
}

} // namespace tallix
