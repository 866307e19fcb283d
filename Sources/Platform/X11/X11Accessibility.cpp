#include "Platform/X11/X11Accessibility.h"

#include "Platform/AnswerWait.h"
#include "Platform/X11/X11WindowManagerWatch.h"
#include "Platform/X11/X11Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace platform::x11 {

namespace {

constexpr std::uint32_t iconicState = 3;
constexpr std::uint32_t sourcePager = 2; // EWMH source indication: a pager or tool acting for the user
constexpr std::uint32_t moveX = 1u << 8, moveY = 1u << 9, moveWidth = 1u << 10, moveHeight = 1u << 11;
constexpr std::uint32_t stateRemove = 0, stateAdd = 1;
constexpr std::uint32_t stackAbove = 0;
// How long to wait for new frame extents once a window is no longer maximized.
constexpr double extentsSettleSeconds = 0.05;
// How often the window manager's presence is read again, at most.
constexpr double windowManagerSeconds = 1.0;

AXError errorOf(ReadStatus status)
{
    switch (status) {
    case ReadStatus::ok:
        return AXError::success;
    case ReadStatus::gone:
        return AXError::invalidElement;
    case ReadStatus::timedOut:
    case ReadStatus::disconnected:
        return AXError::cannotComplete;
    }
    return AXError::other;
}

AXRead failed(AXError error)
{
    return { {}, error };
}

xcb_window_t windowOf(const ElementRef& element)
{
    return static_cast<xcb_window_t>(element.id);
}

bool maximizedIn(const ClientInfo& info, const Atoms& a)
{
    return info.hasState(a.NET_WM_STATE_MAXIMIZED_VERT) || info.hasState(a.NET_WM_STATE_MAXIMIZED_HORZ);
}

// Both states, as a write that maximizes asks for: some window managers put
// them in force one after the other.
bool fullyMaximizedIn(const ClientInfo& info, const Atoms& a)
{
    return info.hasState(a.NET_WM_STATE_MAXIMIZED_VERT) && info.hasState(a.NET_WM_STATE_MAXIMIZED_HORZ);
}

void activate(X11Connection& c, xcb_window_t window)
{
    sendToWindowManager(c, window, c.atoms().NET_ACTIVE_WINDOW, { sourcePager, XCB_CURRENT_TIME, 0 });
}

// The window an event of the writes' watch is about (StructureNotify and
// PropertyChange on the window itself); none for any other event.
std::optional<xcb_window_t> eventWindow(const xcb_generic_event_t& e)
{
    switch (e.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t&>(e).window;
    case XCB_PROPERTY_NOTIFY:
        return reinterpret_cast<const xcb_property_notify_event_t&>(e).window;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window;
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window;
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t&>(e).window;
    default:
        return std::nullopt;
    }
}

std::chrono::steady_clock::duration durationOf(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void changeMaximized(X11Connection& c, xcb_window_t window, std::uint32_t action)
{
    const Atoms& a = c.atoms();
    sendToWindowManager(c, window, a.NET_WM_STATE,
        { action, a.NET_WM_STATE_MAXIMIZED_VERT, a.NET_WM_STATE_MAXIMIZED_HORZ, sourcePager });
}

} // namespace

X11Accessibility::X11Accessibility(X11ThreadConnections& connections, X11Screens& screens)
    : m_connections(connections)
    , m_screens(screens)
{
}

X11Accessibility::~X11Accessibility() = default;

ElementRef X11Accessibility::application(base::ProcessId pid)
{
    return ElementRef::application(pid);
}

ElementRef X11Accessibility::systemWide()
{
    return ElementRef::systemWide();
}

void X11Accessibility::setMessagingTimeout(const ElementRef& element, float seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return;
    std::lock_guard lock(m_mutex);
    switch (element.kind) {
    case ElementRef::Kind::systemWide:
        m_systemTimeout = seconds;
        return;
    case ElementRef::Kind::application:
        if (seconds == m_systemTimeout)
            m_appTimeouts.erase(base::raw(element.pid));
        else
            m_appTimeouts[base::raw(element.pid)] = seconds;
        return;
    case ElementRef::Kind::window:
    case ElementRef::Kind::child:
        // Only limits that differ are kept, so the table stays as small as the desktop.
        if (seconds == m_systemTimeout)
            m_windowTimeouts.erase(element.id);
        else
            m_windowTimeouts[element.id] = seconds;
        return;
    }
}

Deadline X11Accessibility::deadlineFor(const ElementRef& element) const
{
    std::lock_guard lock(m_mutex);
    float seconds = m_systemTimeout;
    if (element.kind == ElementRef::Kind::window) {
        if (auto it = m_windowTimeouts.find(element.id); it != m_windowTimeouts.end())
            seconds = it->second;
        else if (auto app = m_appTimeouts.find(base::raw(element.pid)); app != m_appTimeouts.end())
            seconds = app->second;
    } else if (element.kind == ElementRef::Kind::application) {
        if (auto app = m_appTimeouts.find(base::raw(element.pid)); app != m_appTimeouts.end())
            seconds = app->second;
    }
    return Deadline::after(seconds);
}

Accessibility::WindowNumberResult X11Accessibility::windowNumber(const ElementRef& window)
{
    if (window.kind != ElementRef::Kind::window || window.id == 0 || window.id > UINT32_MAX)
        return { AXError::other, 0 };
    return { AXError::success, static_cast<std::uint32_t>(window.id) };
}

AXRead X11Accessibility::copy(const ElementRef& element, AXAttribute attribute)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return failed(AXError::cannotComplete);
    const Deadline deadline = deadlineFor(element);
    switch (element.kind) {
    case ElementRef::Kind::application:
        return copyApplication(*c, element, attribute, deadline);
    case ElementRef::Kind::window:
        return copyWindow(*c, element, attribute, deadline);
    case ElementRef::Kind::systemWide:
        return failed(AXError::attributeUnsupported);
    case ElementRef::Kind::child:
        return failed(AXError::invalidElement); // windows here have no children
    }
    return failed(AXError::other);
}

