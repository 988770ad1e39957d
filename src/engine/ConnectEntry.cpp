/*
 * Looks up the band of an hour, converts a volume block size into bytes and maps an interval index
 * to seconds and a cost factor; unknown input gives nullopt or 0.
 */
#include "engine/ConnectEntry.h"

namespace tallix {

std::optional<int> TariffTable::bandOf(int hour) const
{
    if (hour >= 0 && hour < Hour[0])
        return 0;
    for (int k = 1; k < 5; ++k) {
        if (Hour[k - 1] <= hour && hour < Hour[k])
            return k;
    }
    return std::nullopt;
}

quint64 VolumeTariff::blockBytes() const
{
    for (int block : kVolumeBlocks) {
        if (block == VolumeBlock)
            return quint64(block) * 1000;
    }
    return 0;
}

std::optional<BillingInterval> billingInterval(int timeIndex)
{
    // The factor is seconds / 6000, from small units per minute to whole money: 10 s give 10 / 60
    // / 100 = 1/600.
    switch (timeIndex) {
    case 0:
        return BillingInterval{1, 1.0 / 6000.0};
    case 1:
        return BillingInterval{10, 1.0 / 600.0};
    case 2:
        return BillingInterval{60, 1.0 / 100.0};
    case 3:
        return BillingInterval{180, 3.0 / 100.0};
    default:
        return std::nullopt;
    }
}

} // namespace tallix
