#pragma once
// The record of the last organize run: where each targeted window was before
// the run, for which display configuration and when. The restore controller
// keeps it and saves it in the state file; `plan` turns it into the moves that
// put the windows back, also after the applications or this program were
// restarted (windows are then found by signature). A window its window manager
// had maximized is put back maximized. Frames are top-left-origin screen points.

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/JsonValue.h"
#include "Base/Rect.h"
#include "Base/Result.h"
#include "VelmorCore/Identity/WindowSignature.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brantle {

struct OrganizeUndo {
    // Whether a window was maximized by its window manager: its frame is then
    // the maximized frame, and the undo maximizes it again.
    enum class Maximized { no, yes };

    struct Entry {
        base::WindowId id {};
        velmor::WindowSignature signature;
        base::Rect frame;
        Maximized maximized = Maximized::no;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A window as it is now, for `plan`.
    struct LiveWindow {
        base::WindowId id {};
        velmor::WindowSignature signature;
        std::optional<base::Rect> frame;
        Maximized maximized = Maximized::no;
    };

    // Where `plan` puts a window back, and whether it is maximized there again.
    struct Target {
        base::Rect frame;
        Maximized maximized = Maximized::no;

        friend bool operator==(const Target&, const Target&) = default;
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

    // Where to put live windows back, by live window id. Windows already within
    // the moved tolerance of their old frame are left out, unless they were
    // maximized and are no longer; entries that find no live window are
    // dropped. Never fails.
    std::map<base::WindowId, Target> plan(const std::vector<LiveWindow>& live, Run run) const;

    // The record of a newer run (this one) made while `earlier` is still
    // unused on the same displays, so that an undo puts every window back
    // where the user had it before the earlier run: `earlier`'s entries, each
    // under the id of the live window it names as `plan` finds it, then this
    // record's entries for windows `earlier` lacks. An earlier entry that
    // finds no live window stays when `earlierRun` is this run of the program
    // (its id still names that window) and is dropped otherwise (its id may
    // name another window now). Config and date are this record's.
    OrganizeUndo mergedOnto(const OrganizeUndo& earlier, const std::vector<LiveWindow>& live, Run earlierRun) const;

    // An entry is {"id", "signature", "frame"}, with "maximized": true only for
    // a maximized window (so records written before the state was kept load
    // unchanged).
    base::json::Value toJson() const;
    static base::Result<OrganizeUndo> fromJson(const base::json::Value& value);

    friend bool operator==(const OrganizeUndo&, const OrganizeUndo&) = default;

private:
    // Which entry each live window is found by (by live id): by id in the same
    // run, then by signature, best score first.
    std::map<base::WindowId, const Entry*> claims(const std::vector<LiveWindow>& live, Run run) const;
};

void PrintTo(OrganizeUndo::Maximized maximized, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const OrganizeUndo::Target& target);

} // namespace brantle
