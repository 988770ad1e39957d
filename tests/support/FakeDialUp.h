/*
 * Stands in for the dial-up interface with two lists in memory, one of phonebook entries and one
 * of active connections. A test fills them with addEntry() and dial(), lets the code under test
 * call the overridden methods, then reads the lists and the records of what was hung up or
 * deleted. Setting one of the error fields makes the matching call fail until the field is reset.
 * The error tests treat any nonzero value as failure.
 */
#pragma once

#include "dialup/DialUpApi.h"

#include <QList>
#include <QStringList>

namespace tallix::test {

// An in-memory phonebook and set of active connections.
class FakeDialUp : public DialUpApi
{
public:
    struct Entry
    {
        QString name;
        EntryNumber number;
        // Returned by getEntryProperties() for this entry alone; enumEntries() lists the entry all
        // the same.
        int propertiesError = dialup::Success;
    };
    struct Connection
    {
        ConnectionHandle handle;
        QString name;
    };

    QList<Entry> entries;
    QList<Connection> connections;
    int enumEntriesError = dialup::Success;
    int enumConnectionsError = dialup::Success;
    int statusError = dialup::Success;
    int hangUpError = dialup::Success;
    int deleteError = dialup::Success;
    // Holds just the handles that hangUp() really removed; refused calls and dropAll() leave no
    // trace here.
    QList<ConnectionHandle> hungUp;
    QStringList deleted;
    // Holds the code last set through setCountryCode(). addEntry() does not read it but has its
    // own default.
    int countryCode = 49;

    void addEntry(const QString& name, const QString& area, const QString& local, int country = 49)
    {
        entries.append({name, {country, area, local, QString()}, dialup::Success});
    }
    void addUnreadableEntry(const QString& name, int error) { entries.append({name, {}, error}); }
    ConnectionHandle dial(const QString& name)
    {
        // The first part counts up from 1 and the second is fixed, so two calls with the same name
        // still give different handles.
        const ConnectionHandle handle{++m_lastId, 7};
        connections.append({handle, name});
        return handle;
    }
    // Ends the connections without a hangUp() call; getConnectStatus() then answers InvalidHandle
    // for their handles.
    void dropAll() { connections.clear(); }

    DialUpResult<QStringList> enumEntries() override
    {
        QStringList names;
        for (const Entry& e : entries)
            names << e.name;
        // With an error set the list is empty, even if there are entries.
        return {enumEntriesError, enumEntriesError ? QStringList() : names};
    }
    DialUpResult<QList<ActiveConnection>> enumConnections() override
    {
        QList<ActiveConnection> out;
        for (const Connection& c : connections)
            out.append({c.handle, c.name, {}});
        return {enumConnectionsError, enumConnectionsError ? QList<ActiveConnection>() : out};
    }
    DialUpResult<ConnectState> getConnectStatus(ConnectionHandle handle) override
    {
        // The forced error comes with the state Connected, so a caller that looks at the state
        // alone would take the line to be up.
        if (statusError)
            return {statusError, ConnectState::Connected};
        for (const Connection& c : connections) {
            if (c.handle == handle)
                return {dialup::Success, ConnectState::Connected};
        }
        return {dialup::InvalidHandle, ConnectState::Disconnected};
    }
    DialUpResult<EntryNumber> getEntryProperties(const QString& name) override
    {
        for (const Entry& e : entries) {
            if (e.name == name)
                return {e.propertiesError, e.number};
        }
        return {dialup::EntryNotFound, {}};
    }
    int hangUp(ConnectionHandle handle) override
    {
        // Checked before the search, so a forced failure leaves the connection in the list, as
        // deleteEntry() does with its entry.
        if (hangUpError)
            return hangUpError;
        for (qsizetype i = 0; i < connections.size(); ++i) {
            if (connections[i].handle == handle) {
                hungUp << handle;
                // Removing inside the loop is fine because the method returns at once and the
                // index is not used again.
                connections.removeAt(i);
                return dialup::Success;
            }
        }
        return dialup::InvalidHandle;
    }
    int deleteEntry(const QString& name) override
    {
        if (deleteError)
            return deleteError;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].name == name) {
                deleted << name;
                entries.removeAt(i);
                return dialup::Success;
            }
        }
        return dialup::EntryNotFound;
    }
    void setCountryCode(int code) override { countryCode = code; }

private:
    // Not reset by dropAll(), so a handle from before cannot match a later connection.
    qint64 m_lastId = 0;
};

} // namespace tallix::test
