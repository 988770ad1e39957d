#pragma once

#include <QString>
#include <array>
#include <optional>

namespace tallix {

// The tariff of one kind of day: up to five bands of whole hours.
struct TariffTable
{
    std::array<int, 5> Hour{24, 24, 24, 24, 24};   // exclusive end hours
    std::array<double, 5> HourCost{0, 0, 0, 0, 0}; // small unit per minute
    int TimeIndex = 2;

    // Index of the first band whose range holds the hour.
    std::optional<int> bandOf(int hour) const;
};

// The billing interval of an interval index.
struct BillingInterval
{
    int seconds;   // I
    double factor; // money per interval per unit of rate
};
std::optional<BillingInterval> billingInterval(int timeIndex);

// What an entry charges besides time: a price per begun block of volume
// (bytes received and sent together), a fee and a minimum per connection and
// a pass per calendar day of use with a volume included. Money in the small
// unit (Cent), like the hour rates.
struct VolumeTariff
{
    double VolumeCost = 0;     // per begun block
    int VolumeBlock = 1000;    // the block in KB of 1,000 bytes: 1, 10, 100 or 1000
    double ConnectFee = 0;     // at each connection's start
    double MinimumCost = 0;    // what a connection costs at least
    double DayPass = 0;        // for each calendar day of use
    quint64 DayPassVolume = 0; // KB included each day of a pass
    int DayPassOver = 0;       // beyond the included volume: 0 the block price, 1 hang up

    bool operator==(const VolumeTariff&) const = default;
    // Something besides time is charged.
    bool charges() const { return *this != VolumeTariff{}; }
    // 0 for a block size that is none of kVolumeBlocks: nothing is charged
    // by volume then.
    quint64 blockBytes() const;
    quint64 includedBytes() const { return DayPassVolume * 1000; }
};

// The valid block sizes, in KB.
constexpr std::array<int, 4> kVolumeBlocks{1, 10, 100, 1000};

// How far the day pass of an entry got: the day it was last paid for (a day
// number; 0 none), the bytes used on that day and the bytes beyond what it
// includes that the blocks charged pay for. Kept with the entry, so a second
// connection on the same day pays no second pass.
struct DayPassUse
{
    int day = 0;
    quint64 bytes = 0;
    quint64 paid = 0;

    bool operator==(const DayPassUse&) const = default;
};

struct ConnectEntry
{
    QString Name;
    QString Number;
    // The phonebook's own identity of the entry where it has one
    // (NetworkManager: the profile's UUID); entries are then told apart by
    // it, and Number is what the profile dials. Empty otherwise.
    QString Profile;
    bool Detect = true;
    bool DialerCheck = true;
    bool SpecialforWeekend = false;
    bool Feiertage = false;
    std::array<bool, 20> Feiertag{};
    TariffTable weekday;
    TariffTable weekend;
    VolumeTariff volume;
    DayPassUse pass;
    // In the settings dialog's working copy: the slot of the connection list
    // the entry was copied from, -1 for one made in the dialog. It keeps the
    // running connection on its entry however the working copy is edited.
    // Not stored.
    int listSlot = -1;
};

constexpr int kConnectSlots = 30;

struct ConnectionList
{
    std::array<ConnectEntry, kConnectSlots> entries{};
    int count = 0;
};

} // namespace tallix
