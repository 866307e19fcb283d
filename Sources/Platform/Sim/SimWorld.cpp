/*
 * Keeps the state of the simulated desktop and answers the platform's services from it. The
 * service classes read the `World` at each call, so a change made by a test shows in the next
 * answer. `setFrame` and `setMinimized` change the state first and notify the observers of that
 * process afterwards. `zOrder` lists window ids front first, and an id in it needs its entry in
 * `windows`, since the lookups by `at` throw without one. Capture answers and delayed signals are
 * posted to the loop and run at a later turn.
 */
#include "Platform/Sim/SimWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform::sim {

World::World(std::vector<Display> initialDisplays)
    : displays(std::move(initialDisplays))
{
    // The loop keeps this pointer to ask whether a work item is running and to drain the queue, so
    // the queue must stay at its address while the loop is in use.
    loop.attachQueue(&queue);
}

void World::misuse(const std::string& what)
{
    std::fprintf(stderr, "SimDesktop: %s\n", what.c_str());
    std::abort();
}

// Null for an unknown process and for a terminated one, whereas `appOrDie` still returns a
// terminated application and ends the process only for an unknown id.
AppState* World::liveApp(base::ProcessId pid)
{
    const auto found = apps.find(pid);
    if (found == apps.end() || found->second.terminated)
        return nullptr;
    return &found->second;
}

AppState& World::appOrDie(base::ProcessId pid)
{
    const auto found = apps.find(pid);
    if (found == apps.end())
        misuse("no application with process id " + std::to_string(base::raw(pid)));
    return found->second;
}

WindowState* World::findWindow(SimWindowId id)
{
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : &found->second;
}

WindowState& World::windowOrDie(SimWindowId id)
{
    WindowState* window = findWindow(id);
    if (!window)
        misuse("no window " + std::to_string(raw(id)));
    return *window;
}

const TabGroup* World::groupOf(const WindowState& window) const
{
    if (!window.tabGroup)
        return nullptr;
    const auto found = tabGroups.find(*window.tabGroup);
    return found == tabGroups.end() ? nullptr : &found->second;
}

bool World::isHiddenTab(const WindowState& window) const
{
    const TabGroup* group = groupOf(window);
    // Only the front tab counts as visible; a window outside any group is never a hidden tab.
    return group && group->front != window.id;
}

bool World::isListed(const WindowState& window) const
{
    // `sticky` is asked first because a sticky window has no desktop number to read. A minimized
    // window is still listed; `isOnScreen` is what leaves it out.
    return (window.sticky() || *window.desktop == currentDesktop) && !isHiddenTab(window);
}

bool World::isOnScreen(const WindowState& window) const
{
    const auto app = apps.find(window.pid);
    return isListed(window) && !window.minimized && app != apps.end() && !app->second.terminated;
}

std::vector<SimWindowId> World::appWindows(base::ProcessId pid) const
{
    std::vector<SimWindowId> result;
    // Walks the stacking order, so the result is front to back; `refocus` relies on this to pick
    // the topmost window.
    for (SimWindowId id : zOrder) {
        if (windows.at(id).pid == pid)
            result.push_back(id);
    }
    return result;
}

double World::messagingTimeout(const ElementRef& element) const
{
    // An element's own limit wins, then the system-wide one, then the default. The system-wide
    // element skips the per-element map, as its limit is kept apart.
    if (element.kind != ElementRef::Kind::systemWide) {
        if (const auto found = timeouts.find(element); found != timeouts.end())
            return found->second;
    }
    return systemWideTimeout.value_or(defaultMessagingTimeout);
}

RunningApp World::runningApp(const AppState& app) const
{
    return RunningApp { app.info.pid, app.info.bundleID, app.info.name, app.info.policy, app.terminated };
}

void World::notify(base::ProcessId pid, const ElementRef& element, const std::string& name)
{
    // A copy: a delivery never runs now, but an observer may be made or dropped meanwhile.
    const auto current = observers;
    for (SimObserver* observer : current) {
        if (observer->pid() == pid)
            observer->deliver(element, name);
    }
}

