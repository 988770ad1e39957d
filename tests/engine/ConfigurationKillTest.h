#pragma once

#include "engine/ChargeEngine.h"

#include <QString>

namespace tallix::test {

// A configuration as a user keeps it after a year: every account used and a
// handful of entries with full tariff tables.
inline void fillRealisticConfiguration(ChargeEngine& e)
{
    Settings& s = e.settings;
    s.AskUser = 0;
    s.GetOnline = 0;
    s.AutoSave = false;
    s.DFUConnect = 0;
    s.ANumberWarning = QStringLiteral("0137;;0180;;0190");
    s.LastDeleted = {45005, 45006, 0};
    for (int u = 0; u < kUserCount; ++u) {
        UserAccount& a = e.users[static_cast<std::size_t>(u)];
        a.Name = QStringLiteral("Nutzerin %1").arg(u + 1);
        a.ActualCost = 3.5 + u;
        a.ActualTime = 0.25 + u;
        a.AllCost = 310.75 + u;
        a.AllTime = 12.5 + u;
        a.Limit = 50 + u;
    }
    e.connections.count = 6;
    for (int n = 0; n < e.connections.count; ++n) {
        ConnectEntry& c = e.connections.entries[static_cast<std::size_t>(n)];
        c.Name = QStringLiteral("Anbieter %1").arg(n + 1);
        c.Number = QStringLiteral("01019%1").arg(n, 4, 10, QLatin1Char('0'));
        c.Detect = n == 0;
        c.SpecialforWeekend = n % 2 == 0;
        c.Feiertage = true;
        c.Feiertag.fill(false);
        c.Feiertag[static_cast<std::size_t>(n)] = true;
        c.weekday = TariffTable{{7, 9, 18, 21, 24}, {3.9 + n, 4.9, 2.9, 1.9, 1.5}, 1};
        c.weekend = TariffTable{{8, 20, 24, 0, 0}, {1.5, 2.5, 1.2, -1, -1}, 3};
    }
}

// What the save `k` of the kill test changes: counters that grow with every
// save, as after each connection.
inline void setKillTestCounter(ChargeEngine& e, int k)
{
    e.users[1].AllCost = k;
    e.users[1].ActualCost = k * 0.5;
    e.st.LastCost = k % 7;
}

inline const QString kKillCounterSection = QStringLiteral("User 1");
inline const QString kKillCounterKey = QStringLiteral("AllCost");

} // namespace tallix::test
