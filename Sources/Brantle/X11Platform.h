#pragma once
// Every platform service over the user's X11 session: the window, display,
// pointer and workspace services of the X display, the session's sleep and
// lock signals, global shortcuts, launch at login, window pictures, and the
// ones Qt gives on any desktop (the clock, the main loop, the scan queue's
// thread, the settings file, the local key monitor). main() opens one and
// makes the program over it; it outlives the program.
//
// Main thread only; a QApplication must exist.

#include "Brantle/Program.h"
#include "Platform/Platform.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/Qt/QtKeyMonitor.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"
#include "Platform/Qt/ThreadQueue.h"
#include "Platform/X11/Autostart.h"
#include "Platform/X11/X11Capture.h"
#include "Platform/X11/X11Desktop.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/X11Session.h"
#include "Platform/X11/X11UserTime.h"

#include "Base/Files.h"
#include "Base/Result.h"

#include <filesystem>
#include <memory>
#include <string>

namespace brantle {

class X11Platform {
public:
    // Over $DISPLAY, with the settings kept in `settingsFile` and what the
    // display ids remember in the program's `folder` (beside the state file),
    // both reached through `files` (the real disk, or files that only read);
    // the error when the display cannot be opened. The bundle outlives the platform.
    static base::Result<std::unique_ptr<X11Platform>> open(platform::Bundle& bundle,
        const std::filesystem::path& settingsFile, const std::filesystem::path& folder,
        std::shared_ptr<base::Files> files);
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    platform::Platform platform();
    // The ask panel on every virtual desktop, the problems of the settings file
    // and of the record of twin monitors.
    Program::Hooks hooks();

    // Whether the X display `display` (empty: $DISPLAY) opens, before anything
    // else is made (no QApplication needed); why not, when it does not.
    static base::Status checkDisplay(const std::string& display);

    // The launch check with access as the desktop in $DISPLAY answers, or
    // missing without one: it needs no desktop, and opens no settings.
    static void runLaunchCheck(const std::filesystem::path& folder);

private:
    X11Platform(std::unique_ptr<platform::x11::X11Desktop> desktop, platform::Bundle& bundle,
        const std::filesystem::path& settingsFile, std::shared_ptr<base::Files> files);

    std::unique_ptr<platform::x11::X11Desktop> m_desktop;
    platform::Bundle& m_bundle;
    platform::qt::SystemClock m_clock;
    platform::qt::QtMainLoop m_loop;
    platform::qt::ThreadQueue m_scanQueue;
    platform::qt::QtDefaults m_defaults;
    platform::x11::AutostartLoginItems m_loginItems;
    platform::x11::X11HotKeys m_hotKeys;
    platform::x11::X11Session m_session;
    platform::qt::QtKeyMonitor m_keyMonitor;
    platform::x11::X11ScreenCapture m_capture;
    platform::x11::X11UserEvents m_userEvents; // the user's input to the program's windows
};

} // namespace brantle
