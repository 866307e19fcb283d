/*
 * Keeps the valid and firing flags in step, so that a stop from outside, from the callback or by
 * firing once leads to one call of stopped.
 */
#include "Platform/LoopTimer.h"

#include <utility>

namespace platform {

LoopTimer::LoopTimer(MainLoop::Callback callback, Repeats repeats)
    : m_callback(std::move(callback))
    , m_repeats(repeats)
{
}

void LoopTimer::invalidate()
{
    if (!m_valid)
        return;
    // Cleared before stopped runs, so a nested invalidate returns early.
    m_valid = false;
    stopped();
    // A running callback goes once it returns (`run`).
    if (!m_firing)
        m_callback = nullptr;
}

void LoopTimer::run()
{
    if (m_repeats == Repeats::no && m_valid) {
        m_valid = false;
        stopped();
    }
    m_firing = true;
    if (m_callback)
        m_callback();
    m_firing = false;
    if (!m_valid)
        m_callback = nullptr;
}

} // namespace platform
