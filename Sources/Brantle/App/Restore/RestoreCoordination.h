#pragma once
// What the organize controller coordinates on with the restore controller, and
// nothing more: whether organizing may run now, placing a window, holding
// snapshots back from learning while windows move and letting them learn
// again, and the organize undo record the restore controller saves in the
// state file. The restore controller implements it; the organize controller
// is made over it (its services and settings it gets from the program).
//
// No internal of the restore controller is handed out for writing: every change
// goes through a method named for its purpose, so the restore controller keeps
// its own decision values (snapshot guard, settle watch, timers) consistent.
// Main thread only, like the restore controller. Frames are top-left
// coordinates relative to the primary display, y down.

#include "Brantle/Windows/AXWindow.h"
#include "BrantleCore/Organize/OrganizeUndo.h"

#include "Base/Rect.h"

#include <optional>

namespace brantle {

class RestoreCoordination {
public:
    virtual ~RestoreCoordination() = default;
    RestoreCoordination(const RestoreCoordination&) = delete;
    RestoreCoordination& operator=(const RestoreCoordination&) = delete;

    // Not paused, no display change in progress and the session gate clear.
    virtual bool canOrganize() const = 0;

    // Before windows move: no snapshot learns them until `releaseLearning`,
    // and the watch over the windows the last restore placed ends, so that it
    // does not put them back.
    virtual void holdLearning() = 0;
    // After the moves were checked: snapshots learn the arrangement like any
    // move the user makes (unless something else still holds them), and the
    // state file is saved soon.
    virtual void releaseLearning() = 0;

    // The organize undo record, saved with the state file; none when there is nothing to undo.
    virtual const std::optional<OrganizeUndo>& organizeUndo() const = 0;
    // Replaces the record (an organize run, or an undo that left windows behind) and saves soon.
    virtual void keepOrganizeUndo(OrganizeUndo record) = 0;
    // Forgets the record (everything was put back) and saves soon.
    virtual void dropOrganizeUndo() = 0;

protected:
    RestoreCoordination() = default;
};

} // namespace brantle
