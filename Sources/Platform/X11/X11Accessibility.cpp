/*
 * Answers accessibility reads and writes about applications and windows by asking the X server
 * over the calling thread's own connection. A single read goes from copy through copyFrom to the
 * code for the element's kind, and window attributes come from a short-lived snapshot; batch reads
 * use entries prepared ahead where they can. Writes drop the cached state of the window, then go
 * to the frame writer or to the window manager as messages. Caches, time limits and the table of
 * window processes are shared between threads under m_mutex, which is released before the server
 * is asked.
 */
#include "Platform/X11/X11Accessibility.h"

#include "Platform/X11/X11WindowManager.h"
#include "Platform/X11/X11Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace platform::x11 {

namespace {

// The value WM_CHANGE_STATE carries to ask for a window to be iconified (ICCCM's IconicState).
constexpr std::uint32_t iconicState = 3;
// The remove and add actions of a _NET_WM_STATE message. Both name the wanted end state, so
// sending the same request twice does not flip the window back.
constexpr std::uint32_t stateOff = 0, stateOn = 1;
// The detail field of _NET_RESTACK_WINDOW, which uses the same numbers as the X stack modes.
constexpr std::uint32_t stackAbove = 0;

AXRead failed(AXError error)
{
    return { {}, error };
}

// Narrows the element's id to the 32 bits of an X window id. Callers check first that the element
// is a window, because other kinds do not carry one.
xcb_window_t windowOf(const ElementRef& element)
{
    return static_cast<xcb_window_t>(element.id);
}

// "AXSubrole" from the window's type: a normal window, or an untyped one that
// is no one's transient, is a standard window.
const char* subroleOf(const ClientInfo& info, const Atoms& a)
{
    switch (info.kind(a)) {
    case WindowKind::normal:
        return ax::subrole::standardWindow;
    case WindowKind::untyped:
        return info.transientFor ? ax::subrole::dialog : ax::subrole::standardWindow;
    case WindowKind::dialog:
        return ax::subrole::dialog;
    case WindowKind::utility:
        return ax::subrole::floatingWindow;
    case WindowKind::dock:
    case WindowKind::desktop:
    case WindowKind::other:
        return ax::subrole::unknown;
    }
    // Reached only if the kind holds a value outside the enumerators. With no default in the
    // switch, a compiler can warn when a new kind is added.
    return ax::subrole::unknown;
}

// Asked for by the user's input at `time` (a pager's request, as EWMH has it).
void activate(X11Connection& c, xcb_window_t window, xcb_timestamp_t time)
{
    // The final 0 says that the requester has no active window of its own. Callers flush the
    // connection afterwards.
    sendToWindowManager(c, window, c.atoms().NET_ACTIVE_WINDOW, { pagerSource, time, 0 });
}

} // namespace

X11Accessibility::X11Accessibility(X11ThreadConnections& connections, X11Screens& screens, const X11UserTime& userTime)
    : m_connections(connections)
    , m_screens(screens)
    , m_userTime(userTime)
{
}

X11Accessibility::~X11Accessibility() = default;

// Nothing is asked of the server here, so a pid without windows also gives an element; reading its
// windows then gives an empty list, not an error.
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
    // NaN, infinity and negative numbers make no usable deadline, so the limit set before stays in
    // force. Zero is accepted.
    if (!std::isfinite(seconds) || seconds < 0)
        return;
    std::lock_guard lock(m_mutex);
    switch (element.kind) {
    case ElementRef::Kind::systemWide:
        m_systemTimeout = seconds;
        return;
    case ElementRef::Kind::application:
        // An application whose limit equals the system-wide one has no entry, so it follows later
        // changes of that limit. With a system limit of 2, setting 2 removes the entry and setting
        // 0.5 stores one.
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

// The nearest limit wins: the window's own, then its application's, then the system-wide one. With
// 2 s system-wide, 1 s for the application and 0.25 s for one window, that window gets 0.25 s and
// its siblings 1 s. The time runs from this call, so an operation takes its deadline once and
// passes it on to every step.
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
    // Id 0 is X's "no window", and the upper bound keeps the cast below exact: 4194307 is returned
    // as it is, 4294967296 is refused. The server is not asked, so success does not mean that the
    // window still exists.
    if (window.kind != ElementRef::Kind::window || window.id == 0 || window.id > UINT32_MAX)
        return { AXError::other, 0 };
    return { AXError::success, static_cast<std::uint32_t>(window.id) };
}

