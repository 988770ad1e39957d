/*
 * Serves the phonebook and the active connections from NetworkManager over D-Bus. An instance
 * sends its requests through call(), which blocks, and codeOf turns a failed reply into a dial-up
 * code. Profiles are found by name or UUID in findProfile, helped by remembered object paths that
 * are checked on each use. enumConnections gives each active connection an id in m_tracked;
 * status, hang-up and byte counts accept only ids found there, so it has to run first. Byte counts
 * are kept in m_counted for one connection at a time, filled by full reads and by change signals
 * in between.
 */
#include "dialup/NetworkManagerDialUp.h"

#include "dialup/NetworkManagerReplies.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tallix {

using networkmanager::objectPaths;
using networkmanager::textIn;

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfile = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatistics = QStringLiteral("org.freedesktop.NetworkManager.Device.Statistics");

// What went wrong with a call, by the error's name.
enum class Fault
{
    Timeout,
    Absent,   // nobody owns NetworkManager's name, or no bus at all
    Vanished, // the object or what it stood for is gone
    Denied,
    Other
};

// Goes by the error's name alone, never its message text. The standard D-Bus errors are compared
// in full; NetworkManager's own are matched by their ending, as their prefix differs with the
// interface that raised them. A name that fits nowhere, an empty one too, is Other.
Fault faultOf(const QDBusMessage& error)
{
    const QString name = error.errorName();
    const auto is = [&](const char* what) {
        return name == QLatin1String("org.freedesktop.DBus.Error.") + QLatin1String(what);
    };
    if (is("NoReply") || is("Timeout") || is("TimedOut"))
        return Fault::Timeout;
    if (is("ServiceUnknown") || is("NameHasNoOwner") || is("NoServer") || is("Disconnected") ||
        is("NoNetwork"))
        return Fault::Absent;
    // UnknownMethod belongs here because a service may answer a call to an object path that no
    // longer exists with it, not only with UnknownObject.
    if (is("UnknownObject") || is("UnknownMethod") || is("UnknownInterface") ||
        is("UnknownProperty") || name.endsWith(QLatin1String(".ConnectionNotActive")) ||
        name.endsWith(QLatin1String(".UnknownConnection")) ||
        name.endsWith(QLatin1String(".InvalidConnection")))
        return Fault::Vanished;
    if (is("AccessDenied") || is("AuthFailed") || is("InteractiveAuthorizationRequired") ||
        name.endsWith(QLatin1String(".PermissionDenied")) ||
        name.endsWith(QLatin1String(".NotAuthorized")))
        return Fault::Denied;
    return Fault::Other;
}

// The code of a failed call; `vanished` and `other` depend on what was asked.
int codeOf(const QDBusMessage& error, int vanished, int other)
{
    // Timeout, absence and denial mean the same for every call. A vanished object does not: for
    // GetSettings the caller passes EntryNotFound, for a call about an active connection
    // InvalidHandle.
    switch (faultOf(error)) {
    case Fault::Timeout:
        return dialup::BusTimeout;
    case Fault::Absent:
        return dialup::NoNetworkManager;
    case Fault::Vanished:
        return vanished;
    case Fault::Denied:
        return dialup::AccessDenied;
    case Fault::Other:
        break;
    }
    return other;
}

} // namespace

// GetSettings answers with a map of maps (section, then key, then value). QtDBus has to know that
// type before it can convert it, so it is registered ahead of the first call.
NetworkManagerDialUp::NetworkManagerDialUp(const QDBusConnection& bus, int timeoutMs)
    : m_bus(bus), m_timeoutMs(timeoutMs)
{
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
}

