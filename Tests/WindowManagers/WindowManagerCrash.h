#pragma once
// Rows of checks on a desk whose window manager is not ours to mend. When the
// window manager dies by a signal while a row runs, that is the window
// manager's own crash, not a fault of the program: the row says so and runs
// once more on a fresh desk. A second crash, or any other failure, fails the
// row as it would without this.
//
// Used on the test's own thread: the checks of a first run are held back (and
// given to the test afterwards, unless the window manager crashed) only on it.

#include "X11Desk.h"

#include <gtest/gtest-spi.h>

#include <functional>
#include <memory>
#include <ostream>

namespace testsupport {

// One run of a row. The row opens its desk into `desk`, where the run looks
// for the window manager's end once the row returns.
class RowRun {
public:
    std::unique_ptr<X11Desk> desk;

    // Whether a check of this run failed so far. Testing's HasFailure() does
    // not see the checks of a first run while they are held back.
    bool failed() const;

private:
    friend void runAgainAfterWindowManagerCrash(WindowManager, const std::function<void(RowRun&)>&, std::ostream&);
    const testing::TestPartResultArray* m_held = nullptr;
};

// Runs `row` (gtest checks; an ASSERT returns from it). When the window
// manager of the desk it opened died by a signal, the checks of that run are
// dropped, `out` gets "mutter crashed (SIGSEGV); running the row again on a
// fresh mutter" and the row runs once more with a fresh RowRun.
void runAgainAfterWindowManagerCrash(WindowManager manager, const std::function<void(RowRun&)>& row, std::ostream& out);

} // namespace testsupport