AXRead X11Accessibility::copyApplication(
    X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline)
{
    const std::int32_t pid = base::raw(element.pid);
    if (attribute == ax::attribute::role)
        return { AXValue(ax::role::application), AXError::success };
    if (attribute == ax::attribute::frontmost) {
        const RootState root = readRoot(c, RootFields::activeWindow, deadline);
        if (root.status != ReadStatus::ok)
            return failed(errorOf(root.status));
        bool frontmost = false;
        if (root.activeWindow) {
            const ClientInfo active = readClient(c, *root.activeWindow, ClientFields::pid, deadline);
            if (active.status == ReadStatus::timedOut || active.status == ReadStatus::disconnected)
                return failed(errorOf(active.status));
            frontmost = active.pid == pid;
        }
        return { AXValue(frontmost), AXError::success };
    }
    if (attribute != ax::attribute::windows)
        return failed(AXError::attributeUnsupported);

    const RootState root = readRoot(c, RootFields::clients | RootFields::currentDesktop, deadline);
    if (root.status != ReadStatus::ok)
        return failed(errorOf(root.status));
    const std::set<xcb_window_t> listed(root.clients.begin(), root.clients.end());

    // A window's process does not change: each client's is read once, while it
    // is listed. Scanning every application would otherwise read every client's.
    std::vector<xcb_window_t> unknown;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_pids, [&](const auto& entry) { return !listed.count(entry.first); });
        // Limits and snapshots of windows that no longer exist are forgotten too.
        std::erase_if(m_windowTimeouts, [&](const auto& entry) {
            return entry.first > UINT32_MAX || !listed.count(static_cast<xcb_window_t>(entry.first));
        });
        std::erase_if(m_snapshots, [&](const auto& entry) { return !listed.count(entry.first); });
        for (const xcb_window_t w : root.clients) {
            if (!m_pids.count(w))
                unknown.push_back(w);
        }
    }
    const auto learned = readClients(c, unknown, ClientFields::pid, deadline);
    std::vector<xcb_window_t> own;
    {
        std::lock_guard lock(m_mutex);
        for (const ClientInfo& info : learned) {
            if (info.status == ReadStatus::timedOut || info.status == ReadStatus::disconnected)
                return failed(errorOf(info.status));
            // A process not known yet (no _NET_WM_PID set so far, no answer from
            // the server) is asked again next time.
            if (info.status == ReadStatus::ok && info.pid)
                m_pids[info.window] = *info.pid;
        }
        for (const xcb_window_t w : root.clients) {
            const auto it = m_pids.find(w);
            if (it != m_pids.end() && it->second == pid && std::find(own.begin(), own.end(), w) == own.end())
                own.push_back(w);
        }
    }
    AXValue::Elements windows;
    for (const ClientInfo& info : readClients(c, own, ClientFields::desktop | ClientFields::mapState, deadline)) {
        // A window gone since the list was read is simply not listed.
        if (info.status == ReadStatus::timedOut || info.status == ReadStatus::disconnected)
            return failed(errorOf(info.status));
        if (info.status == ReadStatus::ok && info.onShownDesktop(root))
            windows.push_back(ElementRef::window(element.pid, info.window));
    }
    return { AXValue(std::move(windows)), AXError::success };
}