// Asks for a property that any running NetworkManager has and looks only at whether a reply came.
// It uses the bus directly instead of call(), so an instance's pause after a timeout has no
// bearing on it.
bool NetworkManagerDialUp::answers(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kManagerPath, kProperties, QStringLiteral("Get"));
    message << kManager << QStringLiteral("Version");
    return bus.call(message, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

// Turns a UUID into a text without any digit, to stand in for a number. 0 to 9 become g to p,
// which cannot clash with the hex letters a to f, so different UUIDs stay different: "3f-90" gives
// "NM:jf-pg". Lower case first, so the spelling of the UUID does not matter. Changing the mapping
// changes the identity of every profile without a stored number.
QString NetworkManagerDialUp::identityOf(const QString& uuid)
{
    QString identity = QStringLiteral("NM:");
    for (const QChar c : uuid.toLower()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            identity += QChar(u'g' + (c.unicode() - u'0'));
        else if (!c.isDigit())
            identity += c;
    }
    return identity;
}

// Sends one blocking request. After a timeout, further calls within kQuietAfterTimeoutMs fail at
// once without touching the bus; otherwise a loop over many profiles could wait m_timeoutMs for
// each of them.
DialUpResult<QDBusMessage> NetworkManagerDialUp::call(const QString& path, const QString& interface,
                                                      const QString& method,
                                                      const QVariantList& arguments)
{
    if (m_sinceTimeout.isValid() && !m_sinceTimeout.hasExpired(kQuietAfterTimeoutMs)) {
        // The made-up error carries a name that faultOf reads as Timeout, so callers that pass the
        // message to codeOf get BusTimeout just as after a real one.
        return {dialup::BusTimeout,
                QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                          QStringLiteral("NetworkManager timed out just before"))};
    }
    m_sinceTimeout.invalidate();
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {dialup::Success, reply};
    if (faultOf(reply) == Fault::Timeout)
        m_sinceTimeout.start();
    // BusRefused only marks the call as failed here, even after a timeout. Callers must take the
    // real cause from the message with codeOf, since only they know what a vanished object means
    // for them.
    return {dialup::BusRefused, reply};
}

DialUpResult<QList<QString>> NetworkManagerDialUp::profilePaths()
{
    // The settings object exists as long as NetworkManager runs, so its absence is reported as
    // NoNetworkManager.
    const auto reply = call(kSettingsPath, kSettings, QStringLiteral("ListConnections"));
    if (!reply.ok())
        return {codeOf(reply.value, dialup::NoNetworkManager, dialup::BusRefused), {}};
    return {dialup::Success, objectPaths(reply.value.arguments().value(0))};
}

DialUpResult<NetworkManagerDialUp::Settings> NetworkManagerDialUp::settingsOf(const QString& path)
{
    const auto reply = call(path, kProfile, QStringLiteral("GetSettings"));
    if (!reply.ok())
        return {codeOf(reply.value, dialup::EntryNotFound, dialup::EntryUnreadable), {}};
    return {dialup::Success, networkmanager::settings(reply.value.arguments().value(0))};
}

// Finds the first profile whose "connection" section has the given value under key, "id" or
// "uuid". The hints map must be the one belonging to that key, as it is both consulted and
// updated.
DialUpResult<NetworkManagerDialUp::Profile>
NetworkManagerDialUp::findProfile(const QString& key, const QString& value,
                                  QHash<QString, QString>& hints)
{
    const auto matches = [&](const Settings& settings) {
        return textIn(settings, QStringLiteral("connection"), key) == value;
    };
    // Where it was last found, read afresh: one call instead of reading them all.
    if (const QString hint = hints.value(value); !hint.isEmpty()) {
        const auto settings = settingsOf(hint);
        if (settings.ok() && matches(settings.value))
            return {dialup::Success, {hint, settings.value}};
        // A timeout or a denial says nothing about where the profile is, so the hint stays and the
        // search stops. Only a vanished profile or one that no longer matches, for instance after
        // a rename, leads on to the full search.
        if (!settings.ok() && settings.code != dialup::EntryNotFound)
            return {settings.code, {}};
        hints.remove(value);
    }
    const auto paths = profilePaths();
    if (!paths.ok())
        return {paths.code, {}};
    for (const QString& path : paths.value) {
        const auto settings = settingsOf(path);
        if (settings.code == dialup::EntryNotFound)
            continue; // gone since the listing
        // One unreadable profile ends the search: it might be the one wanted, and EntryNotFound
        // would then be a wrong answer.
        if (!settings.ok())
            return {settings.code, {}};
        if (matches(settings.value)) {
            hints.insert(value, path);
            return {dialup::Success, {path, settings.value}};
        }
    }
    return {dialup::EntryNotFound, {}};
}

DialUpResult<NetworkManagerDialUp::Profile>
NetworkManagerDialUp::findProfile(const PhonebookItem& entry)
{
    // Names need not be unique, so the UUID decides whenever the item has one. By name alone, the
    // profile found may be any of several namesakes.
    if (entry.profile.isEmpty())
        return findProfile(QStringLiteral("id"), entry.name, m_pathOfId);
    return findProfile(QStringLiteral("uuid"), entry.profile, m_pathOfUuid);
}

// Profiles that share a name appear once each, so the list may hold duplicates.
DialUpResult<QStringList> NetworkManagerDialUp::enumEntries()
{
    const auto entries = listEntries();
    QStringList names;
    for (const PhonebookItem& entry : entries.value)
        names << entry.name;
    return {entries.code, names};
}

