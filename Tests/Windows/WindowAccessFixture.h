#pragma once
// A simulated desktop with the window access layer over it: the AX object, a
// back-off registry installed as the shared one, and the services a window
// handle acts through. Applications and windows are made in the domain's terms.

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/AXWindow.h"
#include "Brantle/Windows/Backoff.h"
#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <string>

namespace brantle::testing {

using platform::sim::SimWindowId;

class WindowAccessFixture : public ::testing::Test {
protected:
    base::ProcessId app(std::int32_t pid, const char* bundleID)
    {
        desktop.addApp({ .pid = base::ProcessId { pid }, .bundleID = bundleID, .name = bundleID });
        return base::ProcessId { pid };
    }

    SimWindowId window(base::ProcessId pid, const char* title, base::Rect frame)
    {
        return desktop.addWindow(pid, { .title = title, .frame = frame });
    }

    AXWindow handle(SimWindowId id)
    {
        const auto& state = desktop.window(id);
        return AXWindow(access, desktop.element(id), state.pid, *desktop.app(state.pid).info.bundleID);
    }

    platform::sim::SimDesktop desktop;
    platform::Platform services = desktop.platform();
    AX ax { services.accessibility, services.clock };
    Backoff backoff { services.clock };
    WindowAccess access { ax, backoff, services.loop, services.workspace };
};

} // namespace brantle::testing