AXRead X11Accessibility::copy(const ElementRef& element, AXAttribute attribute)
{
    // Without a connection for this thread nothing can be read, which is reported like a server
    // that does not answer.
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return failed(AXError::cannotComplete);
    AXRead read = copyFrom(*c, element, attribute, deadlineFor(element));
    // A read that could not complete is remembered for this connection, so that the next
    // pingServer on the same thread can report it.
    noteHeld(*c, read.error);
    return read;
}

// Marks the connection only for cannotComplete; other errors are answers about the element and say
// nothing about the server. The pointer serves just as a key in the set, and pingServer removes it
// again.
void X11Accessibility::noteHeld(const X11Connection& c, AXError error)
{
    if (error != AXError::cannotComplete)
        return;
    std::lock_guard lock(m_mutex);
    m_held.insert(&c);
}

// Sends the read to the code for the element's kind. The system-wide element has no readable
// attributes; it serves to set the default time limit.
AXRead X11Accessibility::copyFrom(
    X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline)
{
    switch (element.kind) {
    case ElementRef::Kind::application:
        return copyApplication(c, element, attribute, deadline);
    case ElementRef::Kind::window:
        return copyWindow(c, element, attribute, deadline);
    case ElementRef::Kind::systemWide:
        return failed(AXError::attributeUnsupported);
    case ElementRef::Kind::child:
        return failed(AXError::invalidElement); // windows here have no children
    }
    return failed(AXError::other);
}

// The role is fixed and needs no request. Frontmost compares the pid of the active window's
// process with the element's, and the window list has its own method.
AXRead X11Accessibility::copyApplication(
    X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline)
{
    const std::int32_t pid = base::raw(element.pid);
    if (attribute == AXAttribute::role)
        return { AXValue(ax::role::application), AXError::success };
    if (attribute == AXAttribute::frontmost) {
        const RootState root = readRoot(c, RootFields::activeWindow, deadline);
        if (root.status != ReadStatus::ok)
            return failed(errorOf(root.status));
        // With no active window, or one whose pid is not known, the answer is false and not an
        // error. Only a timeout or a lost connection while reading that window fails the read.
        bool frontmost = false;
        if (root.activeWindow) {
            const ClientInfo active = readClient(c, *root.activeWindow, ClientFields::pid, deadline);
            if (active.status == ReadStatus::timedOut || active.status == ReadStatus::disconnected)
                return failed(errorOf(active.status));
            frontmost = active.pid == pid;
        }
        return { AXValue(frontmost), AXError::success };
    }
    if (attribute != AXAttribute::windows)
        return failed(AXError::attributeUnsupported);
    return applicationWindows(c, element, deadline);
}

