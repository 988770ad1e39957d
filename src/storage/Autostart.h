#pragma once

#include <QString>

namespace tallix {

// The desktop session's autostart entry that starts the program at login.
class Autostart
{
public:
    // $XDG_CONFIG_HOME/autostart/tallix.desktop
    static QString defaultEntryPath();

    explicit Autostart(QString entryPath = defaultEntryPath());

    // Writes the entry when `enabled`, removes it otherwise. `home` is the
    // data folder when it is not the default one. False when that failed.
    bool save(bool enabled, const QString& executable, const QString& home = {}) const;
    // The entry exists and starts this executable.
    bool isEnabledFor(const QString& executable) const;

    // The Exec value: each argument quoted as desktop entries want it.
    static QString execLine(const QString& executable, const QString& home);
    // The TryExec value: the program file, so that desktops skip the entry
    // once the program is gone (a removed package).
    static QString tryExecValue(const QString& executable);

private:
    QString m_path;
};

} // namespace tallix
