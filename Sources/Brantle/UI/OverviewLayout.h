#pragma once
// The overview's geometry as plain numbers, in points: the panel's frame on a
// screen's visible frame, the number of card columns for a width, and where
// each thumbnail of a card's deck goes. Rectangles are top-left, y down, in
// whatever frame the caller passes in. No widget code.

#include "Base/Rect.h"

#include <cstddef>
#include <vector>

namespace brantle::OverviewLayout {

// Cards are at least this wide, with this much room between columns and rows.
inline constexpr double minimumCardWidth = 220;
inline constexpr double spacing = 12;
inline constexpr int maximumColumns = 64;

// The deck: at most four thumbnails, each one a step right and down from the
// one before, in a frame of its own.
inline constexpr std::size_t deckShown = 4;
inline constexpr base::Size deckSize { 210, 145 };
inline constexpr base::Size thumbSize { 170, 110 };
inline constexpr base::Size deckStep { 12, 10 };

// Half the visible width by 0.8 of its height, each rounded to a whole point
// (halves away from zero), centred on the visible frame (the origin is not
// rounded again).
base::Rect panelFrame(const base::Rect& visible);

// As many columns of at least the minimum width as fit side by side with the
// spacing between them; at least one, at most `maximumColumns`.
int columnCount(double width);

// The thumbnail at position `k` (0 is the pile's front window) inside a deck
// whose frame starts at `deckOrigin`.
base::Rect thumbRect(std::size_t k, base::Point deckOrigin);
// The positions of a pile's first `windows` windows that the deck shows, in
// painting order: the back one first, the front window (0) last.
std::vector<std::size_t> paintOrder(std::size_t windows);

} // namespace brantle::OverviewLayout