// Works in three rounds under one deadline: the client list, the pids of clients not yet in
// m_pids, then desktop and map state of the windows that belong to the process. With 40 clients
// listed and 38 pids known, the second round asks about two windows.
AXRead X11Accessibility::applicationWindows(X11Connection& c, const ElementRef& element, const Deadline& deadline)
{
    const std::int32_t pid = base::raw(element.pid);
    const RootState root = readRoot(c, RootFields::clients | RootFields::currentDesktop, deadline);
    if (root.status != ReadStatus::ok)
        return failed(errorOf(root.status));
    const std::set<xcb_window_t> listed(root.clients.begin(), root.clients.end());

    // A window's process does not change: each client's is read once, while it
    // is listed. Scanning every application would otherwise read every client's.
    std::vector<xcb_window_t> unknown;
    {
        std::lock_guard lock(m_mutex);
        // Forgetting windows that are no longer listed also helps when X hands out an id again:
        // the new window is not credited to the old process.
        std::erase_if(m_pids, [&](const auto& entry) { return !listed.count(entry.first); });
        // Limits and snapshots of windows that no longer exist are forgotten too.
        std::erase_if(m_windowTimeouts, [&](const auto& entry) {
            // The range test must come before the cast, or a larger key could be cut down to the
            // id of a listed window and be kept.
            return entry.first > UINT32_MAX || !listed.count(static_cast<xcb_window_t>(entry.first));
        });
        std::erase_if(m_snapshots, [&](const auto& entry) { return !listed.count(entry.first); });
        std::erase_if(m_prepared, [&](const auto& entry) { return !listed.count(entry.first); });
        for (const xcb_window_t w : root.clients) {
            if (!m_pids.count(w))
                unknown.push_back(w);
        }
    }
    const auto learned = readClients(c, unknown, ClientFields::pid, deadline);
    std::vector<xcb_window_t> own;
    {
        // The lock was released during the read, so other threads may have changed the table
        // meanwhile; the answers are merged into it and the selection below looks each window up
        // again. Pids stored before a failed answer stay, so the next attempt has fewer to ask
        // for.
        std::lock_guard lock(m_mutex);
        for (const ClientInfo& info : learned) {
            if (info.status == ReadStatus::timedOut || info.status == ReadStatus::disconnected)
                return failed(errorOf(info.status));
            // A process not known yet (no _NET_WM_PID set so far, no answer from
            // the server) is asked again next time.
            if (info.status == ReadStatus::ok && info.pid)
                m_pids[info.window] = *info.pid;
        }
        // Goes through the client list and not the table, which keeps the window manager's order.
        // The search in own drops a window that is listed twice.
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
        // The window's desktop is compared with the root state read at the start, which is why
        // currentDesktop was asked for there and desktop and mapState here.
        if (info.status == ReadStatus::ok && info.onShownDesktop(root))
            windows.push_back(ElementRef::window(element.pid, info.window));
    }
    return { AXValue(std::move(windows)), AXError::success };
}

AXRead X11Accessibility::copyWindow(
    X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline)
{
    // Unsupported attributes are refused before the snapshot is touched, so they cost no request.
    // It also means that only main and focused can reach the default of the second switch; an
    // attribute added here needs a case there.
    switch (attribute) {
    case AXAttribute::role:
    case AXAttribute::children:
    case AXAttribute::subrole:
    case AXAttribute::title:
    case AXAttribute::position:
    case AXAttribute::size:
    case AXAttribute::minimized:
    case AXAttribute::fullScreen:
    case AXAttribute::main:
    case AXAttribute::focused:
    case AXAttribute::maximized:
        break;
    default:
        return failed(AXError::attributeUnsupported);
    }
    const Atoms& a = c.atoms();
    const xcb_window_t window = windowOf(element);
    // Each attribute has its own bit in what a snapshot served.
    const ClientInfo info = snapshot(c, window, 1u << static_cast<unsigned>(attribute), deadline);
    // Role and children have fixed answers but still pass this check, so a window found to be gone
    // gives an error instead of a constant.
    if (info.status != ReadStatus::ok)
        return failed(errorOf(info.status));
    const auto answer = [](AXValue value) { return AXRead { std::move(value), AXError::success }; };
    switch (attribute) {
    case AXAttribute::role:
        return answer(ax::role::window);
    case AXAttribute::children:
        return answer(AXValue::Elements {});
    case AXAttribute::subrole:
        return answer(subroleOf(info, a));
    // A window without a title reads as an empty string, not as an error.
    case AXAttribute::title:
        return answer(info.title.value_or(std::string()));
    case AXAttribute::position:
    case AXAttribute::size: {
        const auto frame = info.frame();
        if (!frame)
            return failed(AXError::other);
        // The frame is in root window coordinates, and the current screen layout converts it to
        // those the callers use. Position and size both come from this one converted rectangle.
        const base::Rect r = m_screens.layout()->coordinates.frameFromRoot(*frame);
        return attribute == AXAttribute::position ? answer(r.origin) : answer(r.size);
    }
    case AXAttribute::minimized:
        return answer(info.hasState(a.NET_WM_STATE_HIDDEN));
    case AXAttribute::fullScreen:
        return answer(info.hasState(a.NET_WM_STATE_FULLSCREEN));
    case AXAttribute::maximized:
        return answer(maximizedIn(info, a));
    default: {
        // "AXMain", "AXFocused": the window manager's active window.
        const RootState root = readRoot(c, RootFields::activeWindow, deadline);
        if (root.status != ReadStatus::ok)
            return failed(errorOf(root.status));
        // activeWindow is optional, and an empty one compares unequal to any window, so "no active
        // window" reads as false.
        return answer(root.activeWindow == window);
    }
    }
}

