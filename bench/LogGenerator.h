#pragma once

// A connection log at the size of decades of use, written straight in the
// writer's layout: seven records a day on average, times to the millisecond,
// a user change now and then. The same draws as the log benchmark's
// generator; the cost is the drawn one, without the earlier parts of a
// connection taken off it.

#include "common/Formatting.h"
#include "common/Windows1252.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

namespace tallix::bench {

struct GeneratedLog
{
    qint64 firstDay = 0;
    qint64 lastDay = 0;
    qint64 bytes = 0;
};

inline constexpr qint64 kFirstDay = 37329;

// False when the file cannot be written.
inline bool generateLog(const QString& path, int records, GeneratedLog* result = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString point = QStringLiteral(",");
    QRandomGenerator random(20020314);
    QByteArray out;
    qint64 day = kFirstDay - 1;
    int number = 0;
    double clock = double(kFirstDay);
    const auto line = [&](int n, const char* suffix, const QString& value) {
        out += QByteArray::number(n);
        out += suffix;
        out += '=';
        appendWindows1252(out, value);
        out += "\r\n";
    };
    for (int i = 0; i < records; ++i) {
        // About 3.4 hours from one start to the next: 7.1 records a day.
        clock += (random.bounded(24192000) + 1000) / 86400000.0;
        const bool userChanged = random.bounded(5) == 0;
        const QString connection = QStringLiteral("Eintrag %1").arg(random.bounded(3) + 1);
        const QString user = QStringLiteral("Nutzer %1").arg(random.bounded(3) + 1);
        const double start = clock;
        const double now = clock + (random.bounded(2 * 3600 * 1000) + 1) / 86400000.0;
        const float cost = float(random.bounded(500) / 100.0);
        const qint64 startDay = qint64(start);
        if (startDay != day) {
            if (day >= kFirstDay)
                out += "\r\n";
            out += '[' + QByteArray::number(startDay) + "]\r\n";
            day = startDay;
            number = 0;
        }
        line(number, "_Event",
             userChanged ? QStringLiteral("Event_UserChanged") : QStringLiteral("Event_Offline"));
        line(number, "_Verbindung", connection);
        line(number, "_User", user);
        line(number, "_Start", formatGeneral(start, point));
        line(number, "_Duration", formatGeneral(now - start, point));
        line(number, "_Cost", formatGeneral(double(cost), point));
        line(number, "_Unit", QStringLiteral("Euro"));
        ++number;
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    if (records > 0)
        out += "\r\n";
    if (file.write(out) != out.size() || !file.flush())
        return false;
    if (result) {
        result->firstDay = kFirstDay;
        result->lastDay = day;
        result->bytes = file.size();
    }
    return true;
}

} // namespace tallix::bench
