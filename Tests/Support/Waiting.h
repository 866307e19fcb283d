#pragma once
// Waiting in tests for something another process or the X server does: polls
// `condition` until it holds or `seconds` have passed on the steady clock.

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

inline bool waitUntil(const std::function<bool()>& condition, double seconds,
    std::chrono::milliseconds poll = std::chrono::milliseconds(50))
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace testsupport
