#pragma once

#include "dialup/DialUpApi.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace tallix {

// Hears NetworkManager's notices of a device's changed statistics.
class NetworkManagerStatisticsListener : public QObject
{
    Q_OBJECT
public:
    std::function<void(const QString& path, const QVariantMap& changed)> onChange;
public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated, const QDBusMessage& message);
};

// Dial-up networking through NetworkManager on the system bus. The phonebook
// is NetworkManager's connection profiles, an entry's name the profile's id.
// The active connections are NetworkManager's active connections, apart from
// the loopback and those NetworkManager only watches (devices set up by other
// programs, such as container bridges).
//
// Each entry carries its profile's UUID (PhonebookItem::profile): profiles
// may share a name and a number, their UUIDs never. An entry's number is the
// number the profile dials where it dials one (the mobile broadband and
// Bluetooth profiles), exactly as stored. Every other profile has "NM:" and
// its UUID with the digits 0 to 9 written as the letters g to p as its number:
// free of digits, so that the dialer protection never takes such a profile
// for a dialer.
//
// The data volume of a connection is its first device's statistics
// (RxBytes, TxBytes), which NetworkManager keeps only while a refresh rate is
// set: one is set when the connection is first counted. From then on the
// counts come from NetworkManager's change notices, with a call now and then
// in case one was missed, so counting adds no call to the tick.
//
// Every call waits at most `timeoutMs`. After a call timed out, calls fail at
// once for a while, so a hanging NetworkManager holds up one tick by one
// timeout and not by one per call.
class NetworkManagerDialUp : public DialUpApi
{
public:
    static constexpr int kDefaultTimeoutMs = 500;
    static constexpr int kQuietAfterTimeoutMs = 3000;

    explicit NetworkManagerDialUp(const QDBusConnection& bus = QDBusConnection::systemBus(),
                                  int timeoutMs = kDefaultTimeoutMs);

    // Whether NetworkManager answers on the bus.
    static bool answers(const QDBusConnection& bus, int timeoutMs = kDefaultTimeoutMs);

    // The number an entry is known by when its profile dials none.
    static QString identityOf(const QString& uuid);

    DialUpResult<QStringList> enumEntries() override;
    DialUpResult<QList<ActiveConnection>> enumConnections() override;
    DialUpResult<ConnectState> getConnectStatus(ConnectionHandle handle) override;
    DialUpResult<EntryNumber> getEntryProperties(const QString& entry) override;
    int hangUp(ConnectionHandle handle) override;
    int deleteEntry(const QString& entry) override;
    DialUpResult<QList<PhonebookItem>> listEntries() override;
    DialUpResult<EntryNumber> entryNumber(const PhonebookItem& entry) override;
    int deletePhonebookEntry(const PhonebookItem& entry) override;
    std::optional<ByteCounters> byteCounters(ConnectionHandle handle) override;

    // The statistics' refresh rate set where NetworkManager has none (or a
    // slower one).
    static constexpr uint kStatisticsRefreshMs = 1000;
    // Counts read from the notices before they are asked for again.
    static constexpr int kReadsPerStatisticsCall = 60;

private:
    using Settings = QMap<QString, QVariantMap>;
    struct Profile
    {
        QString path;
        Settings settings;
    };
    // An active connection as the last listing saw it.
    struct Tracked
    {
        QString key; // NetworkManager's bus name and the object path
        QString path;
        bool seen = false;
    };

    // Sends a call and waits for its answer; the code says how it failed.
    DialUpResult<QDBusMessage> call(const QString& path, const QString& interface,
                                    const QString& method, const QVariantList& arguments = {});
    DialUpResult<QList<QString>> profilePaths();
    // The settings of one profile; EntryNotFound when it is gone.
    DialUpResult<Settings> settingsOf(const QString& path);
    // The first profile whose `key` in its "connection" settings ("id" or
    // "uuid") is `value`, read afresh; `hints` says where it was last found.
    DialUpResult<Profile> findProfile(const QString& key, const QString& value,
                                      QHash<QString, QString>& hints);
    // The profile an entry as listed stands for.
    DialUpResult<Profile> findProfile(const PhonebookItem& entry);
    std::optional<qint64> trackedId(const QString& key) const;
    // Finds the connection's device, sets its refresh rate and listens to it.
    bool watchStatistics(qint64 id, const QString& activePath);
    bool readStatistics();
    void takeStatistics(const QVariantMap& properties);

    // The connection whose volume is counted, and its device's counts.
    struct Counted
    {
        qint64 id = 0;
        QString device;
        std::optional<quint64> received, sent;
        int reads = 0;
    };

    QDBusConnection m_bus;
    int m_timeoutMs;
    QElapsedTimer m_sinceTimeout;         // valid after a call timed out
    QHash<QString, QString> m_pathOfId;   // where a profile was last found, as a hint
    QHash<QString, QString> m_pathOfUuid; // the same by UUID
    QHash<qint64, Tracked> m_tracked;     // by handle id
    qint64 m_nextId = 1;
    Counted m_counted;
    std::unique_ptr<NetworkManagerStatisticsListener> m_listener;
};

} // namespace tallix
