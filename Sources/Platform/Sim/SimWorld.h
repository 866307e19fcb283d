#pragma once
// Inside the simulated desktop: the world's state, its rules, and the service
// objects that answer the program over it. Only the Sim's own files include
// this; tests use SimDesktop.

#include "Platform/Accessibility.h"
#include "Platform/Pointer.h"
#include "Platform/ScreenCapture.h"
#include "Platform/Screens.h"
#include "Platform/Session.h"
#include "Platform/Sim/SimClock.h"
#include "Platform/Sim/SimLoop.h"
#include "Platform/Sim/SimModel.h"
#include "Platform/Sim/SimQueue.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::sim {

struct World;

class SimAccessibility final : public Accessibility {
public:
    explicit SimAccessibility(World& world)
        : m_world(world)
    {
    }

    AXRead copy(const ElementRef& element, AXAttribute attribute) override;
    AXError set(const ElementRef& element, AXAttribute attribute, const AXValue& value) override;
    AXError perform(const ElementRef& element, AXAction action) override;
    // The attribute reads one after another, as `copy` makes them: each takes
    // the application's time and is journaled, as an application that answers
    // each attribute on its own does.
    AXWindowRead readWindow(const ElementRef& window, const AXWindowFields& fields) override;
    // Each window's writes as `set` makes them ("AXSize", "AXPosition",
    // "AXSize"; "AXPosition" alone without a size), journaled as such; the
    // batch takes as long as its slowest window, not the sum. A window whose
    // window manager answers late (WindowKnobs::answersAfter) takes the writes
    // then: the batch waits for such answers as the platform's does
    // (AnswerWait.h), and the ones that come after it land on their own.
    // Each result's frame is the window's once the wait ended, as a read then
    // would see it (none when the window does not answer reads). A window
    // whose application closes it as its write arrives
    // (WindowKnobs::goesWhenWritten), or once its window manager has moved it
    // (WindowKnobs::goesOnceMoved), fails alone with invalidElement.
    std::vector<AXFrameResult> setFrames(std::span<const AXFrameChange> changes) override;
    // Takes the server's latency (SimDesktop::setServerLatency), at most
    // `seconds`; fails at once after a read the latency timed out.
    AXError pingServer(float seconds) override;
    ElementRef application(base::ProcessId pid) override { return ElementRef::application(pid); }
    ElementRef systemWide() override { return ElementRef::systemWide(); }
    void setMessagingTimeout(const ElementRef& element, float seconds) override;
    bool hasWindowNumberFunction() const override;
    WindowNumberResult windowNumber(const ElementRef& window) override;
    bool hasEnhancedUserInterface() const override;

private:
    World& m_world;
};

class SimObserver;

class SimObservers final : public AXObservers {
public:
    explicit SimObservers(World& world)
        : m_world(world)
    {
    }
    std::unique_ptr<AXObserver> createObserver(base::ProcessId pid, Callback callback) override;

private:
    World& m_world;
};

class SimObserver final : public AXObserver {
public:
    SimObserver(World& world, base::ProcessId pid, AXObservers::Callback callback);
    ~SimObserver() override;
    SimObserver(const SimObserver&) = delete;
    SimObserver& operator=(const SimObserver&) = delete;

    AXError addNotification(const ElementRef& element, std::string_view name) override;
    void attach() override { m_attached = true; }

    base::ProcessId pid() const { return m_pid; }
    // Hands the notification to the callback at the next turn of the loop, if
    // this observer registered the name, is attached and still lives then.
    void deliver(const ElementRef& element, const std::string& name);

private:
    World& m_world;
    std::weak_ptr<bool> m_worldAlive;
    base::ProcessId m_pid;
    AXObservers::Callback m_callback;
    std::set<std::string, std::less<>> m_names;
    bool m_attached = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class SimTrust final : public Trust {
public:
    explicit SimTrust(World& world)
        : m_world(world)
    {
    }
    bool isTrusted(Prompt prompt) override;
    void openAccessibilitySettings() override;

private:
    World& m_world;
};

class SimWindowServer final : public WindowServer {
public:
    explicit SimWindowServer(World& world)
        : m_world(world)
    {
    }
    std::vector<WindowServerRecord> onScreenWindows() override;

private:
    World& m_world;
};

class SimScreens final : public Screens {
public:
    explicit SimScreens(World& world)
        : m_world(world)
    {
    }
    std::vector<Screen> screens() override;
    std::optional<std::string> uuid(std::uint32_t displayNumber) override;
    std::optional<std::string> formerUuid(std::uint32_t displayNumber) override;
    std::optional<Screen> mainScreen() override;

private:
    World& m_world;
};

class SimPointer final : public Pointer {
public:
    explicit SimPointer(World& world)
        : m_world(world)
    {
    }
    base::Point mouseLocation() override;
    std::uint32_t pressedMouseButtons() override;

private:
    World& m_world;
};

class SimWorkspace final : public Workspace {
public:
    explicit SimWorkspace(World& world)
        : m_world(world)
    {
    }
    std::vector<RunningApp> runningApplications() override;
    std::optional<RunningApp> frontmostApplication() override;
    bool activate(base::ProcessId pid) override;
    base::ProcessId ownPid() override;
    std::optional<InstalledApp> installedApplication(const std::string& bundleID) override;
    std::optional<InstalledApp> installedApplicationAt(const std::string& path) override;

private:
    World& m_world;
};

class SimSession final : public Session {
public:
    explicit SimSession(World& world)
        : m_world(world)
    {
    }
    SessionInfo currentSession() override;

private:
    World& m_world;
};

class SimCapture final : public ScreenCapture {
public:
    explicit SimCapture(World& world)
        : m_world(world)
    {
    }
    bool hasAccess() override;
    void requestAccess() override;
    void shareableContent(std::function<void(std::vector<ShareableWindow>)> done) override;
    void capture(
        std::uint64_t handle, int pixelWidth, int pixelHeight, std::function<void(std::optional<Image>)> done) override;

private:
    World& m_world;
};

struct TabGroup {
    std::vector<SimWindowId> tabs;
    SimWindowId front {};
    TabStyle style = TabStyle::tabsAttribute;
};

struct World {
    explicit World(std::vector<Display> initialDisplays);

