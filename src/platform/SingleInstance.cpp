#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix {

namespace {
const QByteArray kComeForward = "come-forward\n";
const QByteArray kDone = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString& lockFile, const QString& dataDir, QObject* parent)
    : QObject(parent), m_lockFile(lockFile)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(dataDir).absolutePath().toUtf8(), QCryptographicHash::Sha1);
    m_serverName = QStringLiteral("tallix-") + QString::fromLatin1(key.toHex().left(16));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            answer(socket);
    });
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd < 0)
        return;
    // Removed while still held: a copy that opened the old file finds the
    // name gone or new after it gets the lock, and tries again.
    ::unlink(QFile::encodeName(m_lockFile).constData());
    ::close(m_lockFd);
}

SingleInstance::Lock SingleInstance::lockOnce()
{
    const QByteArray path = QFile::encodeName(m_lockFile);
    // Never through a link: the lock is this file, not what it points to.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A lock file of ours made read-only still takes a lock: flock needs no
    // write access.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0)
        return Lock::NotPossible;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Lock::HeldByAnother : Lock::NotPossible;
    }
    // The name may have been removed or replaced while we waited for it.
    struct stat named;
    if (::lstat(path.constData(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        ::close(fd);
        return Lock::Replaced;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::write(fd, pid.constData(), size_t(pid.size()));
    m_lockFd = fd;
    return Lock::Taken;
}

bool SingleInstance::tryLock()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (lockOnce()) {
        case Lock::Taken:
            return true;
        case Lock::HeldByAnother:
            return false;
        case Lock::Replaced:
            break;
        case Lock::NotPossible:
            // A link, a folder, or a file we may not open (another user's
            // copy may hold it): it says nothing about a running copy, and
            // it is never removed, or two copies would count one connection
            // twice.
            if (!runningCopyAnswers(1000))
                m_problem = QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden (eine "
                                           "Verknüpfung, ein Ordner oder die Datei eines anderen "
                                           "Benutzers). Tallix startet nicht, solange nicht "
                                           "feststeht, dass kein anderes Tallix diesen Ordner "
                                           "verwendet. Bitte prüfen und entfernen Sie sie.")
                                .arg(m_lockFile);
            return false;
        }
    }
    return false; // replaced again and again: someone else is busy here
}

bool SingleInstance::runningCopyAnswers(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    return socket.waitForConnected(timeoutMs);
}

bool SingleInstance::listen()
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_serverName))
        return true;
    // A socket left by a copy that crashed; we hold the lock, so it is stale.
    QLocalServer::removeServer(m_serverName);
    return m_server.listen(m_serverName);
}

void SingleInstance::answer(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == kComeForward) {
            socket->write(kDone);
            socket->flush();
            emit comeForwardRequested();
        }
        socket->disconnectFromServer();
    });
}

bool SingleInstance::askRunningCopyToComeForward(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kComeForward);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kDone;
}

} // namespace tallix
