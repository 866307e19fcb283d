#pragma once
// The window, display, pointer and workspace services of one X display, built
// over one main connection in the order they depend on each other. The
// program's X11Platform (and tests that need the real desktop) make one;
// services of other kinds (session, hot keys, capture) are built on
// `connection()` beside it.
//
// Made and used on the main thread, which must run a Qt event loop; the
// accessibility and window-server reads may also come from other threads.

#include "Platform/X11/X11Accessibility.h"
#include "Platform/X11/X11Apps.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Observers.h"
#include "Platform/X11/X11Pointer.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11UserTime.h"
#include "Platform/X11/X11WindowManager.h"
#include "Platform/X11/X11WindowServer.h"
#include "Platform/X11/X11WindowsTracker.h"

#include "Base/Files.h"
#include "Base/Result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::x11 {

class X11Desktop {
public:
    // `displayName` empty: $DISPLAY. `twinsFile`: where the display ids keep
    // what they remember across runs (X11DisplayTwins.h), reached through
    // `files` (null: the real disk); none: this run only.
    static base::Result<std::unique_ptr<X11Desktop>> open(const std::string& displayName,
        std::optional<std::filesystem::path> twinsFile = std::nullopt, std::shared_ptr<base::Files> files = nullptr);
    ~X11Desktop();

    X11Connection& connection() { return *m_connection; }
    X11ThreadConnections& threadConnections() { return *m_threads; }
    X11Screens& screens() { return *m_screens; }
    X11WindowsTracker& tracker() { return *m_tracker; }
    X11Accessibility& accessibility() { return *m_accessibility; }
    X11Observers& observers() { return *m_observers; }
    X11Trust& trust() { return *m_trust; }
    X11WindowManagerWatch& windowManagerWatch() { return *m_windowManagerWatch; }
    X11WindowServer& windowServer() { return *m_windowServer; }
    X11Pointer& pointer() { return *m_pointer; }
    X11Apps& workspace() { return *m_apps; }
    // When the user last gave the program input; the global shortcuts and the
    // program's windows note it, the requests that activate a window carry it.
    X11UserTime& userTime() { return m_userTime; }

private:
    X11Desktop() = default;

    std::unique_ptr<X11Connection> m_connection;
    X11UserTime m_userTime;
    std::unique_ptr<X11ThreadConnections> m_threads;
    std::unique_ptr<X11Screens> m_screens;
    std::unique_ptr<X11WindowsTracker> m_tracker;
    std::unique_ptr<X11Accessibility> m_accessibility;
    platform::Connection m_forgetChanged; // tracker -> accessibility
    platform::Connection m_framesRead; // accessibility -> tracker
    std::unique_ptr<X11Observers> m_observers;
    std::unique_ptr<X11Trust> m_trust;
    std::unique_ptr<X11WindowManagerWatch> m_windowManagerWatch;
    platform::Connection m_accessChanged; // watch -> trust
    std::unique_ptr<X11WindowServer> m_windowServer;
    std::unique_ptr<X11Pointer> m_pointer;
    std::unique_ptr<X11Apps> m_apps;
};

} // namespace platform::x11
