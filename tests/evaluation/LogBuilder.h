/*
 * Turns records added one by one into the bytes of a log for the evaluation tests. add() files a
 * record under its start day; bytes() walks the days in ascending order and writes their records
 * with decimal commas in Windows-1252. bytes() leaves the builder as it is, so more records can be
 * added afterwards and the log written again.
 */
#pragma once

// Logs written the way the writer lays them out, from records given as
// values: one section per start day, numbered from 0 in the order added.

#include "common/Formatting.h"
#include "common/Windows1252.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace tallix::test {

struct LogEntry
{
    double start = 0;
    double duration = 0;
    double cost = 0;
    std::optional<QString> user = QStringLiteral("Nutzer 1");
    std::optional<QString> connection = QStringLiteral("Eintrag 1");
    // The data volume; none: the record has no volume keys.
    std::optional<quint64> received = std::nullopt;
    std::optional<quint64> sent = std::nullopt;
};

class LogBuilder
{
public:
    LogBuilder& add(const LogEntry& entry)
    {
        // floor, not a plain cast, sets the day: 46000.9 goes to section 46000, and a negative
        // start goes to the day below, not towards 0.
        m_days[qint64(std::floor(entry.start))].push_back(entry);
        return *this;
    }
    LogBuilder& add(double start, double duration, double cost,
                    std::optional<QString> user = QStringLiteral("Nutzer 1"),
                    std::optional<QString> connection = QStringLiteral("Eintrag 1"))
    {
        return add(LogEntry{start, duration, cost, std::move(user), std::move(connection)});
    }

    QByteArray bytes() const
    {
        const QString point = QStringLiteral(",");
        QByteArray out = "Tallix - Log-Datei: Erzeugt am 01.01.2025 um 10:00:00 Uhr!\r\n";
        // The map sorts the sections by day whatever the order of adding; a test that wants
        // another order has to join the bytes of two builders.
        for (const auto& [day, entries] : m_days) {
            out += '[' + QByteArray::number(day) + "]\r\n";
            int n = 0;
            for (const LogEntry& e : entries) {
                // Takes n by reference, so the keys carry the number of the record being written;
                // numbering starts again at 0 with each day.
                const auto line = [&](const char* suffix, const QString& value) {
                    out += QByteArray::number(n) + suffix + '=';
                    appendWindows1252(out, value);
                    out += "\r\n";
                };
                line("_Event", QStringLiteral("Event_Offline"));
                if (e.connection)
                    line("_Verbindung", *e.connection);
                if (e.user)
                    line("_User", *e.user);
                line("_Start", formatGeneral(e.start, point));
                line("_Duration", formatGeneral(e.duration, point));
                line("_Cost", formatGeneral(e.cost, point));
                line("_Unit", QStringLiteral("Euro"));
                if (e.received)
                    line("_RxBytes", QString::number(*e.received));
                if (e.sent)
                    line("_TxBytes", QString::number(*e.sent));
                ++n;
            }
            out += "\r\n";
        }
        return out;
    }

private:
    std::map<qint64, std::vector<LogEntry>> m_days;
};

inline constexpr double kMinute = 1.0 / 1440;

} // namespace tallix::test