void World::setFrame(WindowState& window, base::Rect frame)
{
    // Kept before the write, to tell afterwards what changed. A move without a resize sends only
    // the moved notification, and writing the same frame sends none.
    const base::Rect old = window.frame;
    // A tab group moves as one window.
    if (const TabGroup* group = groupOf(window)) {
        for (SimWindowId tab : group->tabs)
            windows.at(tab).frame = frame;
    } else {
        window.frame = frame;
    }
    // Observers hear of the window that was written, not of the other tabs that moved with it.
    const ElementRef element = ElementRef::window(window.pid, raw(window.id));
    if (old.origin != frame.origin)
        notify(window.pid, element, ax::notification::windowMoved);
    if (old.size != frame.size)
        notify(window.pid, element, ax::notification::windowResized);
}

void World::setMinimized(WindowState& window, bool minimized)
{
    // Repeating the current state neither raises the window nor notifies anyone.
    if (window.minimized == minimized)
        return;
    window.minimized = minimized;
    // A restored window comes to the front before observers are told, so the new order is in place
    // by then.
    if (!minimized)
        raise(window);
    notify(window.pid, ElementRef::window(window.pid, raw(window.id)),
        minimized ? ax::notification::windowMiniaturized : ax::notification::windowDeminiaturized);
}

void World::raise(WindowState& window)
{
    std::erase(zOrder, window.id);
    zOrder.insert(zOrder.begin(), window.id);
}

void World::removeWindow(SimWindowId id)
{
    WindowState& window = windowOrDie(id);
    // Copied now, as `window` refers into the map and dangles once the entry is erased below.
    const base::ProcessId pid = window.pid;
    if (window.tabGroup) {
        const std::uint32_t groupId = *window.tabGroup;
        TabGroup& group = tabGroups.at(groupId);
        std::erase(group.tabs, id);
        // The closing id must still be in `zOrder` here, as it marks the place. With the order 3,
        // 5, 9 and tab 3 closing in favour of tab 9, the order becomes 9, 3, 5 and, after the
        // erase below, 9, 5.
        if (group.front == id && !group.tabs.empty()) {
            // The next tab comes to the front where the closed one stood.
            group.front = group.tabs.front();
            std::erase(zOrder, group.front);
            zOrder.insert(std::find(zOrder.begin(), zOrder.end(), id), group.front);
        }
        // A group needs two tabs: the last one left becomes an ordinary window again, and its link
        // is cleared before the group goes.
        if (group.tabs.size() < 2) {
            for (SimWindowId tab : group.tabs)
                windows.at(tab).tabGroup.reset();
            tabGroups.erase(groupId);
        }
    }
    std::erase(zOrder, id);
    windows.erase(id);
    // The window's elements are gone, and their time limits with them.
    std::erase_if(timeouts, [&](const auto& entry) {
        const ElementRef& element = entry.first;
        // A child's id carries its window's id above the low `childBits` bits, so the shift finds
        // the children of this window. The pid is compared too, as it is part of the element.
        return element.pid == pid
            && ((element.kind == ElementRef::Kind::window && element.id == raw(id))
                || (element.kind == ElementRef::Kind::child && element.id >> childBits == raw(id)));
    });
    // Has to follow the erase, because `refocus` knows a closed window by its absence from
    // `windows`. A terminated application is left alone.
    if (AppState* app = liveApp(pid))
        refocus(*app);
}

void World::refocus(AppState& app)
{
    auto gone = [&](const std::optional<SimWindowId>& id) { return id && !windows.contains(*id); };
    // Focus moves only when a window it names has closed; minimizing one does not come through
    // here.
    if (!gone(app.mainWindow) && !gone(app.focusedWindow))
        return;
    std::optional<SimWindowId> next;
    for (SimWindowId id : appWindows(app.info.pid)) {
        // The frontmost window that is neither minimized nor a hidden tab takes over. With no such
        // window `next` stays empty, and the stale main or focused window is cleared.
        if (!windows.at(id).minimized && !isHiddenTab(windows.at(id))) {
            next = id;
            break;
        }
    }
    if (gone(app.mainWindow))
        app.mainWindow = next;
    if (gone(app.focusedWindow))
        app.focusedWindow = next;
}