AXRead X11Accessibility::copyWindow(
    X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    const xcb_window_t window = windowOf(element);
    static constexpr AXAttribute windowAttributes[]
        = { ax::attribute::role, ax::attribute::children, ax::attribute::subrole, ax::attribute::title,
              ax::attribute::position, ax::attribute::size, ax::attribute::minimized, ax::attribute::fullScreen,
              ax::attribute::main, ax::attribute::focused, ax::attribute::maximized };
    const auto known = std::find(std::begin(windowAttributes), std::end(windowAttributes), attribute);
    if (known == std::end(windowAttributes))
        return failed(AXError::attributeUnsupported);
    const ClientInfo info = snapshot(c, window, 1u << (known - std::begin(windowAttributes)), deadline);
    if (info.status != ReadStatus::ok)
        return failed(errorOf(info.status));

    if (attribute == ax::attribute::role)
        return { AXValue(ax::role::window), AXError::success };
    if (attribute == ax::attribute::children)
        return { AXValue(AXValue::Elements {}), AXError::success };
    if (attribute == ax::attribute::subrole) {
        switch (info.kind(a)) {
        case WindowKind::normal:
            return { AXValue(ax::subrole::standardWindow), AXError::success };
        case WindowKind::untyped:
            return { AXValue(info.transientFor ? ax::subrole::dialog : ax::subrole::standardWindow), AXError::success };
        case WindowKind::dialog:
            return { AXValue(ax::subrole::dialog), AXError::success };
        case WindowKind::utility:
            return { AXValue(ax::subrole::floatingWindow), AXError::success };
        case WindowKind::dock:
        case WindowKind::desktop:
        case WindowKind::other:
            return { AXValue(ax::subrole::unknown), AXError::success };
        }
    }
    if (attribute == ax::attribute::title)
        return { AXValue(info.title.value_or(std::string())), AXError::success };
    if (attribute == ax::attribute::position || attribute == ax::attribute::size) {
        const auto frame = info.frame();
        if (!frame)
            return failed(AXError::other);
        const base::Rect r = m_screens.layout()->coordinates.frameFromRoot(*frame);
        if (attribute == ax::attribute::position)
            return { AXValue(r.origin), AXError::success };
        return { AXValue(r.size), AXError::success };
    }
    if (attribute == ax::attribute::minimized)
        return { AXValue(info.hasState(a.NET_WM_STATE_HIDDEN)), AXError::success };
    if (attribute == ax::attribute::fullScreen)
        return { AXValue(info.hasState(a.NET_WM_STATE_FULLSCREEN)), AXError::success };
    if (attribute == ax::attribute::maximized)
        return { AXValue(maximizedIn(info, a)), AXError::success };
    // "AXMain", "AXFocused": the window manager's active window.
    const RootState root = readRoot(c, RootFields::activeWindow, deadline);
    if (root.status != ReadStatus::ok)
        return failed(errorOf(root.status));
    return { AXValue(root.activeWindow == window), AXError::success };
}

AXWindowRead X11Accessibility::readWindow(const ElementRef& element, const AXWindowFields& fields)
{
    AXWindowRead read;
    if (element.kind != ElementRef::Kind::window) {
        // Applications have none of these attributes; windows here have no children.
        if (element.kind == ElementRef::Kind::child)
            read.error = AXError::invalidElement;
        return read;
    }
    X11Connection* c = m_connections.forThisThread();
    if (!c) {
        read.error = AXError::cannotComplete;
        return read;
    }
    const ClientInfo info = readClient(
        *c, windowOf(element), ClientFields::title | ClientFields::frame | ClientFields::state, deadlineFor(element));
    if (info.status != ReadStatus::ok) {
        read.error = errorOf(info.status);
        return read;
    }
    const Atoms& a = c->atoms();
    if (fields.title)
        read.title = info.title.value_or(std::string());
    if (fields.frame) {
        if (const auto frame = info.frame()) {
            const base::Rect r = m_screens.layout()->coordinates.frameFromRoot(*frame);
            read.position = r.origin;
            read.size = r.size;
        }
    }
    if (fields.minimized)
        read.minimized = info.hasState(a.NET_WM_STATE_HIDDEN);
    if (fields.fullScreen)
        read.fullScreen = info.hasState(a.NET_WM_STATE_FULLSCREEN);
    if (fields.maximized)
        read.maximized = maximizedIn(info, a);
    return read;
}

ClientInfo X11Accessibility::snapshot(
    X11Connection& c, xcb_window_t window, std::uint32_t attribute, const Deadline& deadline)
{
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_snapshots.find(window); it != m_snapshots.end() && !(it->second.served & attribute)
            && std::chrono::duration<double>(now - it->second.at).count() < snapshotSeconds) {
            it->second.served |= attribute;
            return it->second.info;
        }
    }
    ClientInfo info = readClient(c, window, snapshotFields, deadline);
    if (info.status == ReadStatus::ok) {
        std::lock_guard lock(m_mutex);
        m_snapshots[window] = { info, now, attribute };
    }
    return info;
}

