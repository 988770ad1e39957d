#include "storage/DataDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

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

QString DataDirectory::fileNamed(const QString& name) const
{
    const QDir dir(m_path);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    QStringList spellings;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            spellings.append(entry);
    }
    if (spellings.isEmpty())
        return exact;
    return dir.filePath(*std::min_element(spellings.cbegin(), spellings.cend()));
}

QString DataDirectory::configFile() const
{
    return fileNamed(QStringLiteral("Tallix.ini"));
}

QString DataDirectory::backupFile() const
{
    return fileNamed(QStringLiteral("Tallix.BAK"));
}

QString DataDirectory::updateFile() const
{
    return fileNamed(QStringLiteral("Tallix.NEW"));
}

QString DataDirectory::defaultLogFile() const
{
    return fileNamed(QStringLiteral("Tallix.LOG"));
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
