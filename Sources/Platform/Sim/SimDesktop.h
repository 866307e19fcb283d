#pragma once
// An in-memory desktop behind every platform service: displays, applications,
// windows with their attributes and stacking order, sessions, a manual clock,
// loop and scan queue, and the knobs a test turns to make applications slow,
// hung or stubborn. It simulates one consistent world and does not record
// calls; tests assert where windows end up and what the program wrote. (The
// one exception is an opt-in journal of accessibility calls, for the few
// places where the order of calls is the contract.)
//
// Time: nothing happens until the test turns the loop (`runUntilIdle`,
// `advance`). World changes a test makes reach the program the way a real
// desktop's notifications do: at the next turn of the loop. Setup calls
// (`addDisplay`, `addApp`, `setSession`, ...) change the world without any
// signal, so a world can be built before the program starts listening.
//
// Accessibility: a call on an element of an application with latency L takes L
// on the clock; a hung application's call fails with cannotComplete after the
// element's messaging time limit (its own, else the system-wide element's,
// else 6 s), which passes on the clock. Elements of a closed window or a quit
// application answer invalidElement; without trust every call fails (other).
// A slow window system (`setServerLatency`) adds its latency to every call,
// the system-wide element's and `pingServer` included: as on X11, where the
// server answers every read, a call it holds past the limit fails with
// cannotComplete whichever application it was for.
//
// Stacking: new windows, "AXRaise" and a window shown again come to the front;
// activating an application only makes it frontmost.
//
// Single-threaded: the test's thread plays the main thread and, while the
// scan queue runs a work item, the queue's thread.
//
//     SimDesktop desktop;                       // one 1440 x 900 display
//     const auto pid = base::ProcessId { 501 };
//     desktop.addApp({ pid, "com.example.mail", "Mail" });
//     const auto inbox = desktop.addWindow(pid, { .title = "Inbox", .frame = { 0, 25, 800, 600 } });
//     Controller controller(desktop.platform());
//     desktop.advance(2.0);
//     EXPECT_EQ(desktop.window(inbox).frame, base::Rect(0, 25, 720, 875));

#include "Platform/Platform.h"
#include "Platform/Session.h"
#include "Platform/Sim/SimClock.h"
#include "Platform/Sim/SimLoop.h"
#include "Platform/Sim/SimModel.h"
#include "Platform/Sim/SimQueue.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

struct World;

class SimDesktop {
public:
    // One display: "Built-in Display", number 1, 1440 x 900 with a 25 pt top bar.
    SimDesktop();
    explicit SimDesktop(std::vector<Display> displays);
    ~SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // Every service, over this desktop.
    Platform platform();

    // Time and the loop.
    SimClock& clock();
    SimLoop& loop();
    SimQueue& scanQueue();
    base::Date now() const;
    std::size_t runUntilIdle();
    std::size_t advance(double seconds);

    // Displays. `setDisplays` and `changeDisplays` are one wave each: one
    // parametersChanged (none when nothing changed). The primary comes first.
    void addDisplay(Display display);
    void setDisplays(std::vector<Display> displays);
    void changeDisplays(const std::function<void(std::vector<Display>&)>& change);
    const std::vector<Display>& displays() const;

    // Applications. `addApp` is setup (no signal); `launch` and `quit` are heard
    // by the program. A quit application's windows are gone.
    void addApp(AppInfo app);
    void launch(AppInfo app);
    void quit(base::ProcessId pid);
    // Still listed, but reported terminated.
    void markTerminated(base::ProcessId pid);
    const AppState& app(base::ProcessId pid) const;
    AppKnobs& appKnobs(base::ProcessId pid);
    // Seconds every accessibility call waits for the window system (0: none),
    // as a server held by another client makes it wait.
    void setServerLatency(double seconds);
    void setFrontmost(std::optional<base::ProcessId> pid);
    void setOwnPid(base::ProcessId pid);
    void installApp(InstalledApp app);

