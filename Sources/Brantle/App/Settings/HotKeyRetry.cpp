/*
 * Doubles from 5 seconds per try made, stopping at 320, which is cut to 300.
 */
#include "Brantle/App/Settings/HotKeyRetry.h"

#include <algorithm>

namespace brantle {

double HotKeyRetry::wait(std::int64_t tries)
{
    double wait = firstWait;
    for (std::int64_t i = 0; i < tries && wait < longestWait; ++i)
        wait *= 2;
    return std::min(wait, longestWait);
}

} // namespace brantle
