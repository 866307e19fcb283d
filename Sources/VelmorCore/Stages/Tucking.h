#pragma once
// Window tucking: instead of minimizing a window of a hidden application, the
// stage product shrinks it to a small tile parked at a bottom corner of its
// screen, hides it behind a large window of another application (a cover), or
// leaves it at the screen edge. Policy and geometry only: the caller moves the
// windows and hands the results back. Rectangles are screen rectangles with
// the origin at the top left and y growing downwards (maxY is the bottom edge).
// Stored records travel as property lists.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "VelmorCore/Stages/PropertyList.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace velmor {

struct Tuck {
    // The tile size a tucked window is asked to shrink to.
    static constexpr base::Size requestedSize { 120, 80 };
    // The largest size at which a shrunk window still counts as tucked (inclusive).
    static constexpr base::Size maxSize { 520, 400 };
    // The stubborn count from which the automatic mode tucks instead of minimizing.
    static constexpr int automaticThreshold = 3;
    // Kept inside a cover on each side; a cover must be larger by twice this.
    static constexpr double coverMargin = 6;
    // How far a window may reach past its cover and still count as hidden.
    static constexpr double hiddenSlack = 2;
    // Points each measure may differ by (strictly less) for a frame to look tucked.
    static constexpr double tuckedTolerance = 2;

    enum class Mode { automatic, tuck, minimize, leaveAtEdge };
    enum class Action { tuck, minimize, leaveAtEdge };
    enum class Corner { bottomRight, bottomLeft };

    struct Record {
        base::Rect saved; // the frame before the tuck
        base::Rect tucked; // the frame while tucked
        std::int64_t index = 0; // the tile's slot

        friend bool operator==(const Record&, const Record&) = default;
    };

    struct Stored {
        std::string bundleID;
        std::string title; // when the window was tucked
        Record record;

        friend bool operator==(const Stored&, const Stored&) = default;
    };

    struct LiveWindow {
        base::WindowId id {};
        std::string bundleID;
        std::string title;
        base::Rect frame;

        friend bool operator==(const LiveWindow&, const LiveWindow&) = default;
    };

    static Action action(Mode mode, int stubbornCount);
    // Where a tile of `size` goes in a bottom corner of the visible area: one
    // point further in per slot, kept inside the screen.
    static base::Point spot(
        base::Size size, std::int64_t index, const base::Rect& visible, const base::Rect& screen, Corner corner);
    // Where a window of `size` goes behind a cover: centred, one point right per
    // slot, inside the cover's margin; none when it does not fit.
    static std::optional<base::Point> spotBehind(const base::Rect& cover, base::Size size, std::int64_t index);
    // The preferred cover when the window fits behind it, else the largest
    // candidate it fits behind (the earliest of equal ones).
    static std::optional<base::Rect> pickCover(base::Size size, std::int64_t index,
        const std::vector<base::Rect>& candidates, const std::optional<base::Rect>& preferred);
    static bool hidden(const base::Rect& window, const base::Rect& cover);
    // Small enough and within `tolerance` (strictly) of the spot.
    static bool succeeded(const base::Rect& after, base::Point spot, double tolerance);
    static bool looksTucked(const base::Rect& frame, const base::Rect& tucked);
    // The smallest slot from 0 that is not used.
    static std::int64_t freeIndex(const std::set<std::int64_t>& used);

    // An array of dictionaries {"bundleID", "title", "index", "saved", "tucked"},
    // a rectangle written as [x, y, width, height].
    static PropertyList encode(const std::vector<Stored>& records);
    // Entries without a bundle identifier or without two readable rectangles
    // (four numbers, positive width and height) are skipped.
    static std::vector<Stored> decode(const PropertyList& stored);
    // Finds tucked windows again (after a restart): each entry claims the first
    // unclaimed live window of its application that looks tucked at its frame,
    // one with the same title first.
    static std::map<base::WindowId, Record> recover(
        const std::vector<Stored>& records, const std::vector<LiveWindow>& live);
};

void PrintTo(Tuck::Mode mode, std::ostream* os);
void PrintTo(Tuck::Action action, std::ostream* os);
void PrintTo(Tuck::Corner corner, std::ostream* os);
void PrintTo(const Tuck::Record& record, std::ostream* os);
void PrintTo(const Tuck::Stored& stored, std::ostream* os);

} // namespace velmor