DialUpResult<QList<PhonebookItem>> NetworkManagerDialUp::listEntries()
{
    const auto paths = profilePaths();
    if (!paths.ok())
        return {paths.code, {}};
    QList<PhonebookItem> entries;
    // The hints are rebuilt from this listing, but only once the list of paths has arrived: a
    // failed ListConnections leaves the old ones usable.
    m_pathOfId.clear();
    m_pathOfUuid.clear();
    for (const QString& path : paths.value) {
        const auto settings = settingsOf(path);
        if (settings.code == dialup::EntryNotFound)
            continue; // gone since the listing
        // A partial phonebook would look as if the other entries had been deleted, so any other
        // error discards the entries read so far.
        if (!settings.ok())
            return {settings.code, {}};
        if (textIn(settings.value, QStringLiteral("connection"), QStringLiteral("type")) ==
            QLatin1String("loopback"))
            continue;
        PhonebookItem entry{
            textIn(settings.value, QStringLiteral("connection"), QStringLiteral("id")),
            textIn(settings.value, QStringLiteral("connection"), QStringLiteral("uuid"))};
        // Of several profiles with one name the first listed keeps the hint.
        if (!m_pathOfId.contains(entry.name))
            m_pathOfId.insert(entry.name, path);
        if (!entry.profile.isEmpty())
            m_pathOfUuid.insert(entry.profile, path);
        entries << entry;
    }
    return {dialup::Success, entries};
}

// m_tracked is keyed by handle id, so finding a connection by its bus key means walking through
// it.
std::optional<qint64> NetworkManagerDialUp::trackedId(const QString& key) const
{
    for (auto it = m_tracked.cbegin(); it != m_tracked.cend(); ++it) {
        if (it->key == key)
            return it.key();
    }
    return std::nullopt;
}

// Marks and sweeps: all tracked connections start as unseen, those listed again keep their id and
// are marked, and the rest are dropped at the end. A connection thus has the same handle in every
// listing while it lasts.
DialUpResult<QList<ActiveConnection>> NetworkManagerDialUp::enumConnections()
{
    const auto reply = call(kManagerPath, kProperties, QStringLiteral("Get"),
                            {kManager, QStringLiteral("ActiveConnections")});
    if (!reply.ok())
        return {codeOf(reply.value, dialup::NoNetworkManager, dialup::BusRefused), {}};
    // The owner's unique name goes into the key: a restarted NetworkManager
    // numbers its active connections afresh.
    const QString owner = reply.value.service();
    const QList<QString> paths = objectPaths(reply.value.arguments().value(0));

    for (Tracked& tracked : m_tracked)
        tracked.seen = false;
    QList<ActiveConnection> result;
    for (const QString& path : paths) {
        const auto all = call(path, kProperties, QStringLiteral("GetAll"), {kActive});
        if (!all.ok()) {
            const int code = codeOf(all.value, dialup::InvalidHandle, dialup::BusRefused);
            if (code == dialup::InvalidHandle)
                continue; // gone since the listing
            // Leaves before the sweep, so an error halfway through does not invalidate handles of
            // connections that are still up.
            return {code, {}};
        }
        const networkmanager::ActiveConnection active = networkmanager::activeConnection(
            networkmanager::properties(all.value.arguments().value(0)));
        if (active.ignored)
            continue;
        // For example ":1.8 /org/freedesktop/NetworkManager/ActiveConnection/3". After a restart
        // the path may come back, but the unique name in front differs.
        const QString key = owner + QLatin1Char(' ') + path;
        qint64 id = 0;
        if (const auto known = trackedId(key)) {
            id = *known;
        } else {
            // Ids only count up and are not given out again, so an old handle cannot match a later
            // connection.
            id = m_nextId++;
            m_tracked.insert(id, {key, path, false});
        }
        m_tracked[id].seen = true;
        ActiveConnection connection;
        connection.handle.id = id;
        connection.entryName = active.id;
        connection.profile = active.uuid;
        // Its profile, as a hint for reading the entry's number next.
        const QString profile = active.profilePath;
        // An existing hint for the name is kept, whereas the UUID's hint is replaced, as a UUID
        // identifies one profile.
        if (!profile.isEmpty() && !m_pathOfId.contains(connection.entryName))
            m_pathOfId.insert(connection.entryName, profile);
        if (!profile.isEmpty() && !connection.profile.isEmpty())
            m_pathOfUuid.insert(connection.profile, profile);
        result << connection;
    }
    // What is not listed any more is over; its handle stays invalid.
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        if (it->seen)
            ++it;
        else
            it = m_tracked.erase(it);
    }
    return {dialup::Success, result};
}

