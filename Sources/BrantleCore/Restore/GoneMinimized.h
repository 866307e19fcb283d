#pragma once
// The windows minimized because their display went away, each with the
// configuration key of the display configuration it waits for. Held by the
// restore controller for its whole life and never stored: after a relaunch no
// window waits.

#include "Base/Ids.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace brantle {

struct GoneMinimized {
    std::map<base::WindowId, std::string> waiting;

    bool isEmpty() const { return waiting.empty(); }

    // Notes the windows as waiting for `configKey`, replacing an older key.
    void note(const std::vector<base::WindowId>& ids, const std::string& configKey);
    // The windows that wait for exactly `configKey`.
    std::set<base::WindowId> due(const std::string& configKey) const;
    // Forgets the windows (ids not waiting are ignored).
    void done(const std::set<base::WindowId>& ids);
    // Keeps only windows that are still live and still minimized, so a window the
    // user closed or unminimized meanwhile is forgotten.
    void sync(const std::set<base::WindowId>& live, const std::set<base::WindowId>& minimized);

    friend bool operator==(const GoneMinimized&, const GoneMinimized&) = default;
};

} // namespace brantle