AXWindowRead X11Accessibility::readWindow(const ElementRef& element, const AXWindowFields& fields)
{
    // A batch of one. Taking the front is valid because readWindows returns exactly one entry for
    // each element.
    return std::move(readWindows(std::span(&element, 1), fields).front());
}

// Translates the asked fields into what must be read from the client. The three state flags share
// one bit, so asking for title, minimized and maximized gives title and state; asking for nothing
// gives 0.
std::uint32_t X11Accessibility::clientFieldsFor(const AXWindowFields& fields)
{
    std::uint32_t client = 0;
    if (fields.title)
        client |= ClientFields::title;
    if (fields.frame)
        client |= ClientFields::frame;
    if (fields.minimized || fields.fullScreen || fields.maximized)
        client |= ClientFields::state;
    return client;
}

// Reads several windows in one batch and leaves the results in m_prepared, where readWindows picks
// each up once. It reports no error itself: a window that could not be read gets no new entry and
// is read again when it is asked for.
void X11Accessibility::prepareWindowReads(std::span<const ElementRef> elements, const AXWindowFields& fields)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return;
    const std::uint32_t asked = clientFieldsFor(fields);
    // The frame and state this thread's listing had a moment ago are taken as
    // they are; the rest is read.
    const bool listedServes = m_listed && (asked & ~(ClientFields::frame | ClientFields::state)) == 0;
    std::vector<ClientInfo> infos;
    std::vector<xcb_window_t> windows;
    std::optional<Deadline> deadline;
    for (const ElementRef& element : elements) {
        if (element.kind != ElementRef::Kind::window)
            continue;
        // The listing can serve frame and state only. Asking for frame and minimized may be met
        // from it, while adding the title sends every window to the server. A window the listing
        // does not have falls through to the read below.
        if (listedServes) {
            if (std::optional<ClientInfo> info = m_listed(*c, windowOf(element), snapshotSeconds)) {
                infos.push_back(std::move(*info));
                continue;
            }
        }
        // The batch shares one deadline, the latest of its windows: limits of 0.5 s and 2 s give 2
        // s for both.
        const Deadline own = deadlineFor(element);
        if (!deadline || own.at() > deadline->at())
            deadline = own;
        windows.push_back(windowOf(element));
    }
    // One window's read gains nothing by being made ahead.
    if (windows.size() > 1) {
        // The list is not empty here, so the loop above has set the deadline.
        std::vector<ClientInfo> read = readClients(*c, windows, asked, *deadline);
        std::move(read.begin(), read.end(), std::back_inserter(infos));
    }
    // Taken after the reads, so the time spent waiting for the server does not count against the
    // freshness of the entries.
    const auto now = std::chrono::steady_clock::now();
    // Only collected under the lock; noteHeld takes m_mutex itself and so is called after the
    // scope has ended.
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        // Each entry keeps the set of fields it was read with, so that readWindows can tell
        // whether it covers a later request.
        for (const ClientInfo& info : infos) {
            if (info.status == ReadStatus::ok)
                m_prepared[info.window] = { info, asked, now };
            held = held || info.status == ReadStatus::timedOut;
        }
    }
    if (held)
        noteHeld(*c, AXError::cannotComplete);
}

