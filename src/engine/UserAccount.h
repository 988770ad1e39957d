#pragma once

#include <QString>

namespace tallix {

// One of the three accounts. The counters are what the windows show and the
// configuration stores; the bases are their values at the last commit.
struct UserAccount
{
    QString Name;
    double ActualCost = 0, ActualTime = 0, AllCost = 0, AllTime = 0;
    double ActualCostBase = 0, ActualTimeBase = 0, AllCostBase = 0, AllTimeBase = 0;
    // Bytes received and sent, beside the money and time counters and
    // cleared with them. Counted as they come: they have no bases.
    quint64 ActualVolume = 0, AllVolume = 0;
    double Limit = -1;
    double LimitTime = 0;
    bool LimitReported = false;
    // A limit on ActualVolume in bytes, beside the money or time limit;
    // -1 means none. It has its own latch.
    qint64 VolumeLimit = -1;
    bool VolumeLimitReported = false;

    void commit()
    {
        ActualCostBase = ActualCost;
        ActualTimeBase = ActualTime;
        AllCostBase = AllCost;
        AllTimeBase = AllTime;
    }
};

constexpr int kUserCount = 3;

} // namespace tallix