DialUpResult<ConnectState> NetworkManagerDialUp::getConnectStatus(ConnectionHandle handle)
{
    const auto tracked = m_tracked.constFind(handle.id);
    if (handle.isNull() || tracked == m_tracked.cend())
        return {dialup::InvalidHandle, ConnectState::Disconnected};
    const QString key = tracked->key;
    const QString path = tracked->path;
    const auto reply =
        call(path, kProperties, QStringLiteral("Get"), {kActive, QStringLiteral("State")});
    // Only a vanished connection is forgotten. After a timeout or refusal the value says
    // Disconnected too, but the code is not Success, so callers must check the code first; the
    // handle stays good for the next query.
    if (!reply.ok()) {
        const int code = codeOf(reply.value, dialup::InvalidHandle, dialup::BusRefused);
        if (code == dialup::InvalidHandle)
            m_tracked.remove(handle.id);
        return {code, ConnectState::Disconnected};
    }
    // Another NetworkManager answers for the same path: not this connection.
    if (reply.value.service() + QLatin1Char(' ') + path != key) {
        m_tracked.remove(handle.id);
        return {dialup::InvalidHandle, ConnectState::Disconnected};
    }
    return {dialup::Success, networkmanager::isDeactivated(reply.value.arguments().value(0))
                                 ? ConnectState::Disconnected
                                 : ConnectState::Connected};
}

DialUpResult<EntryNumber> NetworkManagerDialUp::getEntryProperties(const QString& entry)
{
    return entryNumber({entry, {}});
}

// The number stored in the profile comes first; without one, the UUID's identity takes its place.
// Either goes into verbatim, so dialled() returns it as it stands and adds no country code. With
// neither, the result is InvalidParameter.
DialUpResult<EntryNumber> NetworkManagerDialUp::entryNumber(const PhonebookItem& entry)
{
    const auto profile = findProfile(entry);
    if (!profile.ok())
        return {profile.code, {}};
    EntryNumber number;
    number.verbatim = networkmanager::storedNumber(profile.value.settings);
    if (number.verbatim.isEmpty()) {
        const QString uuid =
            textIn(profile.value.settings, QStringLiteral("connection"), QStringLiteral("uuid"));
        if (uuid.isEmpty())
            return {dialup::InvalidParameter, {}};
        number.verbatim = identityOf(uuid);
    }
    return {dialup::Success, number};
}

int NetworkManagerDialUp::hangUp(ConnectionHandle handle)
{
    const auto tracked = m_tracked.constFind(handle.id);
    if (handle.isNull() || tracked == m_tracked.cend())
        return dialup::InvalidHandle;
    // A reply means the request was accepted, not that the connection is down. The entry in
    // m_tracked therefore stays until a status query or a listing finds the connection gone.
    const auto reply = call(kManagerPath, kManager, QStringLiteral("DeactivateConnection"),
                            {QVariant::fromValue(QDBusObjectPath(tracked->path))});
    if (!reply.ok())
        return codeOf(reply.value, dialup::InvalidHandle, dialup::BusRefused);
    return dialup::Success;
}

int NetworkManagerDialUp::deleteEntry(const QString& entry)
{
    return deletePhonebookEntry({entry, {}});
}

int NetworkManagerDialUp::deletePhonebookEntry(const PhonebookItem& entry)
{
    // The lookup reads the profile afresh, so the path deleted still belongs to the wanted name or
    // UUID and not to something a stale hint pointed at.
    const auto profile = findProfile(entry);
    if (!profile.ok())
        return profile.code;
    const auto reply = call(profile.value.path, kProfile, QStringLiteral("Delete"));
    if (!reply.ok())
        return codeOf(reply.value, dialup::EntryNotFound, dialup::DeleteFailed);
    m_pathOfId.remove(entry.name);
    // The UUID comes from the settings just read, because an entry given by name alone carries
    // none.
    m_pathOfUuid.remove(
        textIn(profile.value.settings, QStringLiteral("connection"), QStringLiteral("uuid")));
    return dialup::Success;
}

void NetworkManagerStatisticsListener::propertiesChanged(const QString& interface,
                                                         const QVariantMap& changed,
                                                         const QStringList&,
                                                         const QDBusMessage& message)
{
    // An object announces changes of all its interfaces through this one signal; only the
    // statistics interface matters here.
    if (interface == kStatistics && onChange)
        onChange(message.path(), changed);
}