// Fills one result per element, at the element's index. Prepared windows are answered at once and
// the rest go into one batch. For window A (prepared), an application and window B, windows holds
// B and asked holds 2, so the batch's only answer lands in reads[2].
std::vector<AXWindowRead> X11Accessibility::readWindows(
    std::span<const ElementRef> elements, const AXWindowFields& fields)
{
    std::vector<AXWindowRead> reads(elements.size());
    std::vector<xcb_window_t> windows;
    std::vector<std::size_t> asked; // the element each window stands for
    std::optional<Deadline> deadline;
    // What was read ahead for a window, taken once while fresh and holding
    // every field asked for.
    const std::uint32_t needed = clientFieldsFor(fields);
    const auto prepared = [&](xcb_window_t window) -> std::optional<ClientInfo> {
        std::lock_guard lock(m_mutex);
        const auto found = m_prepared.find(window);
        if (found == m_prepared.end())
            return std::nullopt;
        // Every needed bit must be present: an entry read with title and frame serves a request
        // for the frame, but not one for the state.
        const bool fresh = (found->second.fields & needed) == needed
            && std::chrono::duration<double>(std::chrono::steady_clock::now() - found->second.at).count()
                < snapshotSeconds;
        std::optional<ClientInfo> info = fresh ? std::optional(std::move(found->second.info)) : std::nullopt;
        // The entry goes even when it was too old or lacked a field, so a repeated read of the
        // window asks the server. The info has to be moved out first, since erasing ends the
        // iterator.
        m_prepared.erase(found);
        return info;
    };
    X11Connection* c = m_connections.forThisThread();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementRef& element = elements[i];
        if (element.kind != ElementRef::Kind::window) {
            // Applications have none of these attributes; windows here have no children.
            if (element.kind == ElementRef::Kind::child)
                reads[i].error = AXError::invalidElement;
            continue;
        }
        // Without a connection the prepared entries are left alone, and the windows are collected
        // to be reported as cannotComplete below.
        if (c) {
            if (const std::optional<ClientInfo> info = prepared(windowOf(element))) {
                reads[i] = windowRead(*c, *info, fields);
                continue;
            }
        }
        const Deadline own = deadlineFor(element);
        if (!deadline || own.at() > deadline->at())
            deadline = own;
        windows.push_back(windowOf(element));
        asked.push_back(i);
    }
    if (windows.empty())
        return reads;
    if (!c) {
        for (const std::size_t i : asked)
            reads[i].error = AXError::cannotComplete;
        return reads;
    }
    // Asks for the fixed set windowReadFields, whatever fields the caller chose; windowRead then
    // hands out only the chosen ones. Answers are matched to windows by position.
    const std::vector<ClientInfo> infos = readClients(*c, windows, windowReadFields, *deadline);
    for (std::size_t k = 0; k < infos.size(); ++k)
        reads[asked[k]] = windowRead(*c, infos[k], fields);
    return reads;
}

// Turns one client's state into a result, for prepared and freshly read windows alike. Fields not
// asked for stay unset. A window without a frame leaves position and size unset and sets no error,
// unlike copyWindow, which fails such a read.
AXWindowRead X11Accessibility::windowRead(X11Connection& c, const ClientInfo& info, const AXWindowFields& fields)
{
    AXWindowRead read;
    if (info.status != ReadStatus::ok) {
        read.error = errorOf(info.status);
        noteHeld(c, read.error);
        return read;
    }
    const Atoms& a = c.atoms();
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

// Lets a run of reads of different attributes share one server read, while asking for the same
// attribute again forces a new one. Position, size, position: the first reads the server, the
// second is served from the snapshot, and the third finds its bit already set and reads again. A
// caller polling one attribute therefore sees changes.
ClientInfo X11Accessibility::snapshot(
    X11Connection& c, xcb_window_t window, std::uint32_t attribute, const Deadline& deadline)
{
    // Taken before the read, so the snapshot's age includes the time the server needed to answer.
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
        // A new snapshot starts with just this attribute marked as served.
        m_snapshots[window] = { info, now, attribute };
    }
    return info;
}

