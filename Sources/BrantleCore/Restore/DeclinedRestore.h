#pragma once
// The windows of restores the user declined ("Not now", or no answer to the
// prompt), so that their remembered places are not replaced by wherever the
// display change left them: a snapshot of either configuration of such a
// restore (the one it came from and the one it was for) leaves a held window
// out until the user moves it, more than the moved tolerance away from where it
// was when the restore was declined. Saving the layout by hand ends every hold.
// Held by the restore controller for its whole life and never stored. Frames
// are top-left-origin screen points.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <map>
#include <set>
#include <string>

namespace brantle {

struct DeclinedRestore {
    struct Held {
        base::Rect frame; // where the window was when the restore was declined
        std::set<std::string> configs; // whose memory keeps its remembered frame

        friend bool operator==(const Held&, const Held&) = default;
    };

    std::map<base::WindowId, Held> windows;

    // Holds the windows a declined restore would have moved, by their frames at
    // that time, for the configurations `from` and `key`; a window already
    // held keeps its earlier configurations and takes the new frame.
    void decline(const std::map<base::WindowId, base::Rect>& frames, const std::string& from, const std::string& key);
    void clear() { windows.clear(); }

    // The windows of a snapshot taken in `configKey` that may be learned. A held
    // window that the snapshot shows moved is released and learned from now on;
    // one that did not move is left out while `configKey` is one of its
    // configurations.
    velmor::DisplayMemory::LiveWindows learnable(
        velmor::DisplayMemory::LiveWindows snapshot, const std::string& configKey);
    // An earlier snapshot of `configKey` recorded once more (a rollback): the
    // held windows in it that stand where they were declined are left out.
    velmor::DisplayMemory::LiveWindows unheld(
        velmor::DisplayMemory::LiveWindows snapshot, const std::string& configKey) const;

    friend bool operator==(const DeclinedRestore&, const DeclinedRestore&) = default;
};

} // namespace brantle
