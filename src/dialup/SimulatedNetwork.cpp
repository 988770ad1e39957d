/*
 * Answers the online probe and the dial-up calls from an INI file, which every public call first
 * rereads through load(). When the bytes have changed, load() rebuilds the parsed document, the
 * section list, the name index and the handles together, and the call answers from these. Calls
 * that return a code test for an unreadable file, then for an injected error, and only then look
 * for their entry or connection. hangUp() and deleteEntry() edit and save their own copy of the
 * document, so the next load() rebuilds the cached state.
 */
#include "dialup/SimulatedNetwork.h"

#include <QFile>
#include <QSaveFile>

namespace tallix {

namespace {

const QString kInternet = QStringLiteral("Internet");
const QString kErrors = QStringLiteral("Errors");
const QString kConnected = QStringLiteral("Connected");

// "Entry NAME" gives ("entry", "NAME"); the kind ignores case.
std::pair<QString, QString> splitSection(const QString& section)
{
    qsizetype blank = 0;
    while (blank < section.size() && !section[blank].isSpace())
        ++blank;
    // A section without a blank, such as [Internet], leaves the loop at its full length and gets
    // an empty name, so lines() skips it.
    return {section.left(blank).toLower(), section.mid(blank).trimmed()};
}

// Text that is no integer converts to 0, so "yes" counts as off, while 2 or -1 count as on.
bool isSet(const QString& value)
{
    return value.toInt() != 0;
}

} // namespace

SimulatedNetwork::SimulatedNetwork(QString path) : m_path(std::move(path)) {}

QList<SimulatedNetwork::Section> SimulatedNetwork::lines(const IniDocument& document)
{
    QList<Section> result;
    for (const QString& section : document.sections()) {
        const auto [kind, name] = splitSection(section);
        if (name.isEmpty() || (kind != QLatin1String("entry") && kind != QLatin1String("call")))
            continue;
        Section line;
        line.section = section;
        line.isEntry = kind == QLatin1String("entry");
        line.name = line.isEntry ? name : QLatin1Char('.') + name;
        line.connected = isSet(document.value(section, kConnected));
        result << line;
    }
    return result;
}

// The prefix keeps an entry called ".0190" apart from the call 0190, whose name gets the same dot.
// Lower case lets a connection keep its handle when only the case of its section name changes.
QString SimulatedNetwork::slotKey(const Section& line)
{
    return (line.isEntry ? QStringLiteral("entry:") : QStringLiteral("call:")) +
           line.name.toLower();
}

// Matches the exact case of the name, unlike slotKey(). The index holds positions in m_lines, so
// both must stem from the same load().
std::optional<SimulatedNetwork::Section> SimulatedNetwork::findEntry(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.cend())
        return std::nullopt;
    return m_lines[*it];
}

// A file that cannot be opened gives nullopt and leaves the cached state and the handles as they
// were.
std::optional<IniDocument> SimulatedNetwork::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read on every query, parsed only when it changed: the start-up asks
    // once for every entry of the file.
    QByteArray bytes = file.readAll();
    if (m_parsed && bytes == m_bytes)
        return *m_parsed;
    m_parsed = IniDocument::fromUtf8(bytes);
    m_bytes = std::move(bytes);
    m_lines = lines(*m_parsed);
    m_entries.clear();
    // Walked from the end because insert() replaces an earlier value: for one name at 0 and 2,
    // position 2 goes in first and 0 overwrites it.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines[i].isEntry)
            m_entries.insert(m_lines[i].name, i); // the first of a name counts
    }

    // A connection seen connected keeps its handle; one that comes back after
    // being seen disconnected is a new connection with a new handle.
    QHash<QString, Slot> fresh;
    // For the first connection, Connected=1, 0 and 1 seen by three loads give handle 1, handle 1
    // marked disconnected, then handle 2. Sections never seen connected get no slot, and a
    // vanished one is not carried over.
    for (const Section& line : std::as_const(m_lines)) {
        const QString key = slotKey(line);
        Slot slot = m_slots.value(key);
        if (line.connected && (slot.handle == 0 || !slot.connected))
            slot.handle = m_nextHandle++;
        slot.connected = line.connected;
        if (slot.handle != 0)
            fresh.insert(key, slot);
    }
    m_slots = fresh;
    return *m_parsed;
}

int SimulatedNetwork::injected(const IniDocument& document, const QString& call)
{
    return document.value(kErrors, call).toInt();
}

// QSaveFile replaces the real file only in commit(), which also fails after a failed write, so the
// result of write() needs no check of its own.
bool SimulatedNetwork::save(const IniDocument& document) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(document.toUtf8());
    return file.commit();
}

// An unreadable file counts as offline; the [Errors] section has no say here.
bool SimulatedNetwork::isOnline()
{
    const std::optional<IniDocument> document = load();
    return document && isSet(document->value(kInternet, QStringLiteral("Online")));
}

DialUpResult<QStringList> SimulatedNetwork::enumEntries()
{
    const std::optional<IniDocument> document = load();
    if (!document)
        return {dialup::SimulationUnreadable, {}};
    if (const int code = injected(*document, QStringLiteral("EnumEntries")))
        return {code, {}};
    QStringList names;
    for (const Section& line : std::as_const(m_lines)) {
        if (line.isEntry)
            names << line.name;
    }
    return {dialup::Success, names};
}