// Called around writes so that a later read goes to the server. The pid table is left alone, as a
// write does not change whose window it is.
void X11Accessibility::forgetSnapshot(xcb_window_t window)
{
    std::lock_guard lock(m_mutex);
    m_snapshots.erase(window);
    m_prepared.erase(window);
}

void X11Accessibility::windowChanged(xcb_window_t window, WindowChange change)
{
    std::lock_guard lock(m_mutex);
    m_snapshots.erase(window);
    m_prepared.erase(window);
    // Only destruction ends a window's tie to its process; after it the id may come back for
    // another one.
    if (change == WindowChange::destroyed)
        m_pids.erase(window);
}

AXError X11Accessibility::set(const ElementRef& element, AXAttribute attribute, const AXValue& value)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return AXError::cannotComplete;
    const Deadline deadline = deadlineFor(element);
    if (element.kind == ElementRef::Kind::application)
        return setApplication(*c, element, attribute, value, deadline);
    if (element.kind != ElementRef::Kind::window)
        return element.kind == ElementRef::Kind::child ? AXError::invalidElement : AXError::attributeUnsupported;

    const xcb_window_t window = windowOf(element);
    // Dropped before anything is sent, so a read-back after this call does not get the state from
    // before the write.
    forgetSnapshot(window);
    if (attribute == AXAttribute::position) {
        const auto point = value.point();
        // A value of the wrong type is answered with an error and nothing is sent; the size and
        // flag cases below do the same.
        return point ? move(*c, element, *point, std::nullopt, deadline) : AXError::other;
    }
    if (attribute == AXAttribute::size) {
        const auto size = value.size();
        return size ? move(*c, element, std::nullopt, *size, deadline) : AXError::other;
    }
    if (attribute == AXAttribute::maximized) {
        const auto flag = value.flag();
        if (!flag)
            return AXError::other;
        const AXError error = m_writer.setMaximized(*c, window, *flag, deadline);
        // Dropped a second time because another thread may have stored a snapshot while
        // setMaximized was at work.
        forgetSnapshot(window);
        return error;
    }
    if (attribute != AXAttribute::minimized && attribute != AXAttribute::main && attribute != AXAttribute::focused
        && attribute != AXAttribute::fullScreen)
        return AXError::attributeUnsupported;
    const auto flag = value.flag();
    return flag ? setWindowFlag(*c, window, attribute, *flag, deadline) : AXError::other;
}

AXError X11Accessibility::setApplication(
    X11Connection& c, const ElementRef& element, AXAttribute attribute, const AXValue& value, const Deadline& deadline)
{
    if (attribute != AXAttribute::frontmost)
        return AXError::attributeUnsupported;
    const auto flag = value.flag();
    if (!flag)
        return AXError::other;
    // Clearing frontmost is accepted without any effect; another application comes forward only
    // when it is asked to.
    if (!*flag)
        return AXError::success;
    // The application's topmost window on this desktop comes forward.
    const RootState root = readRoot(c, RootFields::stacking | RootFields::currentDesktop, deadline);
    if (root.status != ReadStatus::ok)
        return errorOf(root.status);
    const auto infos
        = readClients(c, root.stacking, ClientFields::pid | ClientFields::desktop | ClientFields::mapState, deadline);
    // The stacking list runs from bottom to top, so walking it backwards meets the topmost window
    // first. With A, B, C stacked and A and B belonging to the application, B is activated.
    // Windows that could not be read are passed over, and if none fits the result is an error.
    for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
        if (it->status == ReadStatus::ok && it->pid == base::raw(element.pid) && it->onShownDesktop(root)) {
            activate(c, it->window, m_userTime.latest());
            c.flush();
            return AXError::success;
        }
    }
    return AXError::other;
}

