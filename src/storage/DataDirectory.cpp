#include "storage/DataDirectory.h"

#include <QDir>
#include <QStandardPaths>

namespace tallix {

DataDirectory::DataDirectory(const QString& home)
{
    if (!home.isEmpty()) {
        m_path = QDir(home).absolutePath();
        return;
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    m_path = QDir(base).absoluteFilePath(QStringLiteral("Tallix"));
}

bool DataDirectory::ensureExists() const
{
    return QDir().mkpath(m_path);
}

QString DataDirectory::configFile() const
{
    return QDir(m_path).filePath(QStringLiteral("Tallix.ini"));
}

QString DataDirectory::backupFile() const
{
    return QDir(m_path).filePath(QStringLiteral("Tallix.BAK"));
}

QString DataDirectory::updateFile() const
{
    return QDir(m_path).filePath(QStringLiteral("Tallix.NEW"));
}

QString DataDirectory::defaultLogFile() const
{
    return QDir(m_path).filePath(QStringLiteral("Tallix.LOG"));
}

QString DataDirectory::lockFile() const
{
    return QDir(m_path).filePath(QStringLiteral("Tallix.lock"));
}

QString helpFilePath(const QString& applicationDir)
{
    return QDir::cleanPath(applicationDir + QStringLiteral("/../share/tallix/help/tallix.html"));
}

} // namespace tallix
