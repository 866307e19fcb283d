#pragma once
// What the organize controller and the views coordinate on with the restore
// controller, and nothing more: whether organizing may run now, the window
// list (read; scans on request), the displays attached now, placing a window
// (maximizing it again) and reading it back, holding snapshots back from
// learning while windows move and letting them learn again, and the organize
// undo record the restore controller saves in the state file. The restore
// controller implements it; the organize controller is made over it and hands
// the views a read-only reference.
//
// No internal of the restore controller is handed out for writing: every change
// goes through a method named for its purpose, so the restore controller keeps
// its own decision values (snapshot guard, settle watch, timers) consistent.
// Main thread only, like the restore controller; scan completions come back on
// the main thread. Frames are top-left coordinates relative to the primary
// display, y down.

#include "Brantle/Windows/AXWindow.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/WindowList.h"
#include "BrantleCore/Organize/OrganizeUndo.h"

#include "Base/Rect.h"

#include <optional>

namespace platform {
class Clock;
class MainLoop;
class Pointer;
class Screens;
class WindowServer;
class Workspace;
} // namespace platform

namespace brantle {

class Backoff;
class Prefs;
class Trace;

class RestoreCoordination {
public:
    // The services the restore controller shares with the organizer; all
    // outlive both controllers.
    struct Shared {
        const platform::Clock& clock;
        platform::MainLoop& loop;
        platform::Pointer& pointer;
        platform::Screens& screens;
        platform::Workspace& workspace;
        platform::WindowServer& windowServer; // the front-to-back order of the windows
        const Backoff& backoff; // applications that stopped answering
        Trace& trace;
    };

    virtual ~RestoreCoordination() = default;
    RestoreCoordination(const RestoreCoordination&) = delete;
    RestoreCoordination& operator=(const RestoreCoordination&) = delete;

    virtual const Shared& shared() const = 0;
    // The settings, read by all and changed by the organizer (legacy pins become homes).
    virtual const Prefs& prefs() const = 0;
    virtual Prefs& prefs() = 0;

    // Not paused, no display change in progress and the session gate clear.
    virtual bool canOrganize() const = 0;
    // The displays attached now, read afresh from the platform (the restore
    // controller's own setup follows a display change only once it settled).
    virtual DisplaySetup currentSetup() const = 0;

    // The window list the restore controller drives: its latest scan, whether
    // that is fresh, and its windows by id.
    virtual const WindowList& list() const = 0;
    // A normal scan of every application (forced or not); `completion` is
    // called on the main thread with its windows, as the window list does.
    virtual void refreshList(WindowList::Force force, WindowList::Completion completion) = 0;
    // Windows were moved: the latest scan no longer counts as fresh.
    virtual void windowsMoved() = 0;

    // Writes the target: only the position when the size already matches
    // exactly, else position and size. False when the write timed out (a
    // position write's timeout strikes the process here; setFrame strikes it itself).
    virtual bool place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target) = 0;
    // The window's frame as its window manager has it now, read back after a
    // write; none when it cannot be read.
    virtual std::optional<base::Rect> readFrame(const AXWindow& window) = 0;
    // Asks the window manager to maximize the window: true when it took the
    // request (the write returns once the state is in force); false without
    // the state, or when the write timed out, which strikes the process.
    virtual bool maximize(const AXWindow& window) = 0;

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
