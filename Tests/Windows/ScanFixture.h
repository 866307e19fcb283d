#pragma once
// A simulated desktop with a window scanner over it: scans of the regular
// applications, and lookups of the scanned windows by the desktop's windows.

#include "WindowAccessFixture.h"

#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowScanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>

namespace brantle::testing {

class ScanFixture : public WindowAccessFixture {
protected:
    WindowScanner::Result scan(WindowScanner::Force force = WindowScanner::Force::no,
        ScanMode mode = ScanMode::normal(), const std::set<base::ProcessId>& dirty = {},
        const std::optional<std::set<base::ProcessId>>& only = std::nullopt)
    {
        return scanner.scan(WindowList::regularApps(services.workspace), force, dirty, mode, only);
    }

    // The scanned record of a desktop window, by its current element.
    static const ScannedWindow* find(const WindowScanner::Result& result, platform::ElementRef element)
    {
        for (const auto& [id, window] : result.windows)
            if (window.window.element() == element)
                return &window;
        return nullptr;
    }
    // Throws (and so fails the test) when the window was not scanned.
    const ScannedWindow& scanned(const WindowScanner::Result& result, SimWindowId id) const
    {
        if (const ScannedWindow* found = find(result, desktop.element(id)))
            return *found;
        throw std::out_of_range("the window was not scanned");
    }

    // Mail with two windows (Inbox in front), Notes with one.
    void standardDesktop()
    {
        mail = app(10, "com.example.mail");
        draft = window(mail, "Draft", base::Rect(300, 200, 600, 400));
        inbox = window(mail, "Inbox", base::Rect(0, 25, 800, 600));
        notes = app(20, "org.example.notes");
        note = window(notes, "Shopping", base::Rect(900, 100, 400, 500));
    }

    // An application with one window that never answers.
    base::ProcessId silentApp(std::int32_t pid, const char* bundleID)
    {
        const base::ProcessId silent = app(pid, bundleID);
        window(silent, bundleID, base::Rect(0, 25, 400, 300));
        desktop.appKnobs(silent).answer = platform::sim::Answer::hangs;
        return silent;
    }

    WindowScanner scanner { access, services.windowServer };
    base::ProcessId mail {};
    base::ProcessId notes {};
    SimWindowId inbox {}, draft {}, note {};
};

} // namespace brantle::testing