void World::emitLater(Signal<>& signal)
{
    // The signal is captured by reference and must outlive the posted call. Whoever is connected
    // when the loop turns hears it.
    loop.post([&signal] { signal.emit(); });
}

// MARK: - Window server, screens, pointer, workspace, session, capture, trust

std::vector<WindowServerRecord> SimWindowServer::onScreenWindows()
{
    // Counted even when the server is unavailable, so a test sees the attempts too.
    ++m_world.serverListings;
    if (!m_world.windowServerAvailable)
        return {};
    // The order is front to back: planted front records, the windows in stacking order, then the
    // planted back records.
    std::vector<WindowServerRecord> records = m_world.recordsFront;
    for (SimWindowId id : m_world.zOrder) {
        const WindowState& window = m_world.windows.at(id);
        if (!m_world.isOnScreen(window))
            continue;
        records.push_back(WindowServerRecord { window.knobs.layer, base::raw(window.pid), window.number,
            window.knobs.serverBounds.value_or(window.frame) });
    }
    records.insert(records.end(), m_world.recordsBack.begin(), m_world.recordsBack.end());
    return records;
}

std::vector<Screen> SimScreens::screens()
{
    std::vector<Screen> result;
    for (const Display& display : m_world.displays)
        result.push_back(Screen { display.frame, display.visibleFrame, display.name, display.displayNumber });
    return result;
}

std::optional<std::string> SimScreens::uuid(std::uint32_t displayNumber)
{
    for (const Display& display : m_world.displays) {
        // The first display with the number decides, and its own answer may be none as well.
        if (display.displayNumber == displayNumber)
            return display.uuid;
    }
    return std::nullopt;
}

std::optional<std::string> SimScreens::formerUuid(std::uint32_t displayNumber)
{
    for (const Display& display : m_world.displays) {
        if (display.displayNumber == displayNumber)
            return display.formerUuid;
    }
    return std::nullopt;
}

