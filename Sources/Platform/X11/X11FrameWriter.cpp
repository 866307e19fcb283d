#include "Platform/X11/X11FrameWriter.h"

#include "Platform/AnswerWait.h"

#include <algorithm>
#include <set>

namespace platform::x11 {

namespace {

constexpr std::uint32_t moveX = 1u << 8, moveY = 1u << 9, moveWidth = 1u << 10, moveHeight = 1u << 11;
constexpr std::uint32_t stateRemove = 0, stateAdd = 1;
// How long to wait for new frame extents once a window is no longer maximized.
constexpr double extentsSettleSeconds = 0.05;

// Same edges within `tolerance` on every side.
bool edgesWithin(const base::Rect& a, const base::Rect& b, double tolerance)
{
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance
        && std::abs(a.maxX() - b.maxX()) <= tolerance && std::abs(a.maxY() - b.maxY()) <= tolerance;
}

// Both states, as a write that maximizes asks for: some window managers put
// them in force one after the other.
bool fullyMaximizedIn(const ClientInfo& info, const Atoms& a)
{
    return info.hasState(a.NET_WM_STATE_MAXIMIZED_VERT) && info.hasState(a.NET_WM_STATE_MAXIMIZED_HORZ);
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
        { action, a.NET_WM_STATE_MAXIMIZED_VERT, a.NET_WM_STATE_MAXIMIZED_HORZ, pagerSource });
}

} // namespace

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

bool maximizedIn(const ClientInfo& info, const Atoms& a)
{
    return info.hasState(a.NET_WM_STATE_MAXIMIZED_VERT) || info.hasState(a.NET_WM_STATE_MAXIMIZED_HORZ);
}

void PrintTo(MaximizedMove move, std::ostream* os)
{
    switch (move) {
    case MaximizedMove::plain:
        *os << "plain";
        return;
    case MaximizedMove::keep:
        *os << "keep";
        return;
    case MaximizedMove::unmaximize:
        *os << "unmaximize";
        return;
    case MaximizedMove::remaximize:
        *os << "remaximize";
        return;
    }
}

bool MaximizedDecision::fills(const base::Rect& target, const base::Rect& visible)
{
    return edgesWithin(target, visible, tolerance);
}

MaximizedMove MaximizedDecision::decide(bool maximized, bool maximizedNow, const base::Rect& target,
    const base::Rect& current, std::span<const base::Rect> visibleFrames)
{
    if (!maximized && !maximizedNow)
        return MaximizedMove::plain;
    const bool fillsSome = std::any_of(
        visibleFrames.begin(), visibleFrames.end(), [&](const base::Rect& v) { return fills(target, v); });
    if (!fillsSome)
        return MaximizedMove::unmaximize;
    if (maximizedNow && edgesWithin(current, target, tolerance))
        return MaximizedMove::keep;
    return MaximizedMove::remaximize;
}

void PrintTo(WriteForm form, std::ostream* os)
{
    *os << (form == WriteForm::frameCorner ? "frameCorner" : "clientCorner");
}

