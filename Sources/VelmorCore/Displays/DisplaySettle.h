#pragma once
// Watches the windows a restore has just placed: at 2, 5 and 10 seconds after
// the restore it reports which ones drifted from their targets so they can be
// put back, and releases for good those the user grabbed (a mouse press inside
// the window or its target). Frames and press points in top-left-origin points.
// A plain value: the caller passes the time and arms its timers at `nextCheck`.
// Also home of `moved`, the program-wide test that a frame changed.
//
// A target is what the restore asked for, never a frame read while the write
// was still going on. Two kinds of window sit where they should without being
// at their target: one that took another frame once its write was in force
// (an application's nearest size, a window manager's adjustment: its `taken`
// frame), and one the restore maximized, which sits where it should while its
// window manager keeps it maximized on the target's monitor, whatever frame
// that gives it (`maximizedAt`). A maximized one that lost the state has
// drifted, even at its target frame, and is maximized again once back. A
// window its window manager refused is watched where it stayed, as a frame it
// took: it is put back only once it moves from there.

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <vector>

namespace velmor {

class DisplaySettle {
public:
    using Frames = std::map<base::WindowId, base::Rect>;

    // Seconds after the start (or restart) of the watch, not after the previous check.
    static constexpr std::array<double, 3> checks { 2, 5, 10 };
    // Points a frame may differ by in any of x, y, width and height and still count as unmoved.
    static constexpr double tolerance = 2;

    // Whether a check counts towards the three scheduled ones; an extra check
    // (the screens changed during the watch) does not.
    enum class Pass { counting, extra };

    struct Check {
        Frames putBack;
        std::vector<base::WindowId> released; // ascending
        int checked = 0;
        bool last = false;
        std::vector<base::WindowId> maximize; // of putBack, ascending: to be maximized again there

        friend bool operator==(const Check&, const Check&) = default;
    };

    // More than `tolerance` apart in min x, min y, width or height (standardised);
    // a frame that is not a number has moved.
    static bool moved(const base::Rect& frame, const base::Rect& from);
    // Whether a maximized window's `frame` is its window manager's maximized
    // frame on the monitor of `target`: its centre lies inside the target.
    static bool maximizedAt(const base::Rect& frame, const base::Rect& target);
    // Takes out of the check's put-backs (and maximize) those whose target
    // shows on none of `displays` (by more than Geometry::keptOverlap points
    // both ways) and returns them: their monitor has gone, and the display
    // change places them.
    static Frames takeGoneTargets(Check& check, std::span<const base::Rect> displays);
    // Of what `takeGoneTargets` took out of a check, the windows not taken out
    // before in this watch: a window left for the display change is told once.
    Frames newlyGone(const Frames& gone);

    bool isActive() const { return m_started.has_value(); }

    // `taken`: where windows went instead of their targets once their writes
    // were in force (or stayed, refused); `maximized`: the targets at which
    // the restore maximized the window.
    void begin(Frames targets, std::set<base::WindowId> known, base::Date now, Frames taken = {},
        std::set<base::WindowId> maximized = {});
    void restart(base::Date now);
    void pressed(base::Point at);
    std::optional<base::Date> nextCheck() const;
    // `live`: the watched windows' frames now; `liveMaximized`: those of them
    // maximized by their window manager.
    Check check(const Frames& live, Pass pass, const std::set<base::WindowId>& liveMaximized = {});
    void end();

    // Plain targets: replace any taken frame or maximized state of the windows.
    void add(const Frames& frames);
    template <class Ids> void noteKnown(const Ids& ids) { m_known.insert(std::begin(ids), std::end(ids)); }
    // A watched plain target's window took `frame` instead once its write was
    // in force (seen late): that frame counts as settled too.
    void took(base::WindowId id, const base::Rect& frame);
    // A watched window whose put-back its window manager refused stays at
    // `frame`: from now on that frame counts as settled, as a plain target.
    void stayed(base::WindowId id, const base::Rect& frame);
    // A refused window reached its target after all: from now on it is
    // watched as one placed at once, settled at `taken` too when given, or
    // maximized at its target.
    enum class Maximize : std::uint8_t { no, yes };
    void landed(base::WindowId id, const std::optional<base::Rect>& taken, Maximize maximize);
    void release(base::WindowId id);

    const Frames& targets() const { return m_targets; }
    const Frames& taken() const { return m_taken; }
    const std::set<base::WindowId>& maximized() const { return m_maximized; }
    const std::set<base::WindowId>& released() const { return m_released; }
    const std::set<base::WindowId>& known() const { return m_known; }
    std::optional<base::Date> started() const { return m_started; }
    int passes() const { return m_passes; }
    const std::vector<base::Point>& presses() const { return m_presses; }

private:
    // Moved from its target, and from the frame it took instead if any.
    bool drifted(base::WindowId id, const base::Rect& frame, const base::Rect& target) const;

    Frames m_targets;
    Frames m_taken;
    std::set<base::WindowId> m_maximized;
    std::set<base::WindowId> m_released;
    std::set<base::WindowId> m_gone; // told left for the display change
    std::set<base::WindowId> m_known;
    std::optional<base::Date> m_started;
    int m_passes = 0;
    std::vector<base::Point> m_presses;
};

void PrintTo(DisplaySettle::Pass pass, std::ostream* os);
void PrintTo(const DisplaySettle::Check& check, std::ostream* os);

} // namespace velmor