std::optional<Screen> SimScreens::mainScreen()
{
    const std::vector<Screen> all = screens();
    if (all.empty())
        return std::nullopt;
    // The screen that holds most of the focused window of the frontmost application.
    const AppState* app = m_world.frontmost ? m_world.liveApp(*m_world.frontmost) : nullptr;
    const WindowState* window = app && app->focusedWindow ? m_world.findWindow(*app->focusedWindow) : nullptr;
    // Without a focused window that is on screen, the first display answers; it is also the
    // primary that the flip below measures from.
    if (!window || !m_world.isOnScreen(*window))
        return all.front();
    // With a primary 1080 high, a 900 high screen standing on top of it has maxY 1980, so its top
    // edge lands at 1080 - 1980 = -900 in window coordinates.
    const double primaryHeight = all.front().frame.height();
    const Screen* best = &all.front();
    double bestArea = 0;
    for (const Screen& screen : all) {
        // Screens are bottom-left, windows top-left: flip the screen once.
        const base::Rect topLeft(
            screen.frame.minX(), primaryHeight - screen.frame.maxY(), screen.frame.width(), screen.frame.height());
        const double area = topLeft.intersectionArea(window->frame);
        // Strictly greater, so the earlier screen wins a tie, and a window that touches no screen
        // leaves the first one chosen.
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    return *best;
}

base::Point SimPointer::mouseLocation()
{
    return m_world.mouse;
}

std::uint32_t SimPointer::pressedMouseButtons()
{
    return m_world.buttons;
}

std::vector<RunningApp> SimWorkspace::runningApplications()
{
    std::vector<RunningApp> result;
    for (base::ProcessId pid : m_world.running)
        result.push_back(m_world.runningApp(m_world.apps.at(pid)));
    return result;
}

std::optional<RunningApp> SimWorkspace::frontmostApplication()
{
    // `frontmost` may still name an application that has terminated; `liveApp` turns that into
    // none.
    const AppState* app = m_world.frontmost ? m_world.liveApp(*m_world.frontmost) : nullptr;
    if (!app)
        return std::nullopt;
    return m_world.runningApp(*app);
}

bool SimWorkspace::activate(base::ProcessId pid)
{
    const AppState* app = m_world.liveApp(pid);
    if (!app || app->info.policy == ActivationPolicy::prohibited)
        return false;
    // Only the frontmost application changes: the stacking order and the focused window stay as
    // they are.
    m_world.frontmost = pid;
    return true;
}

base::ProcessId SimWorkspace::ownPid()
{
    return m_world.ownPid;
}

std::optional<InstalledApp> SimWorkspace::installedApplication(const std::string& bundleID)
{
    for (const InstalledApp& app : m_world.installed) {
        if (app.bundleID == bundleID)
            return app;
    }
    return std::nullopt;
}

std::optional<InstalledApp> SimWorkspace::installedApplicationAt(const std::string& path)
{
    for (const InstalledApp& app : m_world.installed) {
        if (app.path == path)
            return app;
    }
    return std::nullopt;
}

SessionInfo SimSession::currentSession()
{
    return m_world.session;
}

bool SimCapture::hasAccess()
{
    return m_world.captureAccess;
}

void SimCapture::requestAccess()
{
    // Each request counts, also once access is given. A grant reaches captures already posted but
    // not yet run, as they read the access when they run.
    ++m_world.captureRequests;
    if (m_world.captureGrantsOnRequest)
        m_world.captureAccess = true;
}

void SimCapture::shareableContent(std::function<void(std::vector<ShareableWindow>)> done)
{
    // The content is read when the answer comes, as the platform's would be.
    m_world.loop.post([&world = m_world, done = std::move(done)] {
        std::vector<ShareableWindow> content;
        // Without access, or with a planted failure, the caller still gets its answer: an empty
        // list.
        if (world.captureAccess && !world.shareableContentFails) {
            for (SimWindowId id : world.zOrder) {
                const WindowState& window = world.windows.at(id);
                if (world.isOnScreen(window))
                    content.push_back(
                        ShareableWindow { window.pid, window.knobs.serverBounds.value_or(window.frame), raw(id) });
            }
        }
        if (done)
            done(std::move(content));
    });
}

void SimCapture::capture(
    std::uint64_t handle, int pixelWidth, int pixelHeight, std::function<void(std::optional<Image>)> done)
{
    m_world.loop.post([&world = m_world, handle, pixelWidth, pixelHeight, done = std::move(done)] {
        constexpr int largest = 8192;
        std::optional<Image> image;
        // Looked up when the answer runs, so a window closed or minimized since the request gives
        // no image.
        const WindowState* window = world.findWindow(SimWindowId { handle });
        // A side of 0 or of 8193 gives no image, while 8192 is accepted. The limit bounds the
        // buffer to 8192 * 8192 = 67,108,864 pixels of four bytes.
        if (world.captureAccess && window && world.isOnScreen(*window) && !window->knobs.captureFails && pixelWidth > 0
            && pixelHeight > 0 && pixelWidth <= largest && pixelHeight <= largest) {
            // Opaque, so premultiplying changes nothing.
            const std::uint32_t colour = window->knobs.colour
                ? window->knobs.colour
                : 0xFF000000u | static_cast<std::uint32_t>((handle * 0x9E3779B1u) & 0xFFFFFFu);
            image = Image { pixelWidth, pixelHeight,
                std::vector<std::uint32_t>(
                    static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight), colour) };
        }
        if (done)
            done(std::move(image));
    });
}

bool SimTrust::isTrusted(Prompt prompt)
{
    // Asking with a prompt is only counted; the answer changes when the test changes `trusted`.
    if (prompt == Prompt::yes)
        ++m_world.trustPrompts;
    return m_world.trusted;
}

void SimTrust::openAccessibilitySettings()
{
    ++m_world.accessibilitySettingsOpened;
}

} // namespace platform::sim
