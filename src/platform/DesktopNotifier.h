#pragma once

#include "engine/Notifier.h"

#include <QDBusConnection>
#include <QObject>

namespace tallix {

// Notices through the desktop's notification service on the session bus
// (org.freedesktop.Notifications). The call goes out without waiting; when no
// service answers within the timeout, or the bus is not there, the notice
// goes to the fallback instead (the tray's balloon).
class DesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT
public:
    DesktopNotifier(QDBusConnection bus, Notifier* fallback, QObject* parent = nullptr);

    void notify(const Notice& notice) override;

    // How long a call may wait for the service's answer.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // The icon named in the notices: the program's own.
    static QString iconName() { return QStringLiteral("tallix"); }

signals:
    // The service took the notice (its id), or it went to the fallback.
    void delivered(uint id);
    void fellBack();

private:
    QDBusConnection m_bus;
    Notifier* m_fallback;
    int m_timeoutMs = 5000;
};

} // namespace tallix
