/*
 * Keeps a timed watch over windows that were given target frames and works out at each check which
 * have left them. begin loads the targets and start time, nextCheck tells when a check is due, and
 * check compares live frames with the targets, the taken frames and the maximized set. Moving
 * windows is left to the caller, who reports outcomes through took, stayed and landed. The watch
 * is active while m_started is set; the last counting pass clears it with the rest of the state.
 */
#include "VelmorCore/Displays/DisplaySettle.h"

#include "VelmorCore/Geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmor {

using base::Rect;
using base::WindowId;

bool DisplaySettle::moved(const Rect& frame, const Rect& from)
{
    // The bound is inclusive: with a tolerance of 2, x going from 100 to 102 is unmoved and to
    // 102.5 is moved.
    return !base::within(frame, from, tolerance, base::Bound::inclusive);
}

bool DisplaySettle::maximizedAt(const Rect& frame, const Rect& target)
{
    // The window manager's maximized frame need not be the remembered one (its
    // work area or frame extents differ by a few points), but it lies on one monitor.
    return frame.isFinite() && target.contains(base::Point { frame.midX(), frame.midY() });
}

DisplaySettle::Frames DisplaySettle::takeGoneTargets(Check& check, std::span<const Rect> displays)
{
    Frames gone;
    for (auto entry = check.putBack.begin(); entry != check.putBack.end();) {
        if (Geometry::shows(entry->second, displays, Geometry::keptOverlap)) {
            ++entry;
            continue;
        }
        // The pair is copied out and its id used before the erase below invalidates the iterator.
        gone.insert(*entry);
        std::erase(check.maximize, entry->first);
        entry = check.putBack.erase(entry);
    }
    return gone;
}

DisplaySettle::Frames DisplaySettle::newlyGone(const Frames& gone)
{
    Frames fresh;
    for (const auto& [id, target] : gone) {
        // insert reports whether the id is new, so a window passes once until begin or end clears
        // m_gone.
        if (m_gone.insert(id).second)
            fresh.emplace(id, target);
    }
    return fresh;
}

void DisplaySettle::begin(
    Frames targets, std::set<WindowId> known, base::Date now, Frames taken, std::set<WindowId> maximized)
{
    m_targets = std::move(targets);
    m_taken = std::move(taken);
    m_maximized = std::move(maximized);
    m_known = std::move(known);
    m_released.clear();
    m_gone.clear();
    m_presses.clear();
    m_started = now;
    m_passes = 0;
}

// Only the clock and the pass count go back; targets and released windows stay as they were.
void DisplaySettle::restart(base::Date now)
{
    if (!isActive())
        return;
    m_started = now;
    m_passes = 0;
}

void DisplaySettle::pressed(base::Point at)
{
    if (isActive())
        m_presses.push_back(at);
}

std::optional<base::Date> DisplaySettle::nextCheck() const
{
    if (!m_started || m_passes < 0 || m_passes >= static_cast<int>(checks.size()))
        return std::nullopt;
    // Counted from the start: after one counting pass the next check is due 5 seconds after
    // m_started.
    return *m_started + checks[static_cast<std::size_t>(m_passes)];
}

DisplaySettle::Check DisplaySettle::check(const Frames& live, Pass pass, const std::set<WindowId>& liveMaximized)
{
    Check result;
    for (const auto& entry : m_targets) {
        // Named, not a structured binding: the lambda below captures them.
        const WindowId id = entry.first;
        const Rect& target = entry.second;
        const auto found = live.find(id);
        // A window missing from live is not counted but stays a target, so a later check can still
        // find it.
        if (found == live.end())
            continue;
        ++result.checked;
        const Rect& frame = found->second;
        const bool maximize = m_maximized.contains(id);
        // A maximized window must still have that state and lie on the target's monitor; a plain
        // one must not have drifted.
        if (maximize ? liveMaximized.contains(id) && maximizedAt(frame, target) : !drifted(id, frame, target))
            continue;
        const bool grabbed
            = std::ranges::any_of(m_presses, [&](base::Point p) { return frame.contains(p) || target.contains(p); });
        if (grabbed) {
            result.released.push_back(id);
            continue;
        }
        result.putBack.emplace(id, target);
        if (maximize)
            result.maximize.push_back(id);
    }
    // Done after the loop because release erases from m_targets, which the loop walks.
    for (WindowId id : result.released)
        release(id);
    // A press speaks for one check only.
    m_presses.clear();
    if (pass == Pass::counting)
        ++m_passes;
    if (m_passes >= static_cast<int>(checks.size())) {
        // The result is already filled, so clearing the state does not affect what this last check
        // reports.
        end();
        result.last = true;
    }
    return result;
}

// Either frame counts as settled. With a target 800 wide and a taken frame 790 wide, both widths
// pass, while 780 has drifted.
bool DisplaySettle::drifted(WindowId id, const Rect& frame, const Rect& target) const
{
    if (!moved(frame, target))
        return false;
    const auto taken = m_taken.find(id);
    return taken == m_taken.end() || moved(frame, taken->second);
}

void DisplaySettle::end()
{
    m_started.reset();
    m_targets.clear();
    m_taken.clear();
    m_maximized.clear();
    m_released.clear();
    m_gone.clear();
    m_known.clear();
    m_presses.clear();
    m_passes = 0;
}

void DisplaySettle::add(const Frames& frames)
{
    for (const auto& [id, frame] : frames) {
        // A window the user grabbed stays out of the watch until begin or end clears m_released.
        if (m_released.contains(id))
            continue;
        m_targets.insert_or_assign(id, frame);
        m_taken.erase(id);
        m_maximized.erase(id);
    }
}

void DisplaySettle::took(WindowId id, const Rect& frame)
{
    if (m_targets.contains(id) && !m_maximized.contains(id))
        m_taken.insert_or_assign(id, frame);
}

void DisplaySettle::stayed(WindowId id, const Rect& frame)
{
    if (!m_targets.contains(id))
        return;
    // check looks at the maximized set first and would ignore the taken frame if the id stayed
    // there.
    m_maximized.erase(id);
    m_taken.insert_or_assign(id, frame);
}

void DisplaySettle::landed(WindowId id, const std::optional<Rect>& taken, Maximize maximize)
{
    if (!m_targets.contains(id))
        return;
    // Both old states go first, since took refuses a window still listed as maximized.
    m_taken.erase(id);
    m_maximized.erase(id);
    if (maximize == Maximize::yes)
        m_maximized.insert(id);
    else if (taken)
        took(id, *taken);
}

void DisplaySettle::release(WindowId id)
{
    if (!isActive())
        return;
    // Remembering the id is what makes add skip this window later in the watch.
    m_released.insert(id);
    m_targets.erase(id);
    m_taken.erase(id);
    m_maximized.erase(id);
}

void PrintTo(DisplaySettle::Pass pass, std::ostream* os)
{
    *os << (pass == DisplaySettle::Pass::counting ? "counting" : "extra");
}

void PrintTo(const DisplaySettle::Check& check, std::ostream* os)
{
    *os << "Check{putBack:";
    for (const auto& [id, frame] : check.putBack)
        *os << " " << id << "->" << frame;
    *os << "; released:";
    for (base::WindowId id : check.released)
        *os << " " << id;
    *os << "; checked: " << check.checked << "; last: " << (check.last ? "yes" : "no") << "; maximize:";
    for (base::WindowId id : check.maximize)
        *os << " " << id;
    *os << "}";
}

} // namespace velmor
