#pragma once

#include <QString>

namespace tallix {

// How pressing a desktop notice is; the numbers are the freedesktop urgency
// levels.
enum class NoticeUrgency
{
    Low = 0,
    Normal = 1,
    Critical = 2
};

struct Notice
{
    QString summary;
    QString body;
    NoticeUrgency urgency = NoticeUrgency::Normal;
};

// Where the engine's warnings go: a passing notice on the desktop, never a
// box that waits for the user. Sending must not block.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void notify(const Notice& notice) = 0;
};

} // namespace tallix