void X11Accessibility::forgetSnapshot(xcb_window_t window)
{
    std::lock_guard lock(m_mutex);
    m_snapshots.erase(window);
}

void X11Accessibility::windowChanged(xcb_window_t window, WindowChange change)
{
    std::lock_guard lock(m_mutex);
    m_snapshots.erase(window);
    if (change == WindowChange::destroyed)
        m_pids.erase(window);
}

AXError X11Accessibility::set(const ElementRef& element, AXAttribute attribute, const AXValue& value)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return AXError::cannotComplete;
    const Deadline deadline = deadlineFor(element);
    const Atoms& a = c->atoms();

    if (element.kind == ElementRef::Kind::application) {
        if (attribute != ax::attribute::frontmost)
            return AXError::attributeUnsupported;
        const auto flag = value.flag();
        if (!flag)
            return AXError::other;
        if (!*flag)
            return AXError::success;
        // The application's topmost window on this desktop comes forward.
        const RootState root = readRoot(*c, RootFields::stacking | RootFields::currentDesktop, deadline);
        if (root.status != ReadStatus::ok)
            return errorOf(root.status);
        const auto infos = readClients(
            *c, root.stacking, ClientFields::pid | ClientFields::desktop | ClientFields::mapState, deadline);
        for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
            if (it->status == ReadStatus::ok && it->pid == base::raw(element.pid) && it->onShownDesktop(root)) {
                activate(*c, it->window);
                c->flush();
                return AXError::success;
            }
        }
        return AXError::other;
    }
    if (element.kind != ElementRef::Kind::window)
        return element.kind == ElementRef::Kind::child ? AXError::invalidElement : AXError::attributeUnsupported;

    const xcb_window_t window = windowOf(element);
    forgetSnapshot(window);
    if (attribute == ax::attribute::position) {
        const auto point = value.point();
        return point ? move(*c, element, *point, std::nullopt, deadline) : AXError::other;
    }
    if (attribute == ax::attribute::size) {
        const auto size = value.size();
        return size ? move(*c, element, std::nullopt, *size, deadline) : AXError::other;
    }
    if (attribute == ax::attribute::maximized) {
        const auto flag = value.flag();
        return flag ? setMaximized(*c, window, *flag, deadline) : AXError::other;
    }
    if (attribute != ax::attribute::minimized && attribute != ax::attribute::main && attribute != ax::attribute::focused
        && attribute != ax::attribute::fullScreen)
        return AXError::attributeUnsupported;
    const auto flag = value.flag();
    if (!flag)
        return AXError::other;
    const ClientInfo info = readClient(*c, window, ClientFields::mapState, deadline);
    if (info.status != ReadStatus::ok)
        return errorOf(info.status);
    if (attribute == ax::attribute::minimized) {
        if (*flag)
            sendToWindowManager(*c, window, a.WM_CHANGE_STATE, { iconicState });
        else
            activate(*c, window); // shows it again, maximized or not as it was
    } else if (attribute == ax::attribute::fullScreen) {
        sendToWindowManager(
            *c, window, a.NET_WM_STATE, { *flag ? stateAdd : stateRemove, a.NET_WM_STATE_FULLSCREEN, 0, sourcePager });
    } else if (*flag) {
        activate(*c, window);
    }
    c->flush();
    return AXError::success;
}

AXError X11Accessibility::perform(const ElementRef& element, AXAction action)
{
    if (element.kind != ElementRef::Kind::window)
        return element.kind == ElementRef::Kind::child ? AXError::invalidElement : AXError::other;
    if (action != ax::action::raise)
        return AXError::other;
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return AXError::cannotComplete;
    const Deadline deadline = deadlineFor(element);
    const xcb_window_t window = windowOf(element);
    forgetSnapshot(window);
    const ClientInfo info = readClient(*c, window, ClientFields::mapState, deadline);
    if (info.status != ReadStatus::ok)
        return errorOf(info.status);
    if (windowManager(*c, deadline).restackMessage) {
        sendToWindowManager(*c, window, c->atoms().NET_RESTACK_WINDOW, { sourcePager, XCB_WINDOW_NONE, stackAbove });
    } else {
        const auto frame = frameWindowOf(*c, window, deadline);
        if (!frame)
            return AXError::invalidElement;
        const std::uint32_t above[] = { XCB_STACK_MODE_ABOVE };
        xcb_configure_window(c->get(), *frame, XCB_CONFIG_WINDOW_STACK_MODE, above);
    }
    c->flush();
    return AXError::success;
}

