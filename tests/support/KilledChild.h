#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

namespace tallix::test {

// What a child killed in the middle of its work wrote before the kill;
// error is set when it did not start, did not end or ended by itself.
struct KilledChild
{
    QByteArray output;
    QString error;
};

// Starts program, lets it write `lines` lines of output, waits pause
// microseconds more and kills it with SIGKILL.
inline KilledChild killChildAfter(const QString& program, const QStringList& arguments, int lines,
                                  unsigned long pause)
{
    KilledChild result;
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForStarted()) {
        result.error = child.errorString();
        return result;
    }
    while (result.output.count('\n') < lines && child.state() == QProcess::Running) {
        child.waitForReadyRead(60000);
        result.output += child.readAllStandardOutput();
    }
    QThread::usleep(pause);
    child.kill();
    if (!child.waitForFinished(60000)) {
        result.error = QStringLiteral("still running after the kill");
        return result;
    }
    result.output += child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::CrashExit)
        result.error = QStringLiteral("ended by itself: ") +
                       QString::fromLocal8Bit(child.readAllStandardError());
    return result;
}

} // namespace tallix::test
