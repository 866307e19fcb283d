#pragma once
// The settings window: one fixed 600 x 600 window titled "Brantle Settings"
// with the General, Organize, Apps and About tabs, made on the first `show()`
// and kept for the whole process, centred on the main screen when it is made.
// On a screen too small for it (1080p at ratio 2 is 960 x 540) it takes the
// size that keeps it and its window manager's frame on the visible frame (a
// frame as large as the window managers we know draw until its own is known),
// and the tabs' content scrolls.
// Closing it only hides it; the next `show()` brings the same window back with
// its tab and view state. Hiding it ends a running shortcut recording (so the
// global hot keys come back), which nothing else would do while the window is
// away. Main thread only.

#include "Brantle/UI/AppsTab.h"
#include "Brantle/UI/OrganizeTab.h"
#include "Brantle/UI/ScreenPlacement.h"

#include <memory>

class QWidget;

namespace platform {
class Bundle;
class LoginItems;
class Workspace;
} // namespace platform

namespace brantle {

class Prefs;
class ShortcutRecorder;

class SettingsWindow {
public:
    static constexpr int width = 600;
    static constexpr int height = 600;

    struct Services {
        Prefs& prefs;
        platform::LoginItems& loginItems;
        platform::Workspace& workspace;
        const platform::Bundle& bundle;
        ShortcutRecorder& recorder;
        ScreenProvider screen;
        AppsTab::ChooseFiles chooseApps = AppsTab::fileDialog();
        // The organize controller's model, loading state and refresh for the
        // Organize tab.
        OrganizeTab::Source organizer = {};
    };

    explicit SettingsWindow(Services services);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Shows the window, making it the first time, and brings it to the front.
    void show();
    // None before the first `show()`.
    QWidget* window() const;
    // The organize controller published a change: the Organize tab redraws.
    void organizerChanged();

private:
    class Panel;

    Services m_services;
    std::unique_ptr<Panel> m_window;
};

} // namespace brantle