std::optional<FrameWrite> WriteDecision::decide(const FrameWriteRequest& r)
{
    FrameWrite write;
    const bool maximizedNow = r.windowManager.maximizedState && r.maximizedNow;
    const bool wasMaximized = r.windowManager.maximizedState && (r.wasMaximized || r.maximize);
    if (r.windowManager.running) {
        write.maximized = MaximizedDecision::decide(wasMaximized || maximizedNow, maximizedNow, r.target,
            r.coordinates.frameFromRoot(r.frame), r.visibleFrames);
    }
    if (write.maximized == MaximizedMove::keep)
        return write;
    write.takeStateOff = maximizedNow
        && (write.maximized == MaximizedMove::unmaximize || write.maximized == MaximizedMove::remaximize);
    write.putStateBack = write.maximized == MaximizedMove::remaximize;

    const FrameExtents extents = r.windowManager.running ? r.extents : FrameExtents {};
    const base::Point frameOrigin = r.coordinates.frameOriginToRoot(r.target.origin);
    const base::Point clientOrigin = extents.clientOrigin(frameOrigin);
    const auto size = toRootSize(extents.clientSize(r.target.size));
    // Without a window manager the client is the frame and moves itself; a
    // window manager without the message gets the request as ConfigureWindow
    // and places the frame's corner, as for the default north-west gravity.
    std::optional<RootPosition> origin;
    if (!r.windowManager.running) {
        write.send = FrameWrite::Send::configure;
        origin = toRootPosition(clientOrigin);
    } else if (!r.windowManager.moveResizeMessage) {
        write.send = FrameWrite::Send::configure;
        origin = toRootPosition(frameOrigin);
    } else {
        // A window manager that publishes no frame extents (i3) puts the
        // client at the position it is given, whatever the gravity: for a
        // window it framed (extents read from its frame window), name the
        // client's corner.
        const bool framedUnpublished = !r.windowManager.frameExtents && extents != FrameExtents {};
        const WriteForm form = framedUnpublished ? WriteForm::clientCorner : r.form;
        write.send = FrameWrite::Send::message;
        write.gravity = form == WriteForm::frameCorner ? northWestGravity : staticGravity;
        origin = toRootPosition(form == WriteForm::frameCorner ? frameOrigin : clientOrigin);
    }
    if (!origin || !size)
        return std::nullopt;
    write.origin = *origin;
    write.clientSize = *size;
    const auto clientAt = toRootPosition(clientOrigin);
    if (!clientAt)
        return std::nullopt;
    write.wanted = extents.grow(RootRect { clientAt->x, clientAt->y, size->width, size->height });
    return write;
}

X11FrameWriter::X11FrameWriter(
    X11ThreadConnections& connections, X11Screens& screens, KnownWindowManager& windowManager)
    : m_connections(connections)
    , m_screens(screens)
    , m_windowManager(windowManager)
{
}

X11FrameWriter::~X11FrameWriter() = default;

std::vector<X11FrameWriter::Written> X11FrameWriter::write(
    X11Connection& c, std::span<const Request> requests, Limit limit)
{
    std::vector<FrameJob> jobs(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        jobs[i].request = requests[i];
    auto results = [&] {
        std::vector<Written> written;
        written.reserve(jobs.size());
        for (const FrameJob& job : jobs)
            written.push_back({ job.error, job.info });
        return written;
    };
    // Reads of the batch wait as long as its most patient window.
    Deadline reads = Deadline::after(0);
    for (const FrameJob& job : jobs) {
        if (job.request.deadline.remainingMilliseconds() > reads.remainingMilliseconds())
            reads = job.request.deadline;
    }
    const double readSeconds = reads.remainingMilliseconds() / 1000.0;
    Watcher* watching = watcher();
    if (!watching) {
        for (FrameJob& job : jobs)
            job.error = AXError::cannotComplete;
        return results();
    }
    X11Connection& w = *watching->connection;

    recall(*watching, jobs);
    std::vector<xcb_window_t> windows;
    for (const FrameJob& job : jobs)
        windows.push_back(job.window());
    // Watched before anything is sent, so every answer arrives as an event.
    // For a batch of several windows, in force before they are read (a round
    // trip), so every later change of their state or frame extents is told and
    // their answers can be read for their place alone.
    watch(w, windows, Watch::start);
    const bool selected
        = jobs.size() > 1 && w.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(w.get()).sequence, reads).ok();
    readAndDecide(c, jobs, reads, selected);
    takeStatesOff(c, w, jobs, limit, readSeconds);
    sendWrites(c, w, jobs, limit, readSeconds);
    retryOtherForm(c, w, jobs, limit, readSeconds);
    lastLook(c, w, jobs, readSeconds);
    // The windows whose read is kept stay followed until the next write.
    watching->followed = remember(jobs);
    std::vector<xcb_window_t> followed, dropped;
    for (const xcb_window_t window : windows)
        (watching->followed.contains(window) ? followed : dropped).push_back(window);
    watch(w, followed, Watch::follow);
    watch(w, dropped, Watch::stop);
    return results();
}