WindowManagerInfo X11Accessibility::windowManager(X11Connection& c, const Deadline& deadline)
{
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        if (m_wm && std::chrono::duration<double>(now - m_wmReadAt).count() < windowManagerSeconds)
            return *m_wm;
    }
    const Atoms& a = c.atoms();
    const RootState root = readRoot(c, RootFields::windowManager | RootFields::supported, deadline);
    WindowManagerInfo info;
    info.running = root.windowManager.has_value();
    if (info.running) {
        const ClientInfo check = readClient(c, *root.windowManager, ClientFields::title, deadline);
        info.name = check.title.value_or(std::string());
        info.moveResizeMessage = root.supports(a.NET_MOVERESIZE_WINDOW);
        info.restackMessage = root.supports(a.NET_RESTACK_WINDOW);
        info.maximizedState
            = root.supports(a.NET_WM_STATE_MAXIMIZED_VERT) && root.supports(a.NET_WM_STATE_MAXIMIZED_HORZ);
        info.frameExtents = root.supports(a.NET_FRAME_EXTENTS);
    }
    if (root.status == ReadStatus::ok) {
        std::lock_guard lock(m_mutex);
        m_wm = info;
        m_wmReadAt = now;
    }
    return info;
}

AXError X11Accessibility::move(X11Connection& c, const ElementRef& element, std::optional<base::Point> position,
    std::optional<base::Size> size, const Deadline& deadline)
{
    std::vector<FrameJob> jobs(1);
    jobs[0].element = element;
    jobs[0].window = windowOf(element);
    jobs[0].position = position;
    jobs[0].size = size;
    jobs[0].deadline = deadline;
    writeFrames(c, jobs, deadline.at());
    return jobs[0].error;
}

std::vector<AXFrameResult> X11Accessibility::setFrames(std::span<const AXFrameChange> changes)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return std::vector<AXFrameResult>(changes.size(), AXFrameResult { AXError::cannotComplete, std::nullopt });
    std::vector<FrameJob> jobs(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const AXFrameChange& change = changes[i];
        FrameJob& job = jobs[i];
        job.element = change.window;
        job.window = windowOf(change.window);
        job.position = change.position;
        job.size = change.size;
        job.deadline = deadlineFor(change.window);
        if (change.window.kind != ElementRef::Kind::window)
            job.error = change.window.kind == ElementRef::Kind::child ? AXError::invalidElement
                                                                      : AXError::attributeUnsupported;
        else
            forgetSnapshot(job.window);
    }
    // A batch is many calls: it waits as long as its windows keep answering.
    writeFrames(*c, jobs, std::nullopt);
    const auto layout = m_screens.layout();
    std::vector<AXFrameResult> results;
    results.reserve(jobs.size());
    for (const FrameJob& job : jobs) {
        AXFrameResult& result = results.emplace_back(AXFrameResult { job.error, std::nullopt });
        // What the batch read when the window answered: what a read now would see.
        if (job.window != 0 && job.error != AXError::invalidElement && job.info.status == ReadStatus::ok) {
            if (const auto frame = job.info.frame())
                result.frame = layout->coordinates.frameFromRoot(*frame);
        }
    }
    return results;
}

X11Connection* X11Accessibility::watchConnection()
{
    std::lock_guard lock(m_watchMutex);
    auto& slot = m_watch[std::this_thread::get_id()];
    if (!slot || slot->hasError()) {
        auto opened = X11Connection::open(m_connections.main().displayName(), X11Connection::Events::ignored);
        if (!opened.ok())
            return nullptr;
        slot = std::move(opened).value();
    }
    return slot.get();
}

void X11Accessibility::watch(X11Connection& w, std::span<const xcb_window_t> windows, Watch what)
{
    // What arrived before is about earlier writes.
    if (what == Watch::start)
        w.awaitEvents(Deadline::after(0), [](const xcb_generic_event_t&) {});
    // The writes go out on this connection after the selection: the server
    // takes one client's requests in order, so the selection is in force before
    // the window manager hears of a write and no answer goes unseen.
    const std::uint32_t mask
        = what == Watch::start ? XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE : 0;
    for (const xcb_window_t window : windows)
        xcb_change_window_attributes(w.get(), window, XCB_CW_EVENT_MASK, &mask);
    if (what == Watch::stop)
        w.flush();
}

