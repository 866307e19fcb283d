#pragma once
// Follows a burst of display-change notifications and says when the set of
// attached displays has settled, so that one restore runs after the last
// notification of a burst. Times are Dates, intervals seconds; the owner arms
// its timer at `due()` and resets the watch once it is settled.

#include "Base/Date.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brantle {

// Display identifier texts of a set of displays (displays without an id add nothing).
using DisplayIds = std::set<std::string>;

struct TopologyWatch {
    static constexpr double quiet = 1.5;
    static constexpr double incompleteQuiet = 4.0;
    static constexpr double maxWait = 10.0;

    std::optional<base::Date> firstChange;
    std::optional<base::Date> lastChange;
    int waves = 0;
    bool incomplete = false;

    // One notification; `known` holds the display sets of the remembered configurations.
    void changed(base::Date now, const DisplayIds& current, const std::vector<DisplayIds>& known);

    // True when `current` is a strict part of a remembered set and not itself a
    // remembered set: some displays of a known setup have probably not reported yet.
    static bool looksIncomplete(const DisplayIds& current, const std::vector<DisplayIds>& known);

    bool isChanging() const { return firstChange.has_value(); }
    std::optional<base::Date> due() const;
    bool isSettled(base::Date now) const;
    void reset() { *this = TopologyWatch(); }

    friend bool operator==(const TopologyWatch&, const TopologyWatch&) = default;
};

} // namespace brantle
