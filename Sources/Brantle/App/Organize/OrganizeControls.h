#pragma once
// What the application delegate drives of the organize controller: the
// commands of the hot keys, and the undo the quit offers. The organize
// controller implements it; the delegate's tests give a small one of their
// own. Main thread only.

#include "BrantleCore/Organize/PileCycle.h"

#include "Base/Date.h"

#include <functional>
#include <optional>

namespace brantle {

class OrganizeControls {
public:
    virtual ~OrganizeControls() = default;
    // The organize hot key: organizes, or opens the planner on a second press.
    virtual void organizeFromShortcut() = 0;
    // The planner hot key: opens the planner while organizing may run.
    virtual void openPlanner() = 0;
    virtual void cycle(PileCycle::Direction direction) = 0;
    // Puts the organized windows back, then calls `then`.
    virtual void undo(std::function<void()> then) = 0;
    virtual bool canUndo() const = 0;
    // When the kept arrangement was made; none without one.
    virtual std::optional<base::Date> undoDate() const = 0;

protected:
    OrganizeControls() = default;
    OrganizeControls(const OrganizeControls&) = default;
    OrganizeControls& operator=(const OrganizeControls&) = default;
};

} // namespace brantle