void X11FrameWriter::recall(Watcher& watcher, std::vector<FrameJob>& jobs)
{
    // What the other writes of the same change did (size, position, size come
    // in quick succession); their read serves this one for a moment, unless
    // the window changed since (the rest of a change under way then, another
    // client's move): any event about it says so.
    const std::set<xcb_window_t> changed = drain(*watcher.connection);
    std::set<xcb_window_t> batch;
    for (const FrameJob& job : jobs)
        batch.insert(job.window());
    release(watcher, batch);
    const auto now = std::chrono::steady_clock::now();
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_mutex);
    std::erase_if(m_moves, [&](const auto& entry) {
        return std::chrono::duration<double>(now - entry.second.at).count() > moveMemorySeconds;
    });
    for (FrameJob& job : jobs) {
        if (auto it = m_moves.find(job.window()); it != m_moves.end())
            job.remembered = it->second;
        job.reuse = job.remembered.read && !job.remembered.wasMaximized && job.remembered.readOn == self
            && watcher.followed.contains(job.window()) && !changed.contains(job.window())
            && std::chrono::duration<double>(now - job.remembered.readAt).count() < readReuseSeconds;
    }
    // The batch's windows are selected afresh for its own wait.
    watcher.followed.clear();
}

void X11FrameWriter::readAndDecide(X11Connection& c, std::vector<FrameJob>& jobs, const Deadline& reads, bool selected)
{
    std::vector<FrameJob*> unknown;
    std::vector<xcb_window_t> windows;
    for (FrameJob& job : jobs) {
        if (job.reuse) {
            job.info = *job.remembered.read;
        } else {
            unknown.push_back(&job);
            windows.push_back(job.window());
        }
    }
    if (m_known && !windows.empty()) {
        const std::vector<std::optional<ClientInfo>> known = m_known(c, windows, reads);
        std::vector<FrameJob*> unread;
        windows.clear();
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            if (i < known.size() && known[i]) {
                unknown[i]->info = *known[i];
            } else {
                unread.push_back(unknown[i]);
                windows.push_back(unknown[i]->window());
            }
        }
        unknown = std::move(unread);
    }
    const std::vector<ClientInfo> read = readClients(c, windows, ClientFields::frame | ClientFields::state, reads);
    for (std::size_t i = 0; i < unknown.size(); ++i)
        unknown[i]->info = read[i];
    // What earlier writes read was followed without the window's properties.
    for (FrameJob& job : jobs)
        job.propertiesHeld = selected && !job.reuse && job.info.status == ReadStatus::ok;

    const auto layout = m_screens.layout();
    const auto visible = std::make_shared<const std::vector<base::Rect>>(layout->visibleFrames());
    const WindowManagerInfo manager = m_windowManager.info(c, reads);
    for (FrameJob& job : jobs) {
        if (job.info.status != ReadStatus::ok) {
            job.error = errorOf(job.info.status);
            continue;
        }
        job.visible = visible;
        job.decision.coordinates = layout->coordinates;
        job.decision.visibleFrames = *visible;
        job.decision.windowManager = manager;
        decide(job, c.atoms());
    }
}

void X11FrameWriter::takeStatesOff(
    X11Connection& c, X11Connection& w, std::vector<FrameJob>& jobs, Limit limit, double readSeconds)
{
    // The maximized state comes off first where the write needs it: the frame
    // extents change with it, and the write is computed with the new ones.
    const Atoms& a = c.atoms();
    bool statesOff = false;
    for (FrameJob& job : jobs) {
        if (!job.pending() || !job.write->takeStateOff)
            continue;
        changeMaximized(w, job.window(), stateRemove);
        job.maximizedExtents = job.info.extents;
        job.waiting = true;
        statesOff = true;
    }
    if (!statesOff)
        return;
    w.flush();
    // The write cannot go before the state is off.
    awaitAnswers(c, w, jobs, Answer::stateOff, limit, readSeconds);
    for (FrameJob& job : jobs) {
        if (!job.pending() || !job.write->takeStateOff)
            continue;
        if (const auto frame = job.info.frame())
            job.decision.frame = *frame;
        job.decision.extents = job.info.extents.value_or(FrameExtents {});
        job.decision.maximizedNow = maximizedIn(job.info, a);
        job.decision.wasMaximized = true;
        job.write = WriteDecision::decide(job.decision);
        if (!job.write)
            job.error = AXError::other;
    }
}

