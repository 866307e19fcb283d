/*
 * Works out window order in two independent steps. One sorts clients by where their frames sit
 * among the root's children and yields them bottom to top; the other takes records front to back,
 * the reverse direction, and moves the active one forward in place. Neither keeps state.
 */
#include "Platform/X11/X11FrontToBack.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace platform::x11 {

std::vector<xcb_window_t> FrontToBack::byFrames(std::span<const xcb_window_t> clients,
    std::span<const std::optional<xcb_window_t>> frames, std::span<const xcb_window_t> rootChildren)
{
    std::unordered_map<xcb_window_t, std::ptrdiff_t> height;
    for (std::size_t i = 0; i < rootChildren.size(); ++i)
        height.emplace(rootChildren[i], static_cast<std::ptrdiff_t>(i));
    struct Placed {
        std::ptrdiff_t height;
        xcb_window_t client;
    };
    std::vector<Placed> placed;
    placed.reserve(clients.size());
    for (std::size_t i = 0; i < clients.size(); ++i) {
        std::ptrdiff_t h = -1; // below every root child
        // A list of frames shorter than the clients counts as having no frame for the rest.
        if (i < frames.size() && frames[i]) {
            if (const auto found = height.find(*frames[i]); found != height.end())
                h = found->second;
        }
        placed.push_back({ h, clients[i] });
    }
    // Stability keeps clients of equal height, including all those at -1, in the order they came.
    std::stable_sort(
        placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.height < b.height; });
    std::vector<xcb_window_t> result;
    result.reserve(placed.size());
    for (const Placed& p : placed)
        result.push_back(p.client);
    return result;
}

void FrontToBack::activeAhead(std::vector<platform::WindowServerRecord>& records, std::optional<std::int64_t> active)
{
    if (!active)
        return;
    const auto found = std::find_if(records.begin(), records.end(),
        [&](const platform::WindowServerRecord& record) { return record.number == active; });
    const auto known
        = [](const platform::WindowServerRecord& record) { return record.bounds && record.bounds->isFinite(); };
    if (found == records.end() || !known(*found))
        return;
    auto to = found;
    while (to != records.begin()) {
        const platform::WindowServerRecord& ahead = *(to - 1);
        // With A, B, C, D front to back, D active and only B overlapping it, the walk stops behind
        // B: A, B, D, C.
        if (ahead.layer != found->layer || !known(ahead) || ahead.bounds->intersectionArea(*found->bounds) > 0)
            break;
        --to;
    }
    // The records passed over shift back by one and keep their order; when `to` equals `found`
    // nothing changes.
    std::rotate(to, found, found + 1);
}

} // namespace platform::x11
