#pragma once
// What the application delegate drives of the restore controller: starting it
// at launch, whether access is granted and the sibling product runs (the hot
// keys and the welcome window follow them), whether organizing may run, the
// restore and save commands of the hot keys, and the state file's save when
// the program ends. The restore controller implements it; the delegate's tests
// give a small one of their own. Main thread only.

#include "Base/Result.h"

namespace brantle {

class RestoreControls {
public:
    virtual ~RestoreControls() = default;
    virtual void start() = 0;
    virtual bool trusted() const = 0;
    virtual bool mirelleRunning() const = 0;
    virtual bool canOrganize() const = 0;
    virtual void restoreNow() = 0; // a manual restore request
    virtual void saveNow() = 0;
    // Writes the state file (display memory and organize undo) now.
    virtual base::Status saveState() = 0;

protected:
    RestoreControls() = default;
    RestoreControls(const RestoreControls&) = default;
    RestoreControls& operator=(const RestoreControls&) = default;
};

} // namespace brantle