void X11FrameWriter::sendWrites(
    X11Connection& c, X11Connection& w, std::vector<FrameJob>& jobs, Limit limit, double readSeconds)
{
    // One write per window, all of them before any wait.
    bool sent = false;
    for (FrameJob& job : jobs) {
        if (!job.pending())
            continue;
        job.before = job.info.frame().value_or(job.decision.frame);
        send(w, job);
        // Asked for what it has (the last write of a change, as a rule): nothing to wait for.
        job.waiting = !(job.write->wanted == job.before && !job.write->putStateBack);
        job.applied = job.waiting ? Applied::unchanged : Applied::asked;
        sent = true;
    }
    if (sent) {
        w.flush();
        awaitAnswers(c, w, jobs, Answer::frame, limit, readSeconds);
    }
}

void X11FrameWriter::retryOtherForm(
    X11Connection& c, X11Connection& w, std::vector<FrameJob>& jobs, Limit limit, double readSeconds)
{
    // Ignored: the other reference point, once, before the frame the caller
    // judges calls the window refusing. The windows that changed nothing go
    // together.
    bool retried = false;
    for (FrameJob& job : jobs) {
        if (!job.pending() || job.applied != Applied::unchanged || job.write->send != FrameWrite::Send::message)
            continue;
        job.decision.form = WriteForm::clientCorner;
        const auto second = WriteDecision::decide(job.decision);
        if (!second || second->gravity == job.write->gravity)
            continue;
        job.write = second;
        send(w, job);
        job.waiting = true;
        retried = true;
    }
    if (retried) {
        w.flush();
        awaitAnswers(c, w, jobs, Answer::frame, limit, readSeconds);
    }
}

void X11FrameWriter::lastLook(X11Connection& c, X11Connection& w, std::vector<FrameJob>& jobs, double readSeconds)
{
    // Events that came after the last wait ended: a window may have gone (or
    // moved again) once its answer came, before the batch returns.
    const std::set<xcb_window_t> changed = drain(w);
    std::vector<FrameJob*> due;
    std::vector<xcb_window_t> windows;
    for (FrameJob& job : jobs) {
        if (job.live() && job.write && changed.contains(job.window())) {
            due.push_back(&job);
            windows.push_back(job.window());
        }
    }
    if (due.empty())
        return;
    const auto infos = readClients(c, windows, ClientFields::frame | ClientFields::state, Deadline::after(readSeconds));
    for (std::size_t i = 0; i < due.size(); ++i)
        readAfterAnswer(*due[i], infos[i]);
}

std::set<xcb_window_t> X11FrameWriter::remember(const std::vector<FrameJob>& jobs)
{
    // What the last read saw serves the next write of the same change.
    const auto end = std::chrono::steady_clock::now();
    std::set<xcb_window_t> kept;
    std::lock_guard lock(m_mutex);
    for (const FrameJob& job : jobs) {
        const auto it = m_moves.find(job.window());
        if (it == m_moves.end())
            continue;
        Move& move = it->second;
        if (move.wasMaximized || !job.live() || job.info.status != ReadStatus::ok || !job.info.frame()) {
            move.read.reset();
            continue;
        }
        move.read = job.info;
        move.readAt = end;
        move.readOn = std::this_thread::get_id();
        kept.insert(job.window());
    }
    return kept;
}

void X11FrameWriter::decide(FrameJob& job, const Atoms& a)
{
    const auto rootFrame = job.info.frame();
    if (!rootFrame) {
        job.error = AXError::other;
        return;
    }
    const base::Rect current = job.decision.coordinates.frameFromRoot(*rootFrame);
    const Request& request = job.request;
    const base::Point origin = request.position ? *request.position : job.remembered.position.value_or(current.origin);
    const base::Size extent = request.size ? *request.size : job.remembered.size.value_or(current.size);
    const bool maximizedNow = maximizedIn(job.info, a);
    job.decision.target = base::Rect(origin, extent);
    job.decision.frame = *rootFrame;
    job.decision.extents = job.info.extents.value_or(FrameExtents {});
    job.decision.maximizedNow = maximizedNow;
    job.decision.wasMaximized = job.remembered.wasMaximized;
    job.write = WriteDecision::decide(job.decision);
    if (!job.write) {
        job.error = AXError::other;
        return;
    }
    std::lock_guard lock(m_mutex);
    Move& memory = m_moves[job.window()];
    if (request.position)
        memory.position = request.position;
    if (request.size)
        memory.size = request.size;
    memory.wasMaximized = memory.wasMaximized || maximizedNow;
    memory.at = std::chrono::steady_clock::now();
    if (memory.wasMaximized)
        memory.read.reset();
}

