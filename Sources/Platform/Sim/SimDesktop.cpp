/*
 * Gives a test its handles on one `World`, which owns the state and the service objects that
 * `platform()` passes to the program. Calls here write into that world directly, so a query sees
 * the new state at once. What the program hears goes separately, through posted loop work,
 * `emitLater` or `notify`, after the state has been written. Calls that name a process or window
 * mostly look it up with `appOrDie` or `windowOrDie` first, while plain switches and counters are
 * bare fields.
 */
#include "Platform/Sim/SimDesktop.h"

#include "Platform/Sim/SimWorld.h"

#include <algorithm>
#include <utility>

namespace platform::sim {

namespace {

std::vector<Display> standardDisplays()
{
    return { Display::make(1, base::Rect(0, 0, 1440, 900), "Built-in Display") };
}

} // namespace

SimDesktop::SimDesktop()
    : SimDesktop(standardDisplays())
{
}

SimDesktop::SimDesktop(std::vector<Display> displays)
    : m_world(std::make_unique<World>(std::move(displays)))
{
}

// Defined here because the header only declares `World`, and `unique_ptr` needs the complete type
// to delete it.
SimDesktop::~SimDesktop() = default;

Platform SimDesktop::platform()
{
    World& w = *m_world;
    // The services are matched to `Platform` by position, so this order has to follow the one
    // `Platform` expects.
    return Platform { w.clock, w.loop, w.queue, w.accessibility, w.axObservers, w.trust, w.windowServer, w.screens,
        w.pointer, w.workspace, w.sessionService, w.defaults, w.loginItems, w.hotKeys, w.keyMonitor, w.capture,
        w.bundle };
}

// Moving this clock directly runs nothing: timers that fall due wait for the next turn of the
// loop.
SimClock& SimDesktop::clock()
{
    return m_world->clock;
}

SimLoop& SimDesktop::loop()
{
    return m_world->loop;
}

SimQueue& SimDesktop::scanQueue()
{
    return m_world->queue;
}

base::Date SimDesktop::now() const
{
    return m_world->clock.now();
}

std::size_t SimDesktop::runUntilIdle()
{
    return m_world->loop.runUntilIdle();
}

// Goes through the loop, not the clock, so work runs at its own due time. With timers due in 1 s
// and 2 s, `advance(1.5)` stops the clock at 1 s, runs the first, ends at 1.5 s and leaves the
// second waiting. Returns how many items ran.
std::size_t SimDesktop::advance(double seconds)
{
    return m_world->loop.advance(seconds);
}

// MARK: - Displays

void SimDesktop::addDisplay(Display display)
{
    m_world->displays.push_back(std::move(display));
}

void SimDesktop::setDisplays(std::vector<Display> displays)
{
    if (displays == m_world->displays)
        return;
    m_world->displays = std::move(displays);
    m_world->emitLater(m_world->screens.parametersChanged);
}

void SimDesktop::changeDisplays(const std::function<void(std::vector<Display>&)>& change)
{
    // The edit is made on a copy because `setDisplays` compares the new list with the old one.
    // Edited in place, the two would be equal and no signal would go out.
    std::vector<Display> displays = m_world->displays;
    change(displays);
    setDisplays(std::move(displays));
}

const std::vector<Display>& SimDesktop::displays() const
{
    return m_world->displays;
}

// MARK: - Applications

void SimDesktop::addApp(AppInfo info)
{
    World& w = *m_world;
    if (w.liveApp(info.pid))
        World::misuse("process id " + std::to_string(base::raw(info.pid)) + " is already running");
    // Copied first, because `info` is moved from in the next statement.
    const base::ProcessId pid = info.pid;
    // `quit` leaves its entry in `apps`, so an id used again may still have one. It is replaced
    // whole, which resets the terminated flag, both window references and the knobs.
    w.apps.insert_or_assign(pid, AppState { std::move(info), false, std::nullopt, std::nullopt, {} });
    // A process that was only marked terminated is still in `running`. Erasing before appending
    // keeps the id listed once, now at the end.
    std::erase(w.running, pid);
    w.running.push_back(pid);
}

void SimDesktop::launch(AppInfo info)
{
    const base::ProcessId pid = info.pid;
    addApp(std::move(info));
    World& w = *m_world;
    // The description is captured by value now, so listeners get the application as it was at
    // launch, even if the test changes or quits it before the loop turns.
    w.loop.post([&w, app = w.runningApp(w.apps.at(pid))] { w.workspace.didLaunch.emit(app); });
}

void SimDesktop::quit(base::ProcessId pid)
{
    World& w = *m_world;
    AppState& app = w.appOrDie(pid);
    for (SimWindowId id : w.appWindows(pid))
        w.removeWindow(id);
    // The entry is flagged and kept, not erased, so `app` stays usable for the description built
    // at the end.
    app.terminated = true;
    app.mainWindow.reset();
    app.focusedWindow.reset();
    std::erase(w.running, pid);
    // If another application was frontmost, it stays so. Otherwise the search runs after the
    // windows of the quitting application have been removed, and passes over those not on screen.
    // With window 3 minimized in front of a visible window 5, the owner of 5 takes over; with no
    // window on screen, nothing is frontmost.
    if (w.frontmost == pid) {
        // The application of the front window takes over.
        w.frontmost.reset();
        for (SimWindowId id : w.zOrder) {
            if (w.isOnScreen(w.windows.at(id))) {
                w.frontmost = w.windows.at(id).pid;
                break;
            }
        }
    }
    w.loop.post([&w, gone = w.runningApp(app)] { w.workspace.didTerminate.emit(gone); });
}

// Sets the flag alone: the windows, the place in `running` and the frontmost state stay, and no
// termination signal is posted, unlike `quit`.
void SimDesktop::markTerminated(base::ProcessId pid)
{
    m_world->appOrDie(pid).terminated = true;
}

const AppState& SimDesktop::app(base::ProcessId pid) const
{
    return m_world->appOrDie(pid);
}

AppKnobs& SimDesktop::appKnobs(base::ProcessId pid)
{
    return m_world->appOrDie(pid).knobs;
}

void SimDesktop::setServerLatency(double seconds)
{
    m_world->serverLatency = seconds;
}

// The id is not checked against the known applications, and nothing is signalled.
void SimDesktop::setFrontmost(std::optional<base::ProcessId> pid)
{
    m_world->frontmost = pid;
}

void SimDesktop::setOwnPid(base::ProcessId pid)
{
    m_world->ownPid = pid;
}

void SimDesktop::installApp(InstalledApp app)
{
    m_world->installed.push_back(std::move(app));
}

// MARK: - Windows

SimWindowId SimDesktop::addWindow(base::ProcessId pid, NewWindow request)
{
    World& w = *m_world;
    AppState* app = w.liveApp(pid);
    if (!app)
        World::misuse("no running application with process id " + std::to_string(base::raw(pid)));
    // Ids come from a counter that moves on with every window added, so closing a window does not
    // free its id for the next one.
    const SimWindowId id { w.nextWindow++ };
    WindowState window;
    window.id = id;
    window.pid = pid;
    window.title = std::move(request.title);
    window.frame = request.frame;
    window.minimized = request.minimized;
    window.fullScreen = request.fullScreen;
    window.maximized = request.maximized;
    window.role = std::move(request.role);
    window.subrole = std::move(request.subrole);
    window.document = std::move(request.document);
    // A sticky window gets no desktop number here. Any other goes to the requested desktop, or to
    // the current one if none was named.
    if (request.sticky == Sticky::no)
        window.desktop = request.desktop.value_or(w.currentDesktop);
    // The number starts out equal to the id, cut to 32 bits, but `setWindowNumber` can make them
    // differ. Look windows up by id.
    window.number = static_cast<std::uint32_t>(raw(id));
    w.windows.emplace(id, std::move(window));
    w.zOrder.insert(w.zOrder.begin(), id);
    // A minimized window still enters the stacking order at the front, but does not take over as
    // main or focused window.
    if (!request.minimized) {
        app->mainWindow = id;
        app->focusedWindow = id;
    }
    // Sent last, when the window is already stored, stacked and, unless minimized, focused.
    w.notify(pid, ElementRef::window(pid, raw(id)), ax::notification::windowCreated);
    return id;
}

void SimDesktop::closeWindow(SimWindowId id)
{
    World& w = *m_world;
    // Read before the removal, since the notification still needs the owner after the window's
    // state is gone.
    const base::ProcessId pid = w.windowOrDie(id).pid;
    w.removeWindow(id);
    w.notify(pid, ElementRef::window(pid, raw(id)), ax::notification::uiElementDestroyed);
}

void SimDesktop::moveWindow(SimWindowId id, base::Rect frame)
{
    m_world->setFrame(m_world->windowOrDie(id), frame);
}

void SimDesktop::setMinimized(SimWindowId id, bool minimized)
{
    m_world->setMinimized(m_world->windowOrDie(id), minimized);
}

// Only the flag changes: the frame stays as it is and no notification is sent from here. The
// setters for maximized, title and document work the same way.
void SimDesktop::setFullScreen(SimWindowId id, bool fullScreen)
{
    m_world->windowOrDie(id).fullScreen = fullScreen;
}

void SimDesktop::setMaximized(SimWindowId id, bool maximized)
{
    m_world->windowOrDie(id).maximized = maximized;
}

void SimDesktop::setTitle(SimWindowId id, std::string title)
{
    m_world->windowOrDie(id).title = std::move(title);
}

void SimDesktop::setDocument(SimWindowId id, std::optional<std::string> document)
{
    m_world->windowOrDie(id).document = std::move(document);
}

void SimDesktop::setWindowDesktop(SimWindowId id, std::optional<int> desktop, Sticky sticky)
{
    WindowState& window = m_world->windowOrDie(id);
    // Sticky wins over a given desktop: `Sticky::yes` with desktop 3 stores no desktop.
    // `Sticky::no` without a desktop means the current one.
    window.desktop = sticky == Sticky::yes ? std::nullopt : std::optional(desktop.value_or(m_world->currentDesktop));
}

void SimDesktop::setWindowNumber(SimWindowId id, std::uint32_t number)
{
    m_world->windowOrDie(id).number = number;
}

void SimDesktop::raise(SimWindowId id)
{
    m_world->raise(m_world->windowOrDie(id));
}

const WindowState& SimDesktop::window(SimWindowId id) const
{
    return m_world->windowOrDie(id);
}

bool SimDesktop::exists(SimWindowId id) const
{
    return m_world->windows.contains(id);
}

WindowKnobs& SimDesktop::windowKnobs(SimWindowId id)
{
    return m_world->windowOrDie(id).knobs;
}

ElementRef SimDesktop::element(SimWindowId id) const
{
    const WindowState& window = m_world->windowOrDie(id);
    return ElementRef::window(window.pid, raw(id));
}

// Answers with nothing, not with `misuse`, for elements that are not windows or no longer exist.
// The process must match too, so a window's id paired with another process finds nothing.
std::optional<SimWindowId> SimDesktop::windowOf(const ElementRef& element) const
{
    if (element.kind != ElementRef::Kind::window)
        return std::nullopt;
    const WindowState* window = m_world->findWindow(SimWindowId { element.id });
    if (!window || window->pid != element.pid)
        return std::nullopt;
    return window->id;
}

std::vector<SimWindowId> SimDesktop::stackingOrder() const
{
    return m_world->zOrder;
}

std::uint32_t SimDesktop::groupTabs(const std::vector<SimWindowId>& tabs, TabStyle style)
{
    World& w = *m_world;
    if (tabs.size() < 2)
        World::misuse("a tab group needs two windows at least");
    const WindowState& front = w.windowOrDie(tabs.front());
    // Every tab is checked before the first one is changed, as the loop below sets the very
    // `tabGroup` field tested here.
    for (SimWindowId id : tabs) {
        const WindowState& tab = w.windowOrDie(id);
        if (tab.pid != front.pid || tab.tabGroup)
            World::misuse("tabs must be windows of one application, in no other group");
    }
    const std::uint32_t group = w.nextTabGroup++;
    w.tabGroups.emplace(group, TabGroup { tabs, tabs.front(), style });
    for (SimWindowId id : tabs) {
        WindowState& tab = w.windows.at(id);
        tab.tabGroup = group;
        // Grouping {4, 7, 9} gives 7 and 9 the frame of 4. The frames are written directly, so no
        // move is reported, and the stacking order is left alone.
        tab.frame = front.frame;
    }
    return group;
}

void SimDesktop::selectTab(SimWindowId id)
{
    World& w = *m_world;
    WindowState& tab = w.windowOrDie(id);
    if (!tab.tabGroup)
        World::misuse("window " + std::to_string(raw(id)) + " is in no tab group");
    TabGroup& group = w.tabGroups.at(*tab.tabGroup);
    if (group.front == id)
        return;
    // The new front tab takes the old one's place in the stacking order.
    const SimWindowId old = group.front;
    group.front = id;
    std::erase(w.zOrder, id);
    // The search comes after the erase, which would invalidate an iterator found earlier. With 4
    // in front and the order {4, 8, 7}, selecting 7 gives {4, 8} and then {7, 4, 8}.
    w.zOrder.insert(std::find(w.zOrder.begin(), w.zOrder.end(), old), id);
    AppState& app = w.appOrDie(tab.pid);
    // Main and focused follow the switch only where they pointed at the old front tab; another
    // window of the application keeps its role.
    if (app.mainWindow == old)
        app.mainWindow = id;
    if (app.focusedWindow == old)
        app.focusedWindow = id;
}

// MARK: - Desktops, window server

int SimDesktop::currentDesktop() const
{
    return m_world->currentDesktop;
}

void SimDesktop::setCurrentDesktop(int desktop)
{
    if (desktop == m_world->currentDesktop)
        return;
    m_world->currentDesktop = desktop;
    m_world->emitLater(m_world->workspace.activeSpaceDidChange);
}

// Records on either side keep the order in which they were added.
void SimDesktop::addServerRecord(WindowServerRecord record, Placement placement)
{
    (placement == Placement::front ? m_world->recordsFront : m_world->recordsBack).push_back(record);
}

void SimDesktop::clearServerRecords()
{
    m_world->recordsFront.clear();
    m_world->recordsBack.clear();
}

void SimDesktop::setWindowServerAvailable(bool available)
{
    m_world->windowServerAvailable = available;
}

int SimDesktop::serverListings() const
{
    return m_world->serverListings;
}

// MARK: - Accessibility

void SimDesktop::setTrusted(bool trusted)
{
    m_world->trusted = trusted;
}

// Unlike most changes here, this emits before it returns, without waiting for the loop. The field
// is set first, so a listener that asks again gets the new answer.
void SimDesktop::changeAccess(bool trusted)
{
    m_world->trusted = trusted;
    m_world->trust.accessChanged.emit(trusted);
}

int SimDesktop::trustPrompts() const
{
    return m_world->trustPrompts;
}

int SimDesktop::accessibilitySettingsOpened() const
{
    return m_world->accessibilitySettingsOpened;
}

void SimDesktop::setWindowNumberFunction(bool present)
{
    m_world->windowNumberFunction = present;
}

void SimDesktop::setEnhancedUserInterfaceExists(bool exists)
{
    m_world->enhancedUserInterface = exists;
}

void SimDesktop::postNotification(base::ProcessId pid, const ElementRef& element, const std::string& name)
{
    m_world->notify(pid, element, name);
}

// Counts observer objects for the process, not the notification names they registered.
std::size_t SimDesktop::observerCount(base::ProcessId pid) const
{
    return static_cast<std::size_t>(std::count_if(m_world->observers.begin(), m_world->observers.end(),
        [pid](const SimObserver* observer) { return observer->pid() == pid; }));
}

// Starting does not empty the journal: calls are added after those already there until
// `clearAXJournal`. Stopping keeps what was recorded.
void SimDesktop::startAXJournal()
{
    m_world->journaling = true;
}

void SimDesktop::stopAXJournal()
{
    m_world->journaling = false;
}

const std::vector<AXCall>& SimDesktop::axJournal() const
{
    return m_world->journal;
}

void SimDesktop::clearAXJournal()
{
    m_world->journal.clear();
}

double SimDesktop::messagingTimeout(const ElementRef& element) const
{
    return m_world->messagingTimeout(element);
}

// MARK: - Pointer, session

void SimDesktop::setMouseLocation(base::Point location)
{
    m_world->mouse = location;
}

void SimDesktop::setPressedButtons(std::uint32_t buttons)
{
    m_world->buttons = buttons;
}

// The pointer moves at once, ahead of the event; without a position it stays where it is. The
// pressed-buttons mask is not touched, so set it separately if the program reads it.
void SimDesktop::pressLeftMouse(std::optional<base::Point> at)
{
    if (at)
        m_world->mouse = *at;
    m_world->emitLater(m_world->pointer.globalLeftMouseDown);
}

// Replaces the whole record, including the lock and console flags that `lock` and `resignSession`
// change one at a time.
void SimDesktop::setSession(SessionInfo info)
{
    m_world->session = info;
}

// Sends the event alone: the session record stays the same and no time passes.
void SimDesktop::sleep()
{
    m_world->emitLater(m_world->sessionService.willSleep);
}

void SimDesktop::wake()
{
    m_world->emitLater(m_world->sessionService.didWake);
}

void SimDesktop::screensSleep()
{
    m_world->emitLater(m_world->sessionService.screensDidSleep);
}

void SimDesktop::screensWake()
{
    m_world->emitLater(m_world->sessionService.screensDidWake);
}

void SimDesktop::lock()
{
    // The flag changes now and the signal is handed on after it, so a program that asks in between
    // already finds the screen locked.
    m_world->session.screenIsLocked = true;
    m_world->emitLater(m_world->sessionService.screenLocked);
}

void SimDesktop::unlock()
{
    m_world->session.screenIsLocked = false;
    m_world->emitLater(m_world->sessionService.screenUnlocked);
}

void SimDesktop::startScreenSaver()
{
    m_world->emitLater(m_world->sessionService.screenSaverDidStart);
}

void SimDesktop::stopScreenSaver()
{
    m_world->emitLater(m_world->sessionService.screenSaverDidStop);
}

void SimDesktop::resignSession()
{
    // Leaves the lock flag alone; a test that wants a locked session in the background calls
    // `lock` as well.
    m_world->session.onConsole = false;
    m_world->emitLater(m_world->sessionService.sessionDidResignActive);
}

void SimDesktop::activateSession()
{
    m_world->session.onConsole = true;
    m_world->emitLater(m_world->sessionService.sessionDidBecomeActive);
}

// MARK: - Capture and the standalone services

void SimDesktop::setCaptureAccess(bool granted)
{
    m_world->captureAccess = granted;
}

// Grants nothing by itself: the present access stays as `setCaptureAccess` left it.
void SimDesktop::setCaptureGrantOnRequest(bool grants)
{
    m_world->captureGrantsOnRequest = grants;
}

int SimDesktop::captureAccessRequests() const
{
    return m_world->captureRequests;
}

void SimDesktop::setShareableContentFails(bool fails)
{
    m_world->shareableContentFails = fails;
}

// This and the accessors below return the world's own objects, the same ones `platform()` passes
// on.
SimDefaults& SimDesktop::defaults()
{
    return m_world->defaults;
}

SimLoginItems& SimDesktop::loginItems()
{
    return m_world->loginItems;
}

SimHotKeys& SimDesktop::hotKeys()
{
    return m_world->hotKeys;
}

SimKeyMonitor& SimDesktop::keyMonitor()
{
    return m_world->keyMonitor;
}

SimBundle& SimDesktop::bundle()
{
    return m_world->bundle;
}

} // namespace platform::sim
