/*
 * Matches scanned windows to front-to-back entries by process and frame, greedily and in one pass
 * over the scan. A place is an index into the whole order, other applications' entries included,
 * so the places of one application's windows can have gaps.
 */
#include "Brantle/Windows/OrganizeFacts.h"

#include "VelmorCore/Displays/DisplaySettle.h"

#include <cstddef>
#include <cstdint>

namespace brantle {

std::vector<OrganizeWindow> organizeFacts(const ScannedWindows& scan, const std::vector<ZOrder::Entry>& order)
{
    std::vector<bool> taken(order.size(), false);
    std::vector<OrganizeWindow> facts;
    facts.reserve(scan.size());
    for (const auto& [id, window] : scan) {
        std::int64_t place = OrganizeWindow::notInFrontToBackList;
        if (window.frame) {
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (taken[i] || order[i].pid != window.window.pid()
                    || velmor::DisplaySettle::moved(order[i].bounds, *window.frame))
                    continue;
                // Each entry serves one window: if entries 0 and 1 share a process and frame,
                // window 3 takes 0 and window 5 takes 1. Without the mark both would get 0.
                taken[i] = true;
                place = static_cast<std::int64_t>(i);
                break;
            }
        }
        facts.push_back(OrganizeWindow { WindowFacts { .id = id,
                                             .bundleID = window.signature.bundleID,
                                             .frame = window.frame,
                                             .minimized = window.minimized,
                                             .fullScreen = window.fullScreen,
                                             .otherSpace = !window.listed },
            place });
    }
    return facts;
}

} // namespace brantle
