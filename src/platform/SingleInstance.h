#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace tallix {

// One running copy per data folder: a lock file marks the copy that runs, a
// local socket lets a second copy ask it to come to the front.
//
// The lock is a kernel lock on the file, held by the process that runs and
// released by the system when it ends, however it ends. What the file holds
// means nothing, so a file left empty or cut off never keeps the program
// from starting. One that cannot be opened (a link, a folder, another user's
// file) is left alone and keeps it from starting, with a message.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    SingleInstance(const QString& lockFile, const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the first copy (the lock is now ours).
    bool tryLock();
    // After a failed tryLock: why the lock file could not even be opened, or
    // empty when another copy holds the lock (or answers).
    QString problem() const { return m_problem; }
    // The first copy starts answering once its window exists.
    bool listen();
    // For the second copy: false when the running copy did not answer.
    bool askRunningCopyToComeForward(int timeoutMs = 3000);

    QString serverName() const { return m_serverName; }

signals:
    void comeForwardRequested();

private:
    enum class Lock
    {
        Taken,
        HeldByAnother,
        Replaced,   // the name was removed or replaced while we took it
        NotPossible // the file cannot be opened as a lock file
    };
    Lock lockOnce();
    bool runningCopyAnswers(int timeoutMs);
    void answer(QLocalSocket* socket);

    QString m_lockFile;
    QString m_problem;
    int m_lockFd = -1;
    QString m_serverName;
    QLocalServer m_server;
};

} // namespace tallix