    // Windows. New windows go in front and become their application's main and
    // focused window. Changes made here are heard by observers as the platform
    // would report them (created, destroyed, moved, resized, (de)miniaturized).
    SimWindowId addWindow(base::ProcessId pid, NewWindow window);
    void closeWindow(SimWindowId id);
    void moveWindow(SimWindowId id, base::Rect frame); // the user or the application moves it
    void setMinimized(SimWindowId id, bool minimized);
    void setFullScreen(SimWindowId id, bool fullScreen);
    // The window manager's maximized state ("AXMaximized"); the frame stays as set.
    void setMaximized(SimWindowId id, bool maximized);
    void setTitle(SimWindowId id, std::string title);
    void setDocument(SimWindowId id, std::optional<std::string> document);
    void setWindowDesktop(SimWindowId id, std::optional<int> desktop, Sticky sticky = Sticky::no);
    void setWindowNumber(SimWindowId id, std::uint32_t number);
    void raise(SimWindowId id);
    const WindowState& window(SimWindowId id) const;
    bool exists(SimWindowId id) const;
    WindowKnobs& windowKnobs(SimWindowId id);
    ElementRef element(SimWindowId id) const;
    std::optional<SimWindowId> windowOf(const ElementRef& element) const;
    // Every window, front to back, on any desktop, minimized or not.
    std::vector<SimWindowId> stackingOrder() const;

    // Native tab groups: the first window is the front tab; the others take its
    // frame and leave the "AXWindows" list and the window server's list.
    std::uint32_t groupTabs(const std::vector<SimWindowId>& tabs, TabStyle style = TabStyle::tabsAttribute);
    void selectTab(SimWindowId tab);

    // Virtual desktops.
    int currentDesktop() const;
    void setCurrentDesktop(int desktop);

    // The window server: records added to its list (malformed ones included),
    // before or after the real ones; and whether it answers at all.
    enum class Placement : std::uint8_t { front, back };
    void addServerRecord(WindowServerRecord record, Placement placement = Placement::back);
    void clearServerRecords();
    void setWindowServerAvailable(bool available);
    // How many times the window server's list was asked for, answered or not.
    int serverListings() const;

    // Accessibility.
    // Silently, as a platform that cannot tell: isTrusted answers the new value.
    void setTrusted(bool trusted);
    // As the window manager going or starting: sets it and emits accessChanged.
    void changeAccess(bool trusted);
    int trustPrompts() const; // isTrusted calls that asked to prompt
    int accessibilitySettingsOpened() const;
    void setWindowNumberFunction(bool present);
    // Whether applications here may have "AXEnhancedUserInterface" at all;
    // without it every application answers attributeUnsupported, whatever its knob.
    void setEnhancedUserInterfaceExists(bool exists);
    // A notification as the application would send it (to observers that registered the name).
    void postNotification(base::ProcessId pid, const ElementRef& element, const std::string& name);
    std::size_t observerCount(base::ProcessId pid) const;
    void startAXJournal();
    void stopAXJournal();
    const std::vector<AXCall>& axJournal() const;
    void clearAXJournal();
    // The messaging time limit that a call on the element would wait now.
    double messagingTimeout(const ElementRef& element) const;

    // Pointer (bottom-left coordinates).
    void setMouseLocation(base::Point location);
    void setPressedButtons(std::uint32_t buttons);
    // A left-button press anywhere on the desktop, heard by the global monitor.
    void pressLeftMouse(std::optional<base::Point> at = std::nullopt);

    // Session and power: each plays the platform's event and updates the
    // session information; `setSession` is setup.
    void setSession(SessionInfo info);
    void sleep();
    void wake();
    void screensSleep();
    void screensWake();
    void lock();
    void unlock();
    void startScreenSaver();
    void stopScreenSaver();
    void resignSession();
    void activateSession();

    // Screen capture.
    void setCaptureAccess(bool granted);
    // When requesting access grants it at once.
    void setCaptureGrantOnRequest(bool grants);
    int captureAccessRequests() const;
    void setShareableContentFails(bool fails);

    // The services that stand apart from windows.
    SimDefaults& defaults();
    SimLoginItems& loginItems();
    SimHotKeys& hotKeys();
    SimKeyMonitor& keyMonitor();
    SimBundle& bundle();

private:
    std::unique_ptr<World> m_world;
};

} // namespace platform::sim
