#pragma once

#include "dialup/OnlineProbe.h"

#include <memory>

namespace tallix {

// The system's answer to "is this computer online": NetworkManager through
// Qt's network information, else the kernel's routing table. Null when
// neither can be asked.
std::unique_ptr<OnlineProbe> makeSystemOnlineProbe();

} // namespace tallix
