#pragma once

#include <QString>

namespace tallix {

// The folder that stands in for "beside the program file": it holds the
// configuration, its backup, the update file and the default log.
class DataDirectory
{
public:
    // `home` empty: $XDG_DATA_HOME/Tallix (~/.local/share/Tallix).
    explicit DataDirectory(const QString& home = {});

    // Creates the folder when missing, for its owner only; false when that
    // fails.
    bool ensureExists() const;
    // Why the program must not keep its files here, empty when it may: the
    // folder belongs to another user, or others may write into it (and could
    // place links there that turn the program's writes onto other files of
    // the user's). One German text naming the folder and the remedy.
    QString unsafeReason() const;

    QString path() const { return m_path; }
    // The data files. Their names compare without regard to case, as on
    // Windows, so that files copied from there ("TALLIX.INI") are found: a
    // file spelt as the program spells it wins, else the first other spelling
    // in name order; with none, the program's spelling for a file yet to come.
    QString configFile() const;
    QString backupFile() const;
    QString updateFile() const;
    QString defaultLogFile() const;
    QString lockFile() const;

private:
    QString fileNamed(const QString& name) const;

    QString m_path;
};

// The help page: looked for in share/tallix/help beside the bin folder of the
// running program, which fits both the build tree and an installation.
QString helpFilePath(const QString& applicationDir);

} // namespace tallix
