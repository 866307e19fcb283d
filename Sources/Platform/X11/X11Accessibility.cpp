#include "Platform/X11/X11Accessibility.h"

#include "Platform/X11/X11WindowManagerWatch.h"
#include "Platform/X11/X11Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <thread>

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

void activate(X11Connection& c, xcb_window_t window)
{
    sendToWindowManager(c, window, c.atoms().NET_ACTIVE_WINDOW, { sourcePager, XCB_CURRENT_TIME, 0 });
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

AXRead X11Accessibility::copy(const ElementRef& element, std::string_view attribute)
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
    X11Connection& c, const ElementRef& element, std::string_view attribute, const Deadline& deadline)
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
    X11Connection& c, const ElementRef& element, std::string_view attribute, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    const xcb_window_t window = windowOf(element);
    static constexpr std::string_view windowAttributes[]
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

AXError X11Accessibility::set(const ElementRef& element, std::string_view attribute, const AXValue& value)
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

AXError X11Accessibility::perform(const ElementRef& element, std::string_view action)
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
    const Atoms& a = c.atoms();
    const xcb_window_t window = windowOf(element);

    // What the other writes of the same change did (size, position, size come
    // in quick succession).
    const auto now = std::chrono::steady_clock::now();
    Move remembered;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_moves, [&](const auto& entry) {
            return std::chrono::duration<double>(now - entry.second.at).count() > moveMemorySeconds;
        });
        if (auto it = m_moves.find(window); it != m_moves.end())
            remembered = it->second;
    }
    const bool reuse = remembered.read && !remembered.wasMaximized
        && std::chrono::duration<double>(now - remembered.readAt).count() < readReuseSeconds;
    ClientInfo info
        = reuse ? *remembered.read : readClient(c, window, ClientFields::frame | ClientFields::state, deadline);
    if (info.status != ReadStatus::ok)
        return errorOf(info.status);
    const auto rootFrame = info.frame();
    if (!rootFrame)
        return AXError::other;
    const auto layout = m_screens.layout();
    const base::Rect current = layout->coordinates.frameFromRoot(*rootFrame);
    const base::Point origin = position ? *position : remembered.position.value_or(current.origin);
    const base::Size extent = size ? *size : remembered.size.value_or(current.size);
    const auto visible = layout->visibleFrames();

    const bool maximizedNow = maximizedIn(info, a);
    FrameWriteRequest request;
    request.target = base::Rect(origin, extent);
    request.frame = *rootFrame;
    request.extents = info.extents.value_or(FrameExtents {});
    request.maximizedNow = maximizedNow;
    request.wasMaximized = remembered.wasMaximized;
    request.coordinates = layout->coordinates;
    request.visibleFrames = visible;
    request.windowManager = windowManager(c, deadline);
    auto write = WriteDecision::decide(request);
    if (!write)
        return AXError::other;
    {
        std::lock_guard lock(m_mutex);
        Move& memory = m_moves[window];
        if (position)
            memory.position = position;
        if (size)
            memory.size = size;
        memory.wasMaximized = memory.wasMaximized || maximizedNow;
        memory.at = now;
        if (!reuse) {
            memory.read = info;
            memory.readAt = now;
        }
        if (memory.wasMaximized)
            memory.read.reset();
    }
    if (write->maximized == MaximizedMove::keep)
        return AXError::success;

    if (write->takeStateOff) {
        changeMaximized(c, window, stateRemove);
        c.flush();
        // The frame extents change with the state, and some window managers
        // publish them a moment after the state: wait for the state to go and
        // then, briefly, for the extents to change, so the frame lands where asked.
        const auto maximizedExtents = info.extents;
        std::optional<std::chrono::steady_clock::time_point> clearedAt;
        while (!deadline.passed()) {
            ClientInfo now = readClient(c, window, ClientFields::frame | ClientFields::state, deadline);
            if (now.status != ReadStatus::ok)
                return errorOf(now.status);
            info = std::move(now);
            if (!maximizedIn(info, a)) {
                const auto t = std::chrono::steady_clock::now();
                if (!clearedAt)
                    clearedAt = t;
                if (info.extents != maximizedExtents
                    || std::chrono::duration<double>(t - *clearedAt).count() >= extentsSettleSeconds)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        request.frame = info.frame().value_or(*rootFrame);
        request.extents = info.extents.value_or(FrameExtents {});
        request.maximizedNow = maximizedIn(info, a);
        request.wasMaximized = true;
        write = WriteDecision::decide(request);
        if (!write)
            return AXError::other;
    }

    const RootRect before = info.frame().value_or(*rootFrame);
    SendResult sent = sendAndAwait(c, window, *write, before, request.extents, deadline);
    if (sent.error == AXError::success && sent.applied == Applied::unchanged
        && write->send == FrameWrite::Send::message) {
        // Ignored: the other reference point, once, before the caller's read-back
        // calls the window refusing.
        request.form = WriteForm::clientCorner;
        if (const auto second = WriteDecision::decide(request); second && second->gravity != write->gravity)
            sent = sendAndAwait(c, window, *second, before, request.extents, deadline);
    }
    // A read made while the request was in flight must not answer the read-back.
    forgetSnapshot(window);
    return sent.error;
}

X11Accessibility::SendResult X11Accessibility::sendAndAwait(X11Connection& c, xcb_window_t window,
    const FrameWrite& write, const RootRect& before, const FrameExtents& extents, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    switch (write.send) {
    case FrameWrite::Send::nothing:
        return {};
    case FrameWrite::Send::message: {
        // Position and size always together (X11Geometry.h).
        const std::uint32_t flags = write.gravity | moveX | moveY | moveWidth | moveHeight | (sourcePager << 12);
        sendToWindowManager(c, window, a.NET_MOVERESIZE_WINDOW,
            { flags, static_cast<std::uint32_t>(write.origin.x), static_cast<std::uint32_t>(write.origin.y),
                write.clientSize.width, write.clientSize.height });
        break;
    }
    case FrameWrite::Send::configure: {
        const std::uint32_t values[] = { static_cast<std::uint32_t>(write.origin.x),
            static_cast<std::uint32_t>(write.origin.y), write.clientSize.width, write.clientSize.height };
        const auto cookie = xcb_configure_window_checked(c.get(), window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        const auto checked = c.check({ cookie }, deadline);
        if (checked.status == ReplyStatus::xError)
            return { isGone(checked.errorCode) ? AXError::invalidElement : AXError::other, Applied::unchanged };
        if (checked.status != ReplyStatus::ok)
            return { AXError::cannotComplete, Applied::unchanged };
        break;
    }
    }
    if (write.putStateBack)
        changeMaximized(c, window, stateAdd);
    c.flush();

    // The window manager applies the request when it gets to it: read until the
    // frame shows it, or shows that the window manager answered otherwise (a
    // clamped size, a nudged position), and, for a window maximized again, until
    // the state and its frame are in force. A refusal changes nothing and ends
    // the wait at the limit; the caller's read-back tells.
    const auto start = std::chrono::steady_clock::now();
    const Deadline limit
        = deadline.remainingMilliseconds() < appliedWaitSeconds * 1000 ? deadline : Deadline::after(appliedWaitSeconds);
    if (write.wanted == before && !write.putStateBack)
        return {}; // asked for what it has (the last write of a change, as a rule)
    std::optional<std::chrono::steady_clock::time_point> maximizedAt;
    Applied applied = Applied::unchanged;
    for (;;) {
        ClientInfo info = readClient(c, window, ClientFields::frame | ClientFields::state, limit);
        if (info.status == ReadStatus::gone || info.status == ReadStatus::disconnected)
            return { errorOf(info.status), Applied::unchanged };
        if (info.status != ReadStatus::ok)
            break; // the limit passed mid-read: the write itself went out
        const auto frame = info.frame();
        if (frame && *frame != before)
            applied = *frame == write.wanted ? Applied::asked : Applied::otherwise;
        if (!write.putStateBack) {
            if (frame && (*frame == write.wanted || *frame != before)) {
                // What this read saw serves the next write of the same change.
                std::lock_guard lock(m_mutex);
                if (auto it = m_moves.find(window); it != m_moves.end() && !it->second.wasMaximized) {
                    it->second.read = std::move(info);
                    it->second.readAt = std::chrono::steady_clock::now();
                }
                break;
            }
        } else if (maximizedIn(info, a)) {
            // The state is in force; its frame follows with the new extents.
            const auto t = std::chrono::steady_clock::now();
            if (!maximizedAt)
                maximizedAt = t;
            if (info.extents.value_or(FrameExtents {}) != extents
                || std::chrono::duration<double>(t - *maximizedAt).count() >= extentsSettleSeconds)
                break;
        }
        if (limit.passed())
            break;
        // Back to back at first (the window manager usually answers within a
        // round trip or two), then without hogging the server.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return { AXError::success, applied };
}

AXError X11Accessibility::setMaximized(X11Connection& c, xcb_window_t window, bool maximized, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    if (!windowManager(c, deadline).maximizedState)
        return AXError::attributeUnsupported;
    const ClientInfo info = readClient(c, window, ClientFields::frame | ClientFields::state, deadline);
    if (info.status != ReadStatus::ok)
        return errorOf(info.status);
    if (maximizedIn(info, a) == maximized)
        return AXError::success;
    changeMaximized(c, window, maximized ? stateAdd : stateRemove);
    c.flush();
    // Returns once the state is in force and its frame extents have followed
    // (some window managers publish them a moment after the state).
    const Deadline limit
        = deadline.remainingMilliseconds() < appliedWaitSeconds * 1000 ? deadline : Deadline::after(appliedWaitSeconds);
    std::optional<std::chrono::steady_clock::time_point> changedAt;
    while (!limit.passed()) {
        const ClientInfo now = readClient(c, window, ClientFields::frame | ClientFields::state, limit);
        if (now.status == ReadStatus::gone || now.status == ReadStatus::disconnected)
            return errorOf(now.status);
        if (now.status != ReadStatus::ok)
            break;
        if (maximizedIn(now, a) == maximized) {
            const auto t = std::chrono::steady_clock::now();
            if (!changedAt)
                changedAt = t;
            if (now.extents != info.extents
                || std::chrono::duration<double>(t - *changedAt).count() >= extentsSettleSeconds)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    forgetSnapshot(window);
    return AXError::success;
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
