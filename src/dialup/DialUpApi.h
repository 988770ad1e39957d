#pragma once

#include "dialup/ByteCounters.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tallix {

namespace dialup {

// Result codes of the dial-up calls. 0, 6, 87 and 603 keep the meaning the
// engine's messages and decisions were written for; the 9xx codes are the ways
// Linux fails besides those. Any other number may come from the simulation's
// error injection and is passed on unchanged.
enum Code : int
{
    Success = 0,
    InvalidHandle = 6,     // the connection is gone
    InvalidParameter = 87, // expected failure: the entry dials no number we can read
    BufferTooSmall = 603,  // never produced here; kept for injected errors
    EntryNotFound = 901,   // no phonebook entry of that name
    PhonebookUnreadable = 902,
    EntryUnreadable = 903, // the peer file or the chat script it names
    ConnectionsUnreadable = 904,
    AccessDenied = 905, // hang-up or deletion not permitted
    DeleteFailed = 906,
    SimulationUnreadable = 907,
    SimulationUnwritable = 908,
    NoNetworkManager = 909, // nobody answers for NetworkManager on the system bus
    BusTimeout = 910,       // NetworkManager did not answer in time
    BusRefused = 911,       // NetworkManager answered the call with an error
};

// The German text of a code, for the program's own messages.
QString errorText(int code);

// The telephone country code for the setting CountryInfo (0 Germany, 1 Austria).
int countryCodeFor(int countryInfo);

} // namespace dialup

// Identifies one active connection for as long as it stays up. A null handle
// stands for "no connection".
struct ConnectionHandle
{
    qint64 id = 0;     // pppd: the process id; simulation: a serial number
    quint64 stamp = 0; // pppd: the process start time, so a reused pid never matches
    quint64 link = 0;  // pppd: which of its links, as one pppd may bring up many

    bool isNull() const { return id == 0; }
    friend bool operator==(const ConnectionHandle&, const ConnectionHandle&) = default;
};

// One entry of the phonebook as listed.
struct PhonebookItem
{
    QString name;
    // What the phonebook itself tells the entry by, where names need not be
    // unique and may be anything (NetworkManager: the profile's UUID). Empty
    // where an entry is known by its name alone; the name is then also what
    // the calls below are asked with.
    QString profile;
    friend bool operator==(const PhonebookItem&, const PhonebookItem&) = default;
};

struct ActiveConnection
{
    ConnectionHandle handle;
    // The phonebook entry's name, or "." followed by the dialled digits for a
    // connection made without an entry.
    QString entryName;
    // The profile it was made from, where the phonebook has profiles (see
    // PhonebookItem::profile); its name is then never a dialled number.
    QString profile;

    PhonebookItem entry() const { return {entryName, profile}; }
};

// Only Disconnected ends a connection; every other state counts as connected.
enum class ConnectState
{
    Connected,
    Disconnected
};

// The number a phonebook entry dials, in parts.
struct EntryNumber
{
    int countryCode = 0;
    QString areaCode;
    QString localNumber;
    // Set where the phonebook keeps the number as one text that is used as it
    // stands; the parts above are then unused.
    QString verbatim;

    // Country code, area code and local number run together: the form the
    // connection list stores in ConnectEntry::Number.
    QString dialled() const
    {
        if (!verbatim.isEmpty())
            return verbatim;
        return QString::number(countryCode) + areaCode + localNumber;
    }
    friend bool operator==(const EntryNumber&, const EntryNumber&) = default;
};

template <typename T> struct DialUpResult
{
    int code = dialup::Success;
    T value{};

    bool ok() const { return code == dialup::Success; }
};

// The dial-up networking as the engine sees it: the phonebook and the active
// connections. Every call answers from the current state of the system; none
// caches between calls.
class DialUpApi
{
public:
    virtual ~DialUpApi() = default;

    // Names of the phonebook entries, in a stable order.
    virtual DialUpResult<QStringList> enumEntries() = 0;
    virtual DialUpResult<QList<ActiveConnection>> enumConnections() = 0;
    // InvalidHandle when the connection no longer exists.
    virtual DialUpResult<ConnectState> getConnectStatus(ConnectionHandle handle) = 0;
    // InvalidParameter when the entry exists but dials no number we can read.
    virtual DialUpResult<EntryNumber> getEntryProperties(const QString& entry) = 0;
    // Success means the hang-up has started; InvalidHandle when the connection
    // no longer exists.
    virtual int hangUp(ConnectionHandle handle) = 0;
    virtual int deleteEntry(const QString& entry) = 0;

    // The phonebook with each entry's profile. Where the phonebook has no
    // profiles, the names of enumEntries().
    virtual DialUpResult<QList<PhonebookItem>> listEntries();
    // The number of an entry as listed, by its profile where it has one.
    virtual DialUpResult<EntryNumber> entryNumber(const PhonebookItem& entry)
    {
        return getEntryProperties(entry.name);
    }
    // Deletes an entry as listed, by its profile where it has one.
    virtual int deletePhonebookEntry(const PhonebookItem& entry) { return deleteEntry(entry.name); }
    // The telephone country code put in front of national numbers, where the
    // phonebook does not store one itself.
    virtual void setCountryCode(int) {}
    // What the connection has carried so far, as its interface counts it;
    // nullopt where nothing counts it (or it is gone). Asked on every tick
    // while the connection is charged, so it answers from what is at hand.
    virtual std::optional<ByteCounters> byteCounters(ConnectionHandle) { return std::nullopt; }

    static QString errorText(int code) { return dialup::errorText(code); }
};

} // namespace tallix
