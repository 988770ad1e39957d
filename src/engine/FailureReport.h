#pragma once

#include "engine/FrontEnd.h"

#include <type_traits>

namespace tallix {

// The standard report of an unexpected failure: the operation's area and the
// number of the last step it reached, then an orderly end of the program.
void reportFailure(FrontEnd& front, const char* area, int step);

// Runs `body(step)` and turns any exception into the standard report. The
// body keeps `step` at the number of the step it is in.
template <typename Body>
auto guarded(FrontEnd& front, const char* area, std::invoke_result_t<Body, int&> fallback,
             Body&& body)
{
    int step = 0;
    try {
        return body(step);
    } catch (...) {
        reportFailure(front, area, step);
        return fallback;
    }
}

template <typename Body> void guarded(FrontEnd& front, const char* area, Body&& body)
{
    int step = 0;
    try {
        body(step);
    } catch (...) {
        reportFailure(front, area, step);
    }
}

} // namespace tallix
