#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace tallix {

namespace {
const QByteArray kComeForward = "come-forward\n";
const QByteArray kDone = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString& lockFile, const QString& dataDir, QObject* parent)
    : QObject(parent), m_lock(lockFile)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(dataDir).absolutePath().toUtf8(), QCryptographicHash::Sha1);
    m_serverName = QStringLiteral("tallix-") + QString::fromLatin1(key.toHex().left(16));
    m_lock.setStaleLockTime(0); // only a lock whose process is gone is stale
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            answer(socket);
    });
}

bool SingleInstance::tryLock()
{
    if (m_lock.tryLock(0))
        return true;
    // A lock we cannot even create says nothing about another copy.
    return m_lock.error() != QLockFile::LockFailedError;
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
