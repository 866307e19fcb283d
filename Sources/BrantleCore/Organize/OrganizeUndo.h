#pragma once
// The record of the last organize run: where each targeted window was before
// the run, for which display configuration and when. The restore controller
// keeps it and saves it in the state file; `plan` turns it into the moves that
// put the windows back, also after the applications or this program were
// restarted (windows are then found by signature). Frames are top-left-origin
// screen points.

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/JsonValue.h"
#include "Base/Rect.h"
#include "Base/Result.h"
#include "VelmorCore/Identity/WindowSignature.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brantle {

struct OrganizeUndo {
    struct Entry {
        base::WindowId id {};
        velmor::WindowSignature signature;
        base::Rect frame;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A window as it is now, for `plan`.
    struct LiveWindow {
        base::WindowId id {};
        velmor::WindowSignature signature;
        std::optional<base::Rect> frame;
    };

    // Whether the record was made during this run of the program, so that its
    // window ids still name the same windows.
    enum class Run { same, earlier };

    std::string config;
    base::Date at;
    // Sorted by id when the record is made; decoding keeps the stored order.
    std::vector<Entry> entries;

    OrganizeUndo() = default;
    OrganizeUndo(std::string config, base::Date at, std::vector<Entry> entries);

    // Frames to move live windows to, by live window id. Windows already within
    // the moved tolerance of their old frame are left out; entries that find no
    // live window are dropped. Never fails.
    std::map<base::WindowId, base::Rect> plan(const std::vector<LiveWindow>& live, Run run) const;

    base::json::Value toJson() const;
    static base::Result<OrganizeUndo> fromJson(const base::json::Value& value);

    friend bool operator==(const OrganizeUndo&, const OrganizeUndo&) = default;
};

} // namespace brantle
