// What a connection costs besides its time: a price per begun block of
// volume, a fee at its start, a minimum it costs at least and a pass for
// each calendar day of use with a volume included. Each is charged the
// moment it is due, as every begun billing interval is: added to the running
// connection and the active account at once.
#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"

#include <limits>

namespace tallix {

namespace {

// The prices are kept in the small unit.
constexpr double kSmallPerLarge = 100;

quint64 begunBlocks(quint64 bytes, quint64 block)
{
    return bytes == 0 ? 0 : (bytes - 1) / block + 1;
}

quint64 saturatingProduct(quint64 a, quint64 b)
{
    return b != 0 && a > std::numeric_limits<quint64>::max() / b
               ? std::numeric_limits<quint64>::max()
               : a * b;
}

bool hasDayPass(const VolumeTariff& tariff)
{
    return tariff.DayPass > 0 || tariff.DayPassVolume > 0;
}

quint64 saturatingSum(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max()
                                                       : a + b;
}

} // namespace

void ChargeEngine::chargeExtra(double amount)
{
    if (amount <= 0)
        return;
    UserAccount& account = activeAccount();
    account.ActualCostBase += amount;
    account.ActualCost += amount;
    account.AllCostBase += amount;
    account.AllCost += amount;
    st.LastCostBase += amount;
    st.LastCost += amount;
}

void ChargeEngine::payDayPass(ConnectEntry& entry, double moment)
{
    if (!hasDayPass(entry.volume))
        return;
    const int day = static_cast<int>(dayNumberFrom(dateOf(moment)));
    // The day paid, or the one before it when the clock was put back over
    // midnight: paid already.
    if (day == entry.pass.day || day + 1 == entry.pass.day)
        return;
    entry.pass = DayPassUse{day, 0, 0};
    st.PassUsedUpReported = false;
    chargeExtra(entry.volume.DayPass / kSmallPerLarge);
}

void ChargeEngine::chargeBlocks(quint64 used, quint64& paid, quint64 block, double price)
{
    // What is paid for is kept in bytes, not blocks: a block size or price
    // changed while online charges the bytes beyond it by the new one, and
    // nothing paid is paid again.
    if (used <= paid)
        return;
    const quint64 blocks = begunBlocks(used - paid, block);
    chargeExtra(static_cast<double>(blocks) * price);
    paid = saturatingSum(paid, saturatingProduct(blocks, block));
}

void ChargeEngine::ChargeConnectionStart()
{
    guarded(m_front, "ChargeConnectionStart", [&](int&) {
        ConnectEntry& entry = currentEntry();
        st.LastFee = entry.volume.ConnectFee / kSmallPerLarge;
        chargeExtra(st.LastFee);
        // The day whose first second is charged: in dial-up mode the set-up
        // allowance may move the start into the next day.
        payDayPass(entry, std::max(m_clock.now(), st.StartTime));
        st.StartCharged = true;
    });
}

void ChargeEngine::ChargeVolume()
{
    // While the user is asked whom the new connection is charged to, the
    // charges wait for the answer.
    if (st.AskingAtOnline && st.WasOnline)
        return;
    guarded(m_front, "ChargeVolume", [&](int& step) {
        step = 1;
        const quint64 total = st.LastVolume.total();
        const quint64 fresh = total - std::min(total, st.LastVolumeCharged);
        st.LastVolumeCharged = total;
        ConnectEntry& entry = currentEntry();
        const VolumeTariff& tariff = entry.volume;
        const quint64 block = tariff.blockBytes();
        const double price = block > 0 ? tariff.VolumeCost / kSmallPerLarge : 0;
        if (!hasDayPass(tariff)) {
            // Blocks are counted over the connection.
            if (price > 0)
                chargeBlocks(total, st.LastVolumePaid, block, price);
            return;
        }
        // The pass has these bytes: a tariff without it charges from here.
        st.LastVolumePaid = std::max(st.LastVolumePaid, total);
        // With a pass, over the calendar day: a connection over midnight pays
        // the next day's pass at its first tick and has its volume again.
        step = 2;
        payDayPass(entry, std::max(m_clock.now(), st.StartTime));
        entry.pass.bytes = saturatingSum(entry.pass.bytes, fresh);
        const quint64 included = tariff.includedBytes();
        if (entry.pass.bytes <= included)
            return;
        step = 3;
        if (tariff.DayPassOver == 1) {
            if (st.PassUsedUpReported)
                return;
            st.PassUsedUpReported = true;
            // Told (and hung up) when the charging is done with.
            st.PassUsedUpText = QStringLiteral("Das im Tagespass von \"") + entry.Name +
                                QStringLiteral("\" enthaltene Volumen von ") +
                                formatVolume(included) +
                                QStringLiteral(" ist für heute verbraucht.");
            return;
        }
        if (price > 0)
            chargeBlocks(entry.pass.bytes - included, entry.pass.paid, block, price);
    });
}

void ChargeEngine::ChargeMinimum()
{
    guarded(m_front, "ChargeMinimum", [&](int&) {
        const double minimum = currentEntry().volume.MinimumCost / kSmallPerLarge;
        const double used = st.LastCost - st.LastFee;
        if (used < minimum)
            chargeExtra(minimum - used);
    });
}

} // namespace tallix
