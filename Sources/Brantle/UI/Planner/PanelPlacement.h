#pragma once
// Where the planner panel opens and how big: on the display under the mouse
// pointer (else the main display), its content at the requested size but at
// least 40 points inside that display's visible frame, the whole panel centred
// in it. Rectangles are in one frame of the caller's choosing; the screen
// choice takes the platform's screens and mouse location in the platform's
// bottom-left coordinates. No widget code.

#include "Base/Rect.h"
#include "Platform/Screens.h"

#include <optional>
#include <vector>

namespace brantle::PanelPlacement {

inline constexpr double screenMargin = 40;
inline constexpr base::Size minimumSize { 520, 460 };

// The first screen whose frame holds `mouse`; else `main`; none when there is neither.
std::optional<platform::Screen> screenUnder(
    base::Point mouse, const std::vector<platform::Screen>& screens, const std::optional<platform::Screen>& main);

// The requested size, each side at most the visible frame's less the margin.
base::Size contentSize(const base::Rect& visible, base::Size requested);
// The smallest size the user may resize to: the panel's minimum, lowered to
// `content` on a small screen (the minimum must not push the panel past it).
base::Size minimumFor(base::Size content);
// The origin that centres a panel of `frame` size in `visible`.
base::Point centred(const base::Rect& visible, base::Size frame);

} // namespace brantle::PanelPlacement