void X11Accessibility::writeFrames(
    X11Connection& c, std::vector<FrameJob>& jobs, std::optional<std::chrono::steady_clock::time_point> limit)
{
    const Atoms& a = c.atoms();
    auto live = [](const FrameJob& job) { return job.error == AXError::success; };
    // Reads of the batch wait as long as its most patient window.
    Deadline reads = Deadline::after(0);
    for (const FrameJob& job : jobs) {
        if (live(job) && job.deadline.remainingMilliseconds() > reads.remainingMilliseconds())
            reads = job.deadline;
    }
    const double readSeconds = reads.remainingMilliseconds() / 1000.0;
    X11Connection* w = watchConnection();
    if (!w) {
        for (FrameJob& job : jobs) {
            if (live(job))
                job.error = AXError::cannotComplete;
        }
        return;
    }

    // What the other writes of the same change did (size, position, size come
    // in quick succession); their read serves this one for a moment.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_moves, [&](const auto& entry) {
            return std::chrono::duration<double>(now - entry.second.at).count() > moveMemorySeconds;
        });
        for (FrameJob& job : jobs) {
            if (auto it = m_moves.find(job.window); live(job) && it != m_moves.end())
                job.remembered = it->second;
            job.reuse = job.remembered.read && !job.remembered.wasMaximized
                && std::chrono::duration<double>(now - job.remembered.readAt).count() < readReuseSeconds;
        }
    }
    std::vector<xcb_window_t> windows;
    for (const FrameJob& job : jobs) {
        if (live(job))
            windows.push_back(job.window);
    }
    // Watched before anything is sent, so every answer arrives as an event.
    watch(*w, windows, Watch::start);
    std::vector<xcb_window_t> unread;
    for (FrameJob& job : jobs) {
        if (!live(job))
            continue;
        if (job.reuse)
            job.info = *job.remembered.read;
        else
            unread.push_back(job.window);
    }
    const std::vector<ClientInfo> read = readClients(c, unread, ClientFields::frame | ClientFields::state, reads);
    std::size_t next = 0;
    for (FrameJob& job : jobs) {
        if (live(job) && !job.reuse)
            job.info = read[next++];
    }

    const auto layout = m_screens.layout();
    const auto visible = std::make_shared<const std::vector<base::Rect>>(layout->visibleFrames());
    const WindowManagerInfo manager = windowManager(c, reads);
    for (FrameJob& job : jobs) {
        if (!live(job))
            continue;
        if (job.info.status != ReadStatus::ok) {
            job.error = errorOf(job.info.status);
            continue;
        }
        job.visible = visible;
        job.request.coordinates = layout->coordinates;
        job.request.visibleFrames = *visible;
        job.request.windowManager = manager;
        decide(job, a);
    }
    auto pending
        = [&](const FrameJob& job) { return live(job) && job.write && job.write->maximized != MaximizedMove::keep; };

    // The maximized state comes off first where the write needs it: the frame
    // extents change with it, and the write is computed with the new ones.
    bool statesOff = false;
    for (FrameJob& job : jobs) {
        if (!pending(job) || !job.write->takeStateOff)
            continue;
        changeMaximized(*w, job.window, stateRemove);
        job.maximizedExtents = job.info.extents;
        job.waiting = true;
        statesOff = true;
    }
    if (statesOff) {
        w->flush();
        // The write cannot go before the state is off.
        awaitAnswers(c, *w, jobs, Answer::stateOff, limit, readSeconds);
        for (FrameJob& job : jobs) {
            if (!pending(job) || !job.write->takeStateOff)
                continue;
            if (const auto frame = job.info.frame())
                job.request.frame = *frame;
            job.request.extents = job.info.extents.value_or(FrameExtents {});
            job.request.maximizedNow = maximizedIn(job.info, a);
            job.request.wasMaximized = true;
            job.write = WriteDecision::decide(job.request);
            if (!job.write)
                job.error = AXError::other;
        }
    }

    // One write per window, all of them before any wait.
    bool sent = false;
    for (FrameJob& job : jobs) {
        if (!pending(job))
            continue;
        job.before = job.info.frame().value_or(job.request.frame);
        send(*w, job);
        // Asked for what it has (the last write of a change, as a rule): nothing to wait for.
        job.waiting = !(job.write->wanted == job.before && !job.write->putStateBack);
        job.applied = job.waiting ? Applied::unchanged : Applied::asked;
        sent = true;
    }
    if (sent) {
        w->flush();
        awaitAnswers(c, *w, jobs, Answer::frame, limit, readSeconds);
    }

    // Ignored: the other reference point, once, before the frame the caller
    // judges calls the window refusing. The windows that changed nothing go
    // together.
    bool retried = false;
    for (FrameJob& job : jobs) {
        if (!pending(job) || job.applied != Applied::unchanged || job.write->send != FrameWrite::Send::message)
            continue;
        job.request.form = WriteForm::clientCorner;
        const auto second = WriteDecision::decide(job.request);
        if (!second || second->gravity == job.write->gravity)
            continue;
        job.write = second;
        send(*w, job);
        job.waiting = true;
        retried = true;
    }
    if (retried) {
        w->flush();
        awaitAnswers(c, *w, jobs, Answer::frame, limit, readSeconds);
    }

    watch(*w, windows, Watch::stop);
    const auto end = std::chrono::steady_clock::now();
    for (FrameJob& job : jobs) {
        if (job.window == 0)
            continue;
        // A read made while the request was in flight must not answer the read-back.
        forgetSnapshot(job.window);
        if (!live(job) || job.info.status != ReadStatus::ok || !job.info.frame())
            continue;
        // What the last read saw serves the next write of the same change.
        std::lock_guard lock(m_mutex);
        if (auto it = m_moves.find(job.window); it != m_moves.end() && !it->second.wasMaximized) {
            it->second.read = job.info;
            it->second.readAt = end;
        }
    }
}