AXError X11Accessibility::setWindowFlag(
    X11Connection& c, xcb_window_t window, AXAttribute attribute, bool flag, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    // Only the status of this read is used: it shows that the window still exists, since the
    // messages below bring no answer of their own.
    const ClientInfo info = readClient(c, window, ClientFields::mapState, deadline);
    if (info.status != ReadStatus::ok)
        return errorOf(info.status);
    switch (attribute) {
    case AXAttribute::minimized:
        // ICCCM defines WM_CHANGE_STATE for iconifying only, so the way back is a request to
        // activate the window.
        if (flag)
            sendToWindowManager(c, window, a.WM_CHANGE_STATE, { iconicState });
        else
            activate(c, window, m_userTime.latest()); // shows it again, maximized or not as it was
        break;
    case AXAttribute::fullScreen:
        // The data are the action, the state to change, an unused second state and the source of
        // the request.
        sendToWindowManager(
            c, window, a.NET_WM_STATE, { flag ? stateOn : stateOff, a.NET_WM_STATE_FULLSCREEN, 0, pagerSource });
        break;
    default: // "AXMain", "AXFocused": the window manager's active window
        // Clearing main or focused sends nothing and still succeeds, as for an application's
        // frontmost.
        if (flag)
            activate(c, window, m_userTime.latest());
        break;
    }
    // xcb keeps requests in a buffer, and without the flush the message could wait there until
    // some later request. Success means that the request was sent, not that the window manager has
    // acted on it.
    c.flush();
    return AXError::success;
}

// Raises a window without asking for it to be activated. Kind and action are checked before the
// connection is fetched, so unsupported calls cost no request.
AXError X11Accessibility::perform(const ElementRef& element, AXAction action)
{
    if (element.kind != ElementRef::Kind::window)
        return element.kind == ElementRef::Kind::child ? AXError::invalidElement : AXError::other;
    if (action != AXAction::raise)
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
    // A window manager that supports the message gets it with no sibling, which means above all
    // others. Otherwise the frame window is restacked directly: a client placed inside a frame
    // would only change its order within that frame.
    if (m_windowManager.info(*c, deadline).restackMessage) {
        sendToWindowManager(*c, window, c->atoms().NET_RESTACK_WINDOW, { pagerSource, XCB_WINDOW_NONE, stackAbove });
    } else {
        const auto frame = frameWindowOf(*c, window, deadline);
        if (!frame)
            return AXError::invalidElement;
        // The value list holds one entry for each bit set in the mask, here just the stack mode.
        const std::uint32_t above[] = { XCB_STACK_MODE_ABOVE };
        xcb_configure_window(c->get(), *frame, XCB_CONFIG_WINDOW_STACK_MODE, above);
    }
    c->flush();
    return AXError::success;
}

AXError X11Accessibility::move(X11Connection& c, const ElementRef& element, std::optional<base::Point> position,
    std::optional<base::Size> size, const Deadline& deadline)
{
    const X11FrameWriter::Request request { windowOf(element), position, size, deadline };
    // The element's deadline is also the limit of the whole write, as there is only one request;
    // setFrames passes no overall limit. One request gives one answer, so front is valid.
    const X11FrameWriter::Written written = m_writer.write(c, { &request, 1 }, deadline.at()).front();
    // A read made while the request was in flight must not answer the read-back.
    forgetSnapshot(request.window);
    return written.error;
}

