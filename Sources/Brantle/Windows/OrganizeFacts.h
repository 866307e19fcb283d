#pragma once
// The windows of a scan as the organize planner takes them: one fact per
// scanned window, in window-id order, with its bundle identifier, frame and
// states (a window its application did not list counts as on another virtual
// desktop), and its place in the window server's front-to-back order: the
// first entry not yet taken of its process within 2 points of its frame, so
// two windows of one application with the same frame take consecutive places,
// the lower id the front one. A window without a frame or without such an
// entry is not in the front-to-back list.
//
// Pure: the order is an argument (`ZOrder::current` reads it on the main
// thread; a scan made just now carries its own listing, the window list's
// `frontToBack`). Frames are top-left coordinates relative to the primary
// display, y down.

#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/ZOrder.h"
#include "BrantleCore/Organize/OrganizeTypes.h"

#include <vector>

namespace brantle {

std::vector<OrganizeWindow> organizeFacts(const ScannedWindows& scan, const std::vector<ZOrder::Entry>& order);

} // namespace brantle
