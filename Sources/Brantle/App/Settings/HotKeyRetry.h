#pragma once
// When the hot-key registrar tries again the shortcuts another program held.
// A program that holds a combination often lets it go soon (it quits, or it
// held it only while recording a shortcut of its own), so the first try
// comes soon after the registration that failed; each later one waits twice
// as long as the one before, up to `longestWait`, for as long as a
// combination stays held. Pure: the registrar counts its tries since that
// registration, passes the time and arms a timer for the date.

#include "Base/Date.h"

#include <cstdint>

namespace brantle {

struct HotKeyRetry {
    static constexpr double firstWait = 5; // seconds after the registration that failed
    static constexpr double longestWait = 300;
    static constexpr double tolerance = 1; // seconds the loop may add

    // The wait before the next try, `tries` tries after the registration.
    static double wait(std::int64_t tries);
    // The date of the next try.
    static base::Date next(base::Date now, std::int64_t tries) { return now + wait(tries); }
};

} // namespace brantle
