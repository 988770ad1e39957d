#pragma once

#include "dialup/ByteCounters.h"

namespace tallix {

// Answers whether the computer is online as a whole. The engine holds none
// when no way of asking is available; it then counts as offline.
class OnlineProbe
{
public:
    virtual ~OnlineProbe() = default;
    virtual bool isOnline() = 0;
    // What the way online (the default route's interface) has carried so far,
    // as last seen by isOnline(); nullopt where nothing counts it.
    virtual std::optional<ByteCounters> byteCounters() { return std::nullopt; }
};

} // namespace tallix
