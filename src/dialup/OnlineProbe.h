#pragma once

namespace tallix {

// Answers whether the computer is online as a whole. The engine holds none
// when no way of asking is available; it then counts as offline.
class OnlineProbe
{
public:
    virtual ~OnlineProbe() = default;
    virtual bool isOnline() = 0;
};

} // namespace tallix
