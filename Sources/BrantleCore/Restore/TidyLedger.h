#pragma once
// What the last unplugged-display tidy placed, so that those positions are not
// learned as the windows' places in another display configuration while the
// windows still sit where the tidy put them. Held by the restore controller
// for its whole life and never stored. Frames are top-left-origin screen points.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <map>
#include <optional>
#include <string>

namespace brantle {

struct TidyLedger {
    // The configuration in which the tidy happened; none when nothing was tidied.
    std::optional<std::string> config;
    std::map<base::WindowId, base::Rect> targets;

    // Replaces the ledger; empty targets leave it without a configuration.
    void begin(const std::string& configKey, std::map<base::WindowId, base::Rect> tidied);
    void clear();

    // The windows of a snapshot taken in `configKey` that may be learned: outside
    // the tidy's own configuration, a window still within the moved tolerance of
    // its tidy target is held back.
    velmor::DisplayMemory::LiveWindows learnable(
        velmor::DisplayMemory::LiveWindows windows, const std::string& configKey) const;

    friend bool operator==(const TidyLedger&, const TidyLedger&) = default;
};

} // namespace brantle
