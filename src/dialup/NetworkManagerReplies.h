#pragma once

#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace tallix::networkmanager {

// What NetworkManager's replies say, read from the values as they come off
// the bus. A value of any other type or shape than expected reads as absent
// (an empty list, an empty map, a state of 0), never as a failure.

// A profile's settings: setting name to its keys and values.
using Settings = QMap<QString, QVariantMap>;

// The value inside a "v"; containers in it stay QDBusArgument until read.
QVariant unwrapped(const QVariant& value);

// An array of object paths ("ao"), also inside a "v".
QList<QString> objectPaths(const QVariant& value);

// A profile's settings ("a{sa{sv}}").
Settings settings(const QVariant& value);
// The text of a key of one setting; empty when it is missing or no text.
QString textIn(const Settings& settings, const QString& setting, const QString& key);
// The number a dialling profile stores; empty for every other profile.
QString storedNumber(const Settings& settings);

// The properties of an object ("a{sv}").
QVariantMap properties(const QVariant& value);

// An active connection as its properties describe it.
struct ActiveConnection
{
    // Deactivated, the loopback, or one NetworkManager only watches
    // (set up by another program): not a connection of the user's.
    bool ignored = false;
    QString id;   // its profile's name
    QString uuid; // its profile's UUID
    QString profilePath;
};
ActiveConnection activeConnection(const QVariantMap& properties);

// An active connection's "State" (a "u", also inside a "v"): whether it is
// over.
bool isDeactivated(const QVariant& state);

// The device statistics' properties.
struct Statistics
{
    std::optional<quint64> received, sent;
    uint refreshRateMs = 0;
};
Statistics statistics(const QVariantMap& properties);

} // namespace tallix::networkmanager