// A change signal lists only what changed. A count missing from it keeps its last value instead of
// being cleared, so a signal with only the received count leaves the sent one standing.
void NetworkManagerDialUp::takeStatistics(const QVariantMap& properties)
{
    const networkmanager::Statistics counts = networkmanager::statistics(properties);
    if (counts.received)
        m_counted.received = counts.received;
    if (counts.sent)
        m_counted.sent = counts.sent;
}

// Reads both counts in full and makes sure that NetworkManager refreshes them often enough. True
// only when both are known; a failed call leaves the earlier counts untouched.
bool NetworkManagerDialUp::readStatistics()
{
    const auto all = call(m_counted.device, kProperties, QStringLiteral("GetAll"), {kStatistics});
    if (!all.ok())
        return false;
    const QVariantMap properties = networkmanager::properties(all.value.arguments().value(0));
    const uint rate = networkmanager::statistics(properties).refreshRateMs;
    // Only a missing or slower rate is changed; a faster one, perhaps set by another program, is
    // left alone.
    if (rate == 0 || rate > kStatisticsRefreshMs) {
        // Without a rate NetworkManager keeps the counts where they stood.
        // Where it may not be set (policy) the counts are still read.
        call(m_counted.device, kProperties, QStringLiteral("Set"),
             {kStatistics, QStringLiteral("RefreshRateMs"),
              QVariant::fromValue(QDBusVariant(kStatisticsRefreshMs))});
    }
    takeStatistics(properties);
    return m_counted.received && m_counted.sent;
}

// Moves the watch to another active connection: drops the old signal subscription, resets the
// counts, finds the device and reads it once.
bool NetworkManagerDialUp::watchStatistics(qint64 id, const QString& activePath)
{
    // Has to come before m_counted is reset, since the old device path is needed to name the
    // subscription. The arguments must equal those of the connect below, or the old one stays in
    // place.
    if (m_listener && !m_counted.device.isEmpty())
        m_bus.disconnect(kService, m_counted.device, kProperties,
                         QStringLiteral("PropertiesChanged"), m_listener.get(),
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    m_counted = Counted{};
    // Set before the first call that can fail, so m_counted belongs to this connection even when
    // no device is found.
    m_counted.id = id;
    const auto devices =
        call(activePath, kProperties, QStringLiteral("Get"), {kActive, QStringLiteral("Devices")});
    if (!devices.ok())
        return false;
    const QList<QString> paths = objectPaths(devices.value.arguments().value(0));
    if (paths.isEmpty())
        return false;
    // A connection may list several devices; only the first is counted.
    m_counted.device = paths.first();
    if (!m_listener) {
        m_listener = std::make_unique<NetworkManagerStatisticsListener>();
        m_listener->onChange = [this](const QString& path, const QVariantMap& changed) {
            // A signal from the previous device may still arrive after the switch; its counts must
            // not mix with the new ones.
            if (path == m_counted.device)
                takeStatistics(changed);
        };
    }
    // Subscribed before the full read, so a change between the two is not missed. The slot is
    // looked up by its text, so the signature here has to follow any change to propertiesChanged.
    m_bus.connect(kService, m_counted.device, kProperties, QStringLiteral("PropertiesChanged"),
                  m_listener.get(),
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    return readStatistics();
}

// Answers from m_counted where it can, as this runs on every tick. Asking for a different handle
// moves the watch over, so alternating between two connections would cost a new set of calls each
// time.
std::optional<ByteCounters> NetworkManagerDialUp::byteCounters(ConnectionHandle handle)
{
    const auto tracked = m_tracked.constFind(handle.id);
    if (handle.isNull() || tracked == m_tracked.cend())
        return std::nullopt;
    if (m_counted.id != handle.id ||
        (m_counted.device.isEmpty() && ++m_counted.reads % kReadsPerStatisticsCall == 0)) {
        // A connection whose device could not be found is asked again now
        // and then, not on every tick.
        if (!watchStatistics(handle.id, tracked->path))
            return std::nullopt;
    } else if (++m_counted.reads % kReadsPerStatisticsCall == 0) {
        // The result is not needed: after a failure the last known counts still serve, and the
        // check below covers counts that never came.
        readStatistics();
    }
    if (!m_counted.received || !m_counted.sent)
        return std::nullopt;
    // The device path names the source, so counts of two devices are not compared with each other.
    return ByteCounters{m_counted.device, *m_counted.received, *m_counted.sent};
}

} // namespace tallix
