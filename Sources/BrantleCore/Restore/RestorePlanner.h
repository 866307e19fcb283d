#pragma once
// The restore's verdict for each scanned window before anything moves: move it
// to its target, leave it because it already sits there, skip it with a reason
// the user is shown, or ignore it. Frames are screen points, top-left origin.
// Pure functions of their arguments.

#include "BrantleCore/Restore/SkipReason.h"
#include "BrantleCore/Scan/WindowFacts.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brantle {

class RestoreDecision {
public:
    enum class Kind { move, skip, inPlace, none };

    static RestoreDecision move(const base::Rect& target)
    {
        return RestoreDecision(Kind::move, target, SkipReason::minimized);
    }
    static RestoreDecision skip(SkipReason reason) { return RestoreDecision(Kind::skip, {}, reason); }
    // Already at its target: nothing to do, nothing to report.
    static RestoreDecision inPlace() { return RestoreDecision(Kind::inPlace, {}, SkipReason::minimized); }
    // No target and not reported.
    static RestoreDecision none() { return RestoreDecision(Kind::none, {}, SkipReason::minimized); }

    Kind kind() const { return m_kind; }
    // The frame of a move; none for the other kinds.
    std::optional<base::Rect> target() const;
    // The reason of a skip; none for the other kinds.
    std::optional<SkipReason> reason() const;

    friend bool operator==(const RestoreDecision& a, const RestoreDecision& b);
    friend void PrintTo(const RestoreDecision& d, std::ostream* os);

private:
    RestoreDecision(Kind kind, base::Rect target, SkipReason reason)
        : m_kind(kind)
        , m_target(target)
        , m_reason(reason)
    {
    }

    Kind m_kind;
    base::Rect m_target;
    SkipReason m_reason;
};

struct RestorePlanner {
    // Same distance as the moved test of the settle checks.
    static constexpr double tolerance = 2.0;

    // Whether windows without a target are reported as skipped ("no memory"):
    // only when the user asked for the restore.
    enum class Unknowns { ignore, report };
    // Whether the window's application is on the list of those never moved by a restore.
    enum class Excluded { no, yes };

    static RestoreDecision decide(
        const WindowFacts& facts, const std::optional<base::Rect>& target, Excluded excluded, Unknowns unknowns);

    // One decision per window, ascending by window id (equal ids keep their order).
    static std::vector<std::pair<WindowFacts, RestoreDecision>> decide(std::vector<WindowFacts> windows,
        const std::map<base::WindowId, base::Rect>& targets, const std::set<std::string>& excluded, Unknowns unknowns);
};

} // namespace brantle
