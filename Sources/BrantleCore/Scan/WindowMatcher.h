#pragma once
// Ties an application's accessibility windows to window-server window numbers
// by their frames, so a later scan can re-read just the frames that moved. A tie
// is made only when it is unambiguous on both sides. Frames are screen points,
// top-left origin, y down.

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstddef>
#include <functional>
#include <map>
#include <unordered_map>

namespace brantle {

struct WindowMatcher {
    static constexpr double tolerance = 1.0; // points

    // Min x, min y, width and height each within `tolerance`.
    static bool near(const base::Rect& a, const base::Rect& b);

    // `accessibility` maps the caller's key for each accessibility window to its
    // frame; `server` maps window numbers to window-server frames. A key is tied
    // when exactly one window-server frame is near its frame and that frame is
    // near no other accessibility frame.
    template <class Key, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
    static std::unordered_map<Key, base::WindowNumber, Hash, Equal> match(
        const std::unordered_map<Key, base::Rect, Hash, Equal>& accessibility,
        const std::map<base::WindowNumber, base::Rect>& server);
};

template <class Key, class Hash, class Equal>
std::unordered_map<Key, base::WindowNumber, Hash, Equal> WindowMatcher::match(
    const std::unordered_map<Key, base::Rect, Hash, Equal>& accessibility,
    const std::map<base::WindowNumber, base::Rect>& server)
{
    std::unordered_map<Key, base::WindowNumber, Hash, Equal> ties;
    for (const auto& [key, frame] : accessibility) {
        std::size_t candidates = 0;
        base::WindowNumber candidate {};
        for (const auto& [number, bounds] : server) {
            if (near(bounds, frame)) {
                ++candidates;
                candidate = number;
            }
        }
        if (candidates != 1)
            continue;
        // Nearness is not transitive: two accessibility frames 1.6 points apart
        // are each near a server frame between them, so the server frame itself
        // must be near this key's frame only (the key's own frame is one).
        const base::Rect& bounds = server.at(candidate);
        std::size_t claimants = 0;
        for (const auto& entry : accessibility)
            claimants += near(bounds, entry.second) ? 1 : 0;
        if (claimants == 1)
            ties.emplace(key, candidate);
    }
    return ties;
}

} // namespace brantle
