#pragma once
// What the status menu shows of the restore controller and sends it, and
// nothing more. Read: whether access is granted and the sibling product runs,
// how many windows are watched on which display setup, what a pending restore
// waits for, the last restore's report, whether it can be undone, whether
// organizing may run now, the settings (the mode and the shortcut keys) and
// the window list (its latest scan and its windows by id; reading starts no
// scan). Sent: restore now, save now, undo the last restore, pick a mode. The
// restore controller implements it; the shell makes the status menu over it.
//
// Every value is read afresh on each call (the menu is rebuilt every time it
// opens); nothing is handed out for writing, so the restore controller keeps
// its own decision values consistent. Main thread only, like the restore
// controller.

#include "Brantle/Windows/WindowList.h"
#include "BrantleCore/Restore/RestoreMode.h"
#include "BrantleCore/Restore/RestoreReport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brantle {

class Prefs;

class RestoreStatus {
public:
    virtual ~RestoreStatus() = default;
    RestoreStatus(const RestoreStatus&) = delete;
    RestoreStatus& operator=(const RestoreStatus&) = delete;

    // Whether the program may move windows (a window manager runs).
    virtual bool trusted() const = 0;
    // Whether the sibling product runs (restoring is then left to it).
    virtual bool mirelleRunning() const = 0;
    // The windows watched now, and the name of the display setup they are watched on.
    virtual std::int64_t watching() const = 0;
    virtual const std::string& setupName() const = 0;
    // What a pending restore waits for, in words; none when nothing waits.
    virtual const std::optional<std::string>& waitingFor() const = 0;
    // The last restore's time and counts; none before the first.
    virtual const std::optional<RestoreReport>& lastReport() const = 0;
    // Whether the last restore can be undone.
    virtual bool canUndo() const = 0;
    // Not paused, no display change in progress and the session gate clear.
    virtual bool canOrganize() const = 0;
    // The settings, read (the mode and the shortcut keys).
    virtual const Prefs& prefs() const = 0;
    // The window list: its latest scan and its windows by id.
    virtual const WindowList& list() const = 0;

    // A restore the user asked for.
    virtual void restoreNow() = 0;
    // Remembers where the windows sit now as this setup's layout and saves the
    // state file; nothing while paused.
    virtual void saveNow() = 0;
    // Puts the windows the last restore moved back where they were; nothing
    // while paused or when there is nothing to undo.
    virtual void undoLastRestore() = 0;
    // Changes the restore mode in the settings.
    virtual void setMode(RestoreMode mode) = 0;

protected:
    RestoreStatus() = default;
};

} // namespace brantle
