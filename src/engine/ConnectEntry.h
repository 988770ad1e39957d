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