void X11Accessibility::decide(FrameJob& job, const Atoms& a)
{
    const auto rootFrame = job.info.frame();
    if (!rootFrame) {
        job.error = AXError::other;
        return;
    }
    const base::Rect current = job.request.coordinates.frameFromRoot(*rootFrame);
    const base::Point origin = job.position ? *job.position : job.remembered.position.value_or(current.origin);
    const base::Size extent = job.size ? *job.size : job.remembered.size.value_or(current.size);
    const bool maximizedNow = maximizedIn(job.info, a);
    job.request.target = base::Rect(origin, extent);
    job.request.frame = *rootFrame;
    job.request.extents = job.info.extents.value_or(FrameExtents {});
    job.request.maximizedNow = maximizedNow;
    job.request.wasMaximized = job.remembered.wasMaximized;
    job.write = WriteDecision::decide(job.request);
    if (!job.write) {
        job.error = AXError::other;
        return;
    }
    std::lock_guard lock(m_mutex);
    Move& memory = m_moves[job.window];
    if (job.position)
        memory.position = job.position;
    if (job.size)
        memory.size = job.size;
    memory.wasMaximized = memory.wasMaximized || maximizedNow;
    memory.at = std::chrono::steady_clock::now();
    if (!job.reuse) {
        memory.read = job.info;
        memory.readAt = memory.at;
    }
    if (memory.wasMaximized)
        memory.read.reset();
}

void X11Accessibility::send(X11Connection& c, FrameJob& job)
{
    const Atoms& a = c.atoms();
    const FrameWrite& write = *job.write;
    switch (write.send) {
    case FrameWrite::Send::nothing:
        return;
    case FrameWrite::Send::message: {
        // Position and size always together (X11Geometry.h).
        const std::uint32_t flags = write.gravity | moveX | moveY | moveWidth | moveHeight | (sourcePager << 12);
        sendToWindowManager(c, job.window, a.NET_MOVERESIZE_WINDOW,
            { flags, static_cast<std::uint32_t>(write.origin.x), static_cast<std::uint32_t>(write.origin.y),
                write.clientSize.width, write.clientSize.height });
        break;
    }
    case FrameWrite::Send::configure: {
        // A window gone meanwhile shows in the read that follows.
        const std::uint32_t values[] = { static_cast<std::uint32_t>(write.origin.x),
            static_cast<std::uint32_t>(write.origin.y), write.clientSize.width, write.clientSize.height };
        xcb_configure_window(c.get(), job.window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        break;
    }
    }
    if (write.putStateBack)
        changeMaximized(c, job.window, stateAdd);
}

void X11Accessibility::awaitAnswers(X11Connection& c, X11Connection& w, std::vector<FrameJob>& jobs, Answer answer,
    std::optional<std::chrono::steady_clock::time_point> limit, double readSeconds)
{
    const Atoms& a = c.atoms();
    const auto start = std::chrono::steady_clock::now();
    const auto awaited = std::count_if(jobs.begin(), jobs.end(), [](const FrameJob& j) { return j.waiting; });
    AnswerWait wait(0, static_cast<std::size_t>(awaited));
    auto until = [&] {
        const auto end = start + durationOf(wait.endsAt());
        return limit ? std::min(end, *limit) : end;
    };
    bool last = false;
    while (!last && !wait.isDone()) {
        // Woken by the window manager's answers, or to look again once a settle
        // time or the end of the wait has come.
        auto wakeAt = until();
        for (const FrameJob& job : jobs) {
            if (job.waiting && job.settleAt)
                wakeAt = std::min(wakeAt, *job.settleAt);
        }
        std::set<xcb_window_t> changed;
        w.awaitEvents(Deadline::after(std::chrono::duration<double>(wakeAt - std::chrono::steady_clock::now()).count()),
            [&](const xcb_generic_event_t& e) {
                if (const auto window = eventWindow(e))
                    changed.insert(*window);
            });
        const auto now = std::chrono::steady_clock::now();
        last = now >= until() || w.hasError();
        std::vector<FrameJob*> due;
        std::vector<xcb_window_t> windows;
        for (FrameJob& job : jobs) {
            const bool touched = changed.count(job.window) != 0;
            const bool settling = job.waiting && job.settleAt && now >= *job.settleAt;
            // One that answered already is followed too: it ends at its last frame.
            const bool followed = !job.waiting && touched && job.error == AXError::success && job.write;
            if ((job.waiting && (last || touched || settling)) || followed) {
                due.push_back(&job);
                windows.push_back(job.window);
            }
        }
        const auto infos
            = readClients(c, windows, ClientFields::frame | ClientFields::state, Deadline::after(readSeconds));
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (std::size_t i = 0; i < due.size(); ++i) {
            FrameJob& job = *due[i];
            const ClientInfo& info = infos[i];
            if (!job.waiting) {
                if (info.status == ReadStatus::ok)
                    job.info = info;
                continue;
            }
            if (info.status == ReadStatus::gone || info.status == ReadStatus::disconnected) {
                job.error = errorOf(info.status);
                job.waiting = false;
            } else if (info.status != ReadStatus::ok) {
                job.waiting = false; // no answer in time: the write itself went out
            } else {
                job.info = info;
                job.waiting = !answered(job, answer, a);
            }
            if (!job.waiting)
                wait.answered(at);
        }
    }
    for (FrameJob& job : jobs) {
        job.waiting = false;
        job.settleAt.reset();
    }
}

bool X11Accessibility::answered(FrameJob& job, Answer answer, const Atoms& a)
{
    const auto frame = job.info.frame();
    // The monitor the frame fills, as a window maximized there does.
    auto fillsMonitor = [&] {
        if (!frame || !job.visible)
            return false;
        const base::Rect r = job.request.coordinates.frameFromRoot(*frame);
        return std::any_of(job.visible->begin(), job.visible->end(),
            [&](const base::Rect& v) { return MaximizedDecision::fills(r, v); });
    };
    const auto now = std::chrono::steady_clock::now();
    auto settled = [&] {
        if (!job.settleAt)
            job.settleAt = now
                + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(extentsSettleSeconds));
        return now >= *job.settleAt;
    };
    // Maximized again: the state and the frame that fills the monitor, never
    // the moved frame in between. Some window managers set the state with a
    // frame computed from the old frame extents and correct it a moment later
    // (openbox), or put the two states in force one after the other (fluxbox):
    // it holds once it has held for a moment without a change.
    auto maximizedInForce = [&] {
        if (!fullyMaximizedIn(job.info, a) || !fillsMonitor()) {
            job.settleAt.reset();
            return false;
        }
        return settled();
    };
    switch (answer) {
    case Answer::stateOff:
    case Answer::unmaximized:
        if (maximizedIn(job.info, a))
            return false;
        // The frame extents change with the state, and some window managers
        // publish them a moment after it: wait for them, briefly.
        return job.info.extents != job.maximizedExtents || settled();
    case Answer::maximized:
        return maximizedInForce();
    case Answer::frame:
        if (frame && *frame != job.before)
            job.applied = *frame == job.write->wanted ? Applied::asked : Applied::otherwise;
        if (!job.write->putStateBack)
            return frame && (*frame == job.write->wanted || *frame != job.before);
        if (!maximizedInForce())
            return false;
        job.applied = Applied::asked;
        return true;
    }
    return true;
}