X11FrameWriter::Watcher* X11FrameWriter::watcher()
{
    std::lock_guard lock(m_watchMutex);
    Watcher& slot = m_watch[std::this_thread::get_id()];
    if (!slot.connection || slot.connection->hasError()) {
        auto opened = X11Connection::open(m_connections.main().displayName(), X11Connection::Events::ignored);
        if (!opened.ok())
            return nullptr;
        slot.connection = std::move(opened).value();
        slot.followed.clear();
    }
    return &slot;
}

void X11FrameWriter::watch(X11Connection& w, std::span<const xcb_window_t> windows, Watch what)
{
    // The writes go out on this connection after the selection: the server
    // takes one client's requests in order, so the selection is in force before
    // the window manager hears of a write and no answer goes unseen. A window
    // followed between writes tells only that it moved, changed size or went:
    // its state and frame extents change with its geometry, and its title's
    // changes would pile up unread.
    std::uint32_t mask = 0;
    switch (what) {
    case Watch::start:
        mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        break;
    case Watch::follow:
        mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        break;
    case Watch::stop:
        break;
    }
    for (const xcb_window_t window : windows)
        xcb_change_window_attributes(w.get(), window, XCB_CW_EVENT_MASK, &mask);
    if (what != Watch::start)
        w.flush();
}

std::set<xcb_window_t> X11FrameWriter::drain(X11Connection& w)
{
    std::set<xcb_window_t> windows;
    w.awaitEvents(Deadline::after(0), [&](const xcb_generic_event_t& e) {
        if (const auto window = eventWindow(e))
            windows.insert(*window);
    });
    return windows;
}

void X11FrameWriter::release(Watcher& watcher, const std::set<xcb_window_t>& keep)
{
    std::vector<xcb_window_t> released;
    for (const xcb_window_t window : watcher.followed) {
        if (!keep.contains(window))
            released.push_back(window);
    }
    watch(*watcher.connection, released, Watch::stop);
    std::erase_if(watcher.followed, [&](xcb_window_t window) { return !keep.contains(window); });
}

