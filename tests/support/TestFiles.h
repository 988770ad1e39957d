#pragma once

#include "engine/ChargeEngine.h"

#include <QDir>
#include <QFile>

namespace tallix::test {

// The data files of one program run, all inside `dir`.
inline EngineFiles engineFilesIn(const QString& dir)
{
    const QDir d(dir);
    EngineFiles files;
    files.helpFile = d.filePath(QStringLiteral("help.html"));
    files.dataDir = d.absolutePath();
    files.configFile = d.filePath(QStringLiteral("Tallix.ini"));
    files.backupFile = d.filePath(QStringLiteral("Tallix.BAK"));
    files.updateFile = d.filePath(QStringLiteral("Tallix.NEW"));
    files.defaultLogFile = d.filePath(QStringLiteral("Tallix.LOG"));
    files.programDir = d.filePath(QStringLiteral("bin"));
    files.installationRecord = d.filePath(QStringLiteral("config/Tallix/Installation"));
    QFile help(files.helpFile);
    help.open(QIODevice::WriteOnly);
    return files;
}

// Writes a profile file with CR LF line ends from text with "\n".
inline void writeProfile(const QString& path, QByteArray text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.replace("\r\n", "\n").replace("\n", "\r\n"));
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A configuration for tests of the running program: no questions at start,
// the online state asked directly, one connection entry. Sections in `extra`
// come first, so they win over the same sections here.
inline QByteArray quietConfiguration(const QByteArray& extra = {})
{
    return extra + "[General]\nAskUser=0\n[Intern]\nGetOnline=0\nDFUConnect=0\nAutoSave=0\n"
                   "[Connect 0]\nName=Test\nDetect=1\n";
}

} // namespace tallix::test
