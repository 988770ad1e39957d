// The fakes are header-only; this keeps the support library a real target.
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"