void X11FrameWriter::send(X11Connection& c, FrameJob& job)
{
    const Atoms& a = c.atoms();
    const FrameWrite& write = *job.write;
    switch (write.send) {
    case FrameWrite::Send::nothing:
        return;
    case FrameWrite::Send::message: {
        // Position and size always together (FrameWrite).
        const std::uint32_t flags = write.gravity | moveX | moveY | moveWidth | moveHeight | (pagerSource << 12);
        sendToWindowManager(c, job.window(), a.NET_MOVERESIZE_WINDOW,
            { flags, static_cast<std::uint32_t>(write.origin.x), static_cast<std::uint32_t>(write.origin.y),
                write.clientSize.width, write.clientSize.height });
        break;
    }
    case FrameWrite::Send::configure: {
        // A window gone meanwhile shows in the read that follows.
        const std::uint32_t values[] = { static_cast<std::uint32_t>(write.origin.x),
            static_cast<std::uint32_t>(write.origin.y), write.clientSize.width, write.clientSize.height };
        xcb_configure_window(c.get(), job.window(),
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        break;
    }
    }
    if (write.putStateBack)
        changeMaximized(c, job.window(), stateAdd);
}

void X11FrameWriter::awaitAnswers(
    X11Connection& c, X11Connection& w, std::vector<FrameJob>& jobs, Answer answer, Limit limit, double readSeconds)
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
        std::set<xcb_window_t> changed, told;
        w.awaitEvents(Deadline::after(std::chrono::duration<double>(wakeAt - std::chrono::steady_clock::now()).count()),
            [&](const xcb_generic_event_t& e) {
                if (const auto window = eventWindow(e)) {
                    changed.insert(*window);
                    if ((e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                        told.insert(*window);
                }
            });
        const auto now = std::chrono::steady_clock::now();
        last = now >= until() || w.hasError();
        std::vector<FrameJob*> due;
        std::vector<xcb_window_t> windows;
        std::vector<std::uint32_t> fields;
        for (FrameJob& job : jobs) {
            if (told.contains(job.window()))
                job.propertiesHeld = false;
            const bool touched = changed.count(job.window()) != 0;
            const bool settling = job.waiting && job.settleAt && now >= *job.settleAt;
            // One that answered already is followed too: it ends at its last frame.
            const bool followed = !job.waiting && touched && job.error == AXError::success && job.write;
            if ((job.waiting && (last || touched || settling)) || followed) {
                due.push_back(&job);
                windows.push_back(job.window());
                const bool placeOnly = answer == Answer::frame && job.propertiesHeld && job.info.extentsPublished;
                fields.push_back(placeOnly ? ClientFields::place : ClientFields::frame | ClientFields::state);
            }
        }
        auto infos = readClients(c, windows, fields, Deadline::after(readSeconds));
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (std::size_t i = 0; i < due.size(); ++i) {
            FrameJob& job = *due[i];
            ClientInfo& info = infos[i];
            if (info.status == ReadStatus::ok && fields[i] == ClientFields::place) {
                // The rest of the window as last read.
                ClientInfo place = std::move(info);
                info = job.info;
                info.client = place.client;
                info.parentOrigin = place.parentOrigin;
                info.frameSequence = place.frameSequence;
            }
            if (!job.waiting) {
                readAfterAnswer(job, info);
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
        job.otherwise.reset();
    }
}

bool X11FrameWriter::answered(FrameJob& job, Answer answer, const Atoms& a)
{
    const auto frame = job.info.frame();
    // The monitor the frame fills, as a window maximized there does.
    auto fillsMonitor = [&] {
        if (!frame || !job.visible)
            return false;
        const base::Rect r = job.decision.coordinates.frameFromRoot(*frame);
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
        if (job.write->putStateBack) {
            if (frame && *frame != job.before)
                job.applied = *frame == job.write->wanted ? Applied::asked : Applied::otherwise;
            if (!maximizedInForce())
                return false;
            job.applied = Applied::asked;
            return true;
        }
        if (!frame)
            return false;
        if (*frame == job.write->wanted) {
            job.applied = Applied::asked;
            return true;
        }
        if (*frame == job.before) {
            job.applied = Applied::unchanged;
            job.otherwise.reset();
            job.settleAt.reset();
            return false;
        }
        // Another frame: the window manager's own answer, or the rest of a
        // change that was under way when the write went out (a window going
        // full screen passes through several). It answers once it holds.
        job.applied = Applied::otherwise;
        if (job.otherwise != *frame) {
            job.otherwise = *frame;
            job.settleAt = now + durationOf(otherwiseHoldSeconds);
        }
        return now >= *job.settleAt;
    }
    return true;
}

void X11FrameWriter::readAfterAnswer(FrameJob& job, const ClientInfo& info)
{
    // Gone before the batch ends: the write placed nothing.
    if (info.status == ReadStatus::gone) {
        job.error = AXError::invalidElement;
        job.info = info;
    } else if (info.status == ReadStatus::ok) {
        job.info = info;
    }
}

AXError X11FrameWriter::setMaximized(X11Connection& c, xcb_window_t window, bool maximized, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    if (!m_windowManager.info(c, deadline).maximizedState)
        return AXError::attributeUnsupported;
    {
        // A change of the state ends a frame change: what its writes read of
        // the window (plain or maximized) no longer holds for the next write.
        std::lock_guard lock(m_mutex);
        m_moves.erase(window);
    }
    Watcher* watching = watcher();
    if (!watching)
        return AXError::cannotComplete;
    // Its wait takes every event of the watch connection: the windows followed
    // for their kept reads are let go (the next write reads them afresh).
    release(*watching, {});
    X11Connection* w = watching->connection.get();
    drain(*w);
    const xcb_window_t windows[] = { window };
    watch(*w, windows, Watch::start);
    std::vector<FrameJob> jobs(1);
    FrameJob& job = jobs[0];
    job.request.window = window;
    job.info = readClient(c, window, ClientFields::frame | ClientFields::state, deadline);
    if (job.info.status != ReadStatus::ok || maximizedIn(job.info, a) == maximized) {
        watch(*w, windows, Watch::stop);
        return errorOf(job.info.status);
    }
    const auto layout = m_screens.layout();
    job.decision.coordinates = layout->coordinates;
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
    return job.error;
}
} // namespace platform::x11