    // Ends the process with a message: a test asked for something the world
    // does not have (an unknown window or process).
    [[noreturn]] static void misuse(const std::string& what);

    // Time, loop, queue and the services that stand apart.
    SimClock clock;
    SimLoop loop { clock };
    SimBundle bundle;
    SimQueue queue { bundle.identifier() + ".scan" };
    SimDefaults defaults;
    SimLoginItems loginItems;
    SimHotKeys hotKeys { loop };
    SimKeyMonitor keyMonitor;

    // The world.
    std::vector<Display> displays;
    std::map<base::ProcessId, AppState> apps;
    std::vector<base::ProcessId> running; // listed applications, launch order
    std::optional<base::ProcessId> frontmost;
    base::ProcessId ownPid { 99 };
    std::vector<InstalledApp> installed;
    std::map<SimWindowId, WindowState> windows;
    std::vector<SimWindowId> zOrder; // front to back, every window
    std::map<std::uint32_t, TabGroup> tabGroups;
    std::uint64_t nextWindow = 1;
    std::uint32_t nextTabGroup = 1;
    int currentDesktop = 0;
    std::vector<WindowServerRecord> recordsFront;
    std::vector<WindowServerRecord> recordsBack;
    bool windowServerAvailable = true;
    int serverListings = 0; // onScreenWindows calls, answered or not
    bool trusted = true;
    int trustPrompts = 0;
    int accessibilitySettingsOpened = 0;
    bool windowNumberFunction = true;
    bool enhancedUserInterface = true; // whether applications may have the attribute
    std::unordered_map<ElementRef, double> timeouts;
    std::optional<double> systemWideTimeout;
    double serverLatency = 0; // seconds every accessibility call waits for the window system
    bool serverHeld = false; // it held a read past its limit since the last ping
    bool journaling = false;
    std::vector<AXCall> journal;
    std::vector<SimObserver*> observers;
    base::Point mouse;
    std::uint32_t buttons = 0;
    SessionInfo session { false, true };
    bool captureAccess = true;
    bool captureGrantsOnRequest = false;
    int captureRequests = 0;
    bool shareableContentFails = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // The services over the world.
    SimAccessibility accessibility { *this };
    SimObservers axObservers { *this };
    SimTrust trust { *this };
    SimWindowServer windowServer { *this };
    SimScreens screens { *this };
    SimPointer pointer { *this };
    SimWorkspace workspace { *this };
    SimSession sessionService { *this };
    SimCapture capture { *this };

    static constexpr double defaultMessagingTimeout = 6.0;

    // Lookups.
    AppState* liveApp(base::ProcessId pid);
    AppState& appOrDie(base::ProcessId pid);
    WindowState* findWindow(SimWindowId id);
    WindowState& windowOrDie(SimWindowId id);
    const TabGroup* groupOf(const WindowState& window) const;
    bool isHiddenTab(const WindowState& window) const;
    // In its application's "AXWindows": on the current desktop or sticky, not a hidden tab.
    bool isListed(const WindowState& window) const;
    // In the window server's list: listed, not minimized, its application running.
    bool isOnScreen(const WindowState& window) const;
    std::vector<SimWindowId> appWindows(base::ProcessId pid) const; // front to back
    double messagingTimeout(const ElementRef& element) const;
    RunningApp runningApp(const AppState& app) const;

    // Rules.
    void notify(base::ProcessId pid, const ElementRef& element, const std::string& name);
    void setFrame(WindowState& window, base::Rect frame);
    void setMinimized(WindowState& window, bool minimized);
    void raise(WindowState& window);
    void removeWindow(SimWindowId id);
    void refocus(AppState& app);
    void emitLater(Signal<>& signal);
};

// Child elements (a tab group and its tab buttons) are numbered after their window.
constexpr std::uint64_t childBits = 16;
constexpr std::uint64_t childId(SimWindowId window, std::uint64_t index)
{
    return (raw(window) << childBits) | index;
}

} // namespace platform::sim
