/*
 * Sends each notice as an asynchronous D-Bus call and reports the outcome by signal. notify()
 * returns before the service answers; the watcher's finished signal then leads to delivered() with
 * the id or, on an error or timeout, to the fallback notifier and fellBack(). Without a bus
 * connection the fallback runs at once, inside notify().
 */
#include "platform/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tallix {

DesktopNotifier::DesktopNotifier(QDBusConnection bus, Notifier* fallback, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_fallback(fallback)
{
}

void DesktopNotifier::notify(const Notice& notice)
{
    // Holds its own copy of the notice, since the reply comes after notify() has returned.
    const auto fallBack = [this, notice] {
        if (m_fallback)
            m_fallback->notify(notice);
        emit fellBack();
    };
    if (!m_bus.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // Sent as a D-Bus byte, the type the notification specification sets for urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.urgency)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tallix"));
    call << QStringLiteral("Tallix") << uint(0) << iconName() << notice.summary << notice.body
         << QStringList() << hints << int(-1);
    // Not waited for: the answer, or its absence, comes back through the loop.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, fallBack](QDBusPendingCallWatcher*) {
                // Deferred, because the watcher is still emitting this signal.
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError())
                    fallBack();
                else
                    emit delivered(reply.value());
            });
}

} // namespace tallix
