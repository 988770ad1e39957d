#pragma once

#include <QObject>

class QSocketNotifier;

namespace tallix {

// SIGTERM, SIGINT and SIGHUP end the program through its normal shutdown,
// like the end of the desktop session.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tallix
