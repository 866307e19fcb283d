#pragma once
// The summary of the last restore run, shown in the status menu: when it ran,
// what started it, how many windows were placed and which were skipped, in the
// order they were noted, and how many closed while they were being moved
// (neither placed nor skipped). Not stored.

#include "BrantleCore/Restore/RestoreTrigger.h"
#include "BrantleCore/Restore/SkipReason.h"

#include "Base/Date.h"

#include <ostream>
#include <string>
#include <vector>

namespace brantle {

struct RestoreReport {
    struct Skipped {
        // The application's display name as the caller gives it.
        std::string app;
        SkipReason reason;

        friend bool operator==(const Skipped& a, const Skipped& b);
        friend void PrintTo(const Skipped& s, std::ostream* os);
    };

    base::Date at;
    RestoreTrigger trigger;
    int placed = 0;
    std::vector<Skipped> skipped;
    int closed = 0;

    // One entry per window: an application may appear several times.
    void noteSkipped(std::string app, SkipReason reason) { skipped.push_back({ std::move(app), reason }); }
    // A window of `app` noted skipped for refusing its frame landed there
    // later after all: it counts as placed, and one of the application's
    // refused entries goes (the application leaves the list with its last one).
    void notePlacedLate(const std::string& app);

    friend bool operator==(const RestoreReport&, const RestoreReport&) = default;
};

} // namespace brantle
