#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace tallix {

// One running copy per data folder: a lock file marks the copy that runs, a
// local socket lets a second copy ask it to come to the front.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    SingleInstance(const QString& lockFile, const QString& dataDir, QObject* parent = nullptr);

    // True when this is the first copy (the lock is now ours).
    bool tryLock();
    // The first copy starts answering once its window exists.
    bool listen();
    // For the second copy: false when the running copy did not answer.
    bool askRunningCopyToComeForward(int timeoutMs = 3000);

    QString serverName() const { return m_serverName; }

signals:
    void comeForwardRequested();

private:
    void answer(QLocalSocket* socket);

    QLockFile m_lock;
    QString m_serverName;
    QLocalServer m_server;
};

} // namespace tallix