AXError X11Accessibility::setMaximized(X11Connection& c, xcb_window_t window, bool maximized, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    if (!windowManager(c, deadline).maximizedState)
        return AXError::attributeUnsupported;
    X11Connection* w = watchConnection();
    if (!w)
        return AXError::cannotComplete;
    const xcb_window_t windows[] = { window };
    watch(*w, windows, Watch::start);
    std::vector<FrameJob> jobs(1);
    FrameJob& job = jobs[0];
    job.window = window;
    job.info = readClient(c, window, ClientFields::frame | ClientFields::state, deadline);
    if (job.info.status != ReadStatus::ok || maximizedIn(job.info, a) == maximized) {
        watch(*w, windows, Watch::stop);
        return errorOf(job.info.status);
    }
    const auto layout = m_screens.layout();
    job.request.coordinates = layout->coordinates;
    job.visible = std::make_shared<const std::vector<base::Rect>>(layout->visibleFrames());
    job.maximizedExtents = job.info.extents;
    changeMaximized(*w, window, maximized ? stateAdd : stateRemove);
    w->flush();
    // Returns once the state is in force with its frame: a maximized window
    // fills its monitor; a window no longer maximized has its own frame
    // extents back (some window managers publish them a moment after the state).
    job.waiting = true;
    awaitAnswers(c, *w, jobs, maximized ? Answer::maximized : Answer::unmaximized, deadline.at(),
        deadline.remainingMilliseconds() / 1000.0);
    watch(*w, windows, Watch::stop);
    forgetSnapshot(window);
    return job.error;
}

X11Trust::X11Trust(X11Connection& connection)
    : m_connection(connection)
{
}

bool X11Trust::isTrusted(Prompt)
{
    return readWindowManagerPresence(m_connection, Deadline::after(2.0)).running();
}

void X11Trust::openAccessibilitySettings() { }

} // namespace platform::x11