// Tells whether the server is answering. A timeout noted earlier on this connection decides the
// result without a request; otherwise one round trip is made within the given seconds.
AXError X11Accessibility::pingServer(float seconds)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return AXError::cannotComplete;
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        // Erasing takes the mark away as it is read, so one noted timeout fails one ping and the
        // next ping asks the server again.
        held = m_held.erase(c) > 0;
    }
    // A read that timed out was kept waiting by the server, whoever's window
    // it read: no application answers a read here.
    if (held)
        return AXError::cannotComplete;
    // The focus itself is not used. The request is small and changes nothing, and the server
    // handles a connection's requests in order, so a reply shows that it has worked through those
    // sent before.
    const auto cookie = xcb_get_input_focus(c->get());
    return c->reply<xcb_get_input_focus_reply_t>(cookie.sequence, Deadline::after(seconds)).ok()
        ? AXError::success
        : AXError::cannotComplete;
}

// Writes many frames in one batch and returns one result per change, at the same index. For window
// A, an application and window B, requests holds A and B and written holds 0 and 2, so the second
// answer goes to results[2].
std::vector<AXFrameResult> X11Accessibility::setFrames(std::span<const AXFrameChange> changes)
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return std::vector<AXFrameResult>(changes.size(), AXFrameResult { AXError::cannotComplete, std::nullopt });
    std::vector<AXFrameResult> results(changes.size());
    std::vector<X11FrameWriter::Request> requests;
    std::vector<std::size_t> written; // the change each request stands for
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ElementRef& element = changes[i].window;
        if (element.kind != ElementRef::Kind::window) {
            results[i].error
                = element.kind == ElementRef::Kind::child ? AXError::invalidElement : AXError::attributeUnsupported;
            continue;
        }
        // Each window is forgotten before the write and again after it, since a read on another
        // thread may store a state from the middle of the batch.
        forgetSnapshot(windowOf(element));
        requests.push_back({ windowOf(element), changes[i].position, changes[i].size, deadlineFor(element) });
        written.push_back(i);
    }
    // A batch is many calls: it waits as long as its windows keep answering.
    const std::vector<X11FrameWriter::Written> answers = m_writer.write(*c, requests, std::nullopt);
    std::vector<ClientInfo> read;
    read.reserve(answers.size());
    for (const X11FrameWriter::Written& answer : answers) {
        // Only successful answers that carry a frame sequence are handed on to the listeners of
        // framesRead.
        if (answer.error == AXError::success && answer.info.status == ReadStatus::ok && answer.info.frameSequence != 0)
            read.push_back(answer.info);
    }
    // m_mutex is not held here, so a listener may call methods of this class that take it. The
    // signal is sent even when no answer qualified.
    framesRead.emit(*c, read);
    // Fetched once after the writes, so all frames of the batch are converted with the same screen
    // layout.
    const auto layout = m_screens.layout();
    for (std::size_t k = 0; k < answers.size(); ++k) {
        forgetSnapshot(requests[k].window);
        AXFrameResult& result = results[written[k]];
        result.error = answers[k].error;
        // What the batch read when the window answered: what a read now would see.
        const ClientInfo& info = answers[k].info;
        // The frame is also returned when the write failed but the window could still be read, so
        // the caller learns where it really is. For invalidElement no frame is given.
        if (result.error != AXError::invalidElement && info.status == ReadStatus::ok) {
            if (const auto frame = info.frame())
                result.frame = layout->coordinates.frameFromRoot(*frame);
        }
    }
    return results;
}

X11Trust::X11Trust(X11Connection& connection)
    : m_connection(connection)
{
}

// Here trust means that a window manager is running, since it carries out most of the requests
// sent above. The prompt argument is ignored, and the call may wait up to two seconds.
bool X11Trust::isTrusted(Prompt)
{
    const WindowManagerPresence now = readWindowManagerPresence(m_connection, Deadline::after(2.0));
    // A server that does not answer in time (another client holds its grab,
    // as a window manager does while monitors change, or it is slow under
    // load) tells nothing about the window manager: the last answer stands.
    if (!now.timedOut)
        m_running = now.running();
    return m_running;
}

void X11Trust::openAccessibilitySettings() { }

} // namespace platform::x11
