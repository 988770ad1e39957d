/*
 * Fixes one data folder path at construction and derives the paths of the data files from it.
 * Creating the folder is left to ensureExists; unsafeReason then judges its owner and mode, so it
 * needs the folder to exist and reports a missing one as unreadable. The lookup by name goes to
 * the disk on each call, so its answer can change once a file appears.
 */
#include "storage/DataDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

DataDirectory::DataDirectory(const QString& home)
{
    if (!home.isEmpty()) {
        // A relative folder is resolved against the working directory now, so a later change of
        // directory does not move the data.
        m_path = QDir(home).absolutePath();
        return;
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    m_path = QDir(base).absoluteFilePath(QStringLiteral("Tallix"));
}

bool DataDirectory::ensureExists() const
{
    if (QFileInfo(m_path).isDir())
        return true;
    // The folders above as usual; the data folder itself for its owner only,
    // whatever the umask.
    const QFileInfo info(m_path);
    // mkdir fails when the name is already taken, so a plain file at m_path gives false.
    return QDir().mkpath(info.absolutePath()) &&
           QDir().mkdir(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace {

// The user's own group that nobody else is in (the user private groups of
// Debian and others), where a folder writable by its group is still safe.
bool isPrivateGroup(gid_t gid)
{
    // A user or group that cannot be looked up counts as not private, which makes a group-writable
    // folder refused.
    const passwd* user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid)
        return false;
    const QByteArray userName = user->pw_name;
    const group* g = ::getgrgid(gid);
    if (!g || userName != g->gr_name)
        return false;
    // The user may be listed in the group; one other name is enough to refuse it. An empty list
    // passes.
    for (char** member = g->gr_mem; member && *member; ++member) {
        if (userName != *member)
            return false;
    }
    return true;
}

} // namespace

QString DataDirectory::unsafeReason() const
{
    struct stat st;
    const QByteArray name = QFile::encodeName(m_path);
    // stat follows links, so a link here is judged by the owner and mode of its target.
    if (::stat(name.constData(), &st) != 0)
        return QStringLiteral("Das Datenverzeichnis %1 kann nicht gelesen werden.").arg(m_path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("Das Datenverzeichnis %1 ist kein Ordner.").arg(m_path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("Das Datenverzeichnis %1 gehört einem anderen Benutzer. Tallix "
                              "verwendet nur einen eigenen Ordner: Geben Sie mit --home einen "
                              "Ordner an, der Ihnen gehört, oder übernehmen Sie diesen "
                              "(chown).")
            .arg(m_path);
    const bool othersWrite = (st.st_mode & S_IWOTH) != 0;
    // Mode 0775 passes with a private group, while 0777 is refused through othersWrite whatever
    // the group.
    const bool groupWrites = (st.st_mode & S_IWGRP) != 0 && !isPrivateGroup(st.st_gid);
    if (othersWrite || groupWrites)
        return QStringLiteral("In das Datenverzeichnis %1 können auch andere Benutzer schreiben; "
                              "sie könnten dort Verknüpfungen anlegen, durch die Tallix fremde "
                              "Dateien überschreibt. Bitte entziehen Sie ihnen das Schreibrecht: "
                              "chmod go-w \"%1\"")
            .arg(m_path);
    return {};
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
    // The smallest name wins whatever order the listing has: of "TALLIX.INI" and "tallix.ini" it
    // is the first, as capitals sort before small letters.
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
    // Not looked up through fileNamed: the name stays the same whatever other spellings lie in the
    // folder.
    return QDir(m_path).filePath(QStringLiteral("Tallix.lock"));
}

QString helpFilePath(const QString& applicationDir)
{
    // The ".." is resolved in the text alone: "/usr/bin" gives
    // "/usr/share/tallix/help/tallix.html", whether or not that page exists.
    return QDir::cleanPath(applicationDir + QStringLiteral("/../share/tallix/help/tallix.html"));
}

} // namespace tallix
