#pragma once
// Whether the user's session can take a restore now, and the one trigger that
// waits while it cannot. A plain value: the owner sets the five flags from the
// platform's session events and runs what `clear` hands back.

#include "BrantleCore/Restore/RestoreTrigger.h"

#include <optional>
#include <string_view>

namespace brantle {

struct SessionGate {
    bool locked = false;
    bool asleep = false;
    bool screensAsleep = false;
    bool screenSaver = false;
    bool sessionActive = true;
    std::optional<RestoreTrigger> pending;

    bool isClear() const;
    // What a restore waits for, to end a phrase such as "Restore waits for unlock";
    // none exactly when the gate is clear.
    std::optional<std::string_view> blockedBy() const;

    // True when the restore may start now (pending is left alone). Otherwise the
    // trigger waits, unless a trigger of higher priority already does.
    bool request(RestoreTrigger trigger);
    // Called after a flag went down: hands out the waiting trigger once the gate is
    // clear. A waiting wake comes out as unlock.
    std::optional<RestoreTrigger> clear();
    void cancelPending() { pending.reset(); }

    friend bool operator==(const SessionGate&, const SessionGate&) = default;
};

} // namespace brantle
