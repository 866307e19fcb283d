#pragma once
// When a stage preview (a picture captured from the screen) is captured again:
// after window activity has settled, never more than `maxWait` after the first
// activity, with a least gap between pictures that depends on whether anyone
// watches the preview; explicit requests during a running capture are queued.
// And whether a captured picture still fits its window. Plain values, one per
// preview: the caller passes the time, arms its timer and captures.

#include "Base/Date.h"
#include "Base/Rect.h"

#include <optional>
#include <ostream>

namespace velmor {

class PreviewRefresh {
public:
    // Seconds.
    static constexpr double settle = 2; // quiet time after the last activity
    static constexpr double minGap = 15; // between captures while watched
    static constexpr double unwatchedGap = 60; // between captures while not watched
    static constexpr double maxWait = 20; // after the first activity since the last capture
    static constexpr double lookGap = 10; // age at which a look calls for a new picture
    static constexpr double dedupe = 1; // requests this close to a capture are dropped; gap after a structural change
    // A due time this close ahead counts as now, so a timer that fires a little early still captures.
    static constexpr double earlyFire = 0.1;
    // Long before any capture: the first one is never held back by a gap.
    static constexpr base::Date distantPast { -63114076800.0 };

    struct Decision {
        enum class Kind { wait, idle, capture };
        Kind kind = Kind::idle;
        std::optional<base::Date> until; // set for `wait` only

        static Decision wait(base::Date until) { return { Kind::wait, until }; }
        static Decision idle() { return { Kind::idle, std::nullopt }; }
        static Decision capture() { return { Kind::capture, std::nullopt }; }

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    enum class Request { capture, skip, queue };
    // A structural change (a window came or went) shortens the gap to `dedupe`.
    enum class Change { ordinary, structural };

    void noteActivity(base::Date at, Change change = Change::ordinary);
    // When the next capture is due; none while nothing happened since the last one.
    std::optional<base::Date> due() const;
    Decision decision(base::Date now) const;
    bool lookIsDue(base::Date now) const { return now - m_lastShot > lookGap; }
    // An explicit request: capture now (the capture has begun), skip, or queued behind a running capture.
    Request request(base::Date now);
    // The owner started a capture.
    void began(base::Date at);
    // The running capture ended; true when a request queued during it calls for another capture.
    bool finished();
    // After a stage switch: pending activity is dropped.
    void switched();

    bool watched() const { return m_watched; }
    void setWatched(bool watched) { m_watched = watched; }

    base::Date lastActivity() const { return m_lastActivity; }
    std::optional<base::Date> activeSince() const { return m_activeSince; }
    bool structural() const { return m_structural; }
    base::Date lastShot() const { return m_lastShot; }
    bool inFlight() const { return m_inFlight; }
    std::optional<base::Date> queuedAt() const { return m_queuedAt; }

    friend bool operator==(const PreviewRefresh&, const PreviewRefresh&) = default;

private:
    base::Date m_lastActivity = distantPast;
    std::optional<base::Date> m_activeSince;
    bool m_structural = false;
    base::Date m_lastShot = distantPast;
    bool m_inFlight = false;
    std::optional<base::Date> m_queuedAt;
    bool m_watched = true;
};

struct PreviewFit {
    // Points a picture may differ from the window in width and in height (inclusive).
    static constexpr double tolerance = 2;

    static bool fits(std::optional<base::Size> captured, base::Size current);
};

void PrintTo(const PreviewRefresh::Decision& decision, std::ostream* os);
void PrintTo(PreviewRefresh::Request request, std::ostream* os);

} // namespace velmor