DialUpResult<QList<ActiveConnection>> SimulatedNetwork::enumConnections()
{
    const std::optional<IniDocument> document = load();
    if (!document)
        return {dialup::SimulationUnreadable, {}};
    if (const int code = injected(*document, QStringLiteral("EnumConnections")))
        return {code, {}};
    QList<ActiveConnection> connections;
    for (const Section& line : std::as_const(m_lines)) {
        if (line.connected)
            connections << ActiveConnection{
                {m_slots.value(slotKey(line)).handle, 0}, line.name, {}};
    }
    return {dialup::Success, connections};
}

DialUpResult<ConnectState> SimulatedNetwork::getConnectStatus(ConnectionHandle handle)
{
    const std::optional<IniDocument> document = load();
    if (!document)
        return {dialup::SimulationUnreadable, ConnectState::Disconnected};
    if (const int code = injected(*document, QStringLiteral("GetConnectStatus")))
        return {code, ConnectState::Disconnected};
    // A connection that was hung up or set to 0 reports disconnected until
    // it comes back; a section that is gone leaves an invalid handle.
    for (const Slot& slot : std::as_const(m_slots)) {
        if (!handle.isNull() && slot.handle == handle.id)
            return {dialup::Success,
                    slot.connected ? ConnectState::Connected : ConnectState::Disconnected};
    }
    return {dialup::InvalidHandle, ConnectState::Disconnected};
}

DialUpResult<EntryNumber> SimulatedNetwork::getEntryProperties(const QString& entry)
{
    const std::optional<IniDocument> document = load();
    if (!document)
        return {dialup::SimulationUnreadable, {}};
    if (const int code = injected(*document, QStringLiteral("GetEntryProperties")))
        return {code, {}};
    const std::optional<Section> line = findEntry(entry);
    if (!line)
        return {dialup::EntryNotFound, {}};
    // Lets one entry fail while the others still answer, unlike a code in [Errors], which fails
    // the call for every entry.
    if (const int code = document->value(line->section, QStringLiteral("PropertiesError")).toInt())
        return {code, {}};
    const QString country = document->value(line->section, QStringLiteral("CountryCode"));
    EntryNumber number;
    // An empty country code is taken as 49; text that is no number gives 0.
    number.countryCode = country.isEmpty() ? 49 : country.toInt();
    number.areaCode = document->value(line->section, QStringLiteral("AreaCode"));
    number.localNumber = document->value(line->section, QStringLiteral("LocalNumber"));
    return {dialup::Success, number};
}

int SimulatedNetwork::hangUp(ConnectionHandle handle)
{
    std::optional<IniDocument> document = load();
    if (!document)
        return dialup::SimulationUnreadable;
    if (const int code = injected(*document, QStringLiteral("HangUp")))
        return code;
    for (const Section& line : std::as_const(m_lines)) {
        const Slot slot = m_slots.value(slotKey(line));
        // Hanging up twice gives InvalidHandle the second time, as the slot is then no longer
        // connected.
        if (handle.isNull() || slot.handle != handle.id || !slot.connected)
            continue;
        // Connected=1 was read from this very section, so the key is there.
        document->setValue(line.section, kConnected, QStringLiteral("0"));
        if (!save(*document))
            return dialup::SimulationUnwritable;
        // Should the section be set back to 1 before the next load(), that load() must still see a
        // connection that ended and hand out a new handle.
        m_slots[slotKey(line)].connected = false;
        return dialup::Success;
    }
    return dialup::InvalidHandle;
}

std::optional<ByteCounters> SimulatedNetwork::countersIn(const IniDocument& document,
                                                         const QString& section)
{
    bool receivedOk = false, sentOk = false;
    const quint64 received =
        document.value(section, QStringLiteral("RxBytes")).trimmed().toULongLong(&receivedOk);
    const quint64 sent =
        document.value(section, QStringLiteral("TxBytes")).trimmed().toULongLong(&sentOk);
    if (!receivedOk || !sentOk)
        return std::nullopt;
    return ByteCounters{section.toLower(), received, sent};
}

std::optional<ByteCounters> SimulatedNetwork::byteCounters(ConnectionHandle handle)
{
    const std::optional<IniDocument> document = load();
    if (!document || handle.isNull())
        return std::nullopt;
    for (const Section& line : std::as_const(m_lines)) {
        const Slot slot = m_slots.value(slotKey(line));
        // A connection that was hung up has no counters, even if its section still holds the
        // numbers.
        if (slot.handle == handle.id && slot.connected)
            return countersIn(*document, line.section);
    }
    return std::nullopt;
}

std::optional<ByteCounters> SimulatedNetwork::byteCounters()
{
    const std::optional<IniDocument> document = load();
    if (!document)
        return std::nullopt;
    return countersIn(*document, kInternet);
}

int SimulatedNetwork::deleteEntry(const QString& entry)
{
    std::optional<IniDocument> document = load();
    if (!document)
        return dialup::SimulationUnreadable;
    if (const int code = injected(*document, QStringLiteral("DeleteEntry")))
        return code;
    const std::optional<Section> line = findEntry(entry);
    if (!line)
        return dialup::EntryNotFound;
    document->removeSection(line->section);
    if (!save(*document))
        return dialup::SimulationUnwritable;
    // Forgotten at once, so that an entry written back under this name before the next load() does
    // not inherit the old handle.
    m_slots.remove(slotKey(*line));
    return dialup::Success;
}

} // namespace tallix
