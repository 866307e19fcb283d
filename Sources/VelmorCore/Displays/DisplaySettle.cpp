#include "VelmorCore/Displays/DisplaySettle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmor {

using base::Rect;
using base::WindowId;

bool DisplaySettle::moved(const Rect& frame, const Rect& from)
{
    return !base::within(frame, from, tolerance, base::Bound::inclusive);
}

void DisplaySettle::begin(Frames targets, std::set<WindowId> known, base::Date now)
{
    m_targets = std::move(targets);
    m_known = std::move(known);
    m_released.clear();
    m_presses.clear();
    m_started = now;
    m_passes = 0;
}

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
    return *m_started + checks[static_cast<std::size_t>(m_passes)];
}

DisplaySettle::Check DisplaySettle::check(const Frames& live, Pass pass)
{
    Check result;
    for (const auto& entry : m_targets) {
        // Named, not a structured binding: the lambda below captures them.
        const WindowId id = entry.first;
        const Rect& target = entry.second;
        const auto found = live.find(id);
        if (found == live.end())
            continue;
        ++result.checked;
        const Rect& frame = found->second;
        if (!moved(frame, target))
            continue;
        const bool grabbed
            = std::ranges::any_of(m_presses, [&](base::Point p) { return frame.contains(p) || target.contains(p); });
        if (grabbed)
            result.released.push_back(id);
        else
            result.putBack.emplace(id, target);
    }
    for (WindowId id : result.released)
        release(id);
    // A press speaks for one check only.
    m_presses.clear();
    if (pass == Pass::counting)
        ++m_passes;
    if (m_passes >= static_cast<int>(checks.size())) {
        end();
        result.last = true;
    }
    return result;
}

void DisplaySettle::end()
{
    m_started.reset();
    m_targets.clear();
    m_released.clear();
    m_known.clear();
    m_presses.clear();
    m_passes = 0;
}

void DisplaySettle::add(const Frames& frames)
{
    for (const auto& [id, frame] : frames)
        if (!m_released.contains(id))
            m_targets.insert_or_assign(id, frame);
}

void DisplaySettle::release(WindowId id)
{
    if (!isActive())
        return;
    m_released.insert(id);
    m_targets.erase(id);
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
    *os << "; checked: " << check.checked << "; last: " << (check.last ? "yes" : "no") << "}";
}

} // namespace velmor
