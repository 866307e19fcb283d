#pragma once
// What the organize controller coordinates on with the restore controller, and
// nothing more: whether organizing may run now, and holding snapshots back
// from learning while windows move and letting them learn again. The restore
// controller implements it; the organize controller is made over it (its
// services, its settings, the window writes and the state file it gets from
// the program).
//
// No internal of the restore controller is handed out for writing: every change
// goes through a method named for its purpose, so the restore controller keeps
// its own decision values (snapshot guard, settle watch, timers) consistent.
// Main thread only, like the restore controller.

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

protected:
    RestoreCoordination() = default;
};

} // namespace brantle
