#pragma once
// One connection to the X server, the interned atoms every service uses, waits
// for replies that never block forever, and the one place events are read.
//
// Events. The main connection (Events::dispatched) is read on the Qt main thread
// through a socket notifier; every event is handed to `events` in arrival order,
// then `eventsDrained` is emitted once the queue is empty (handlers that mark
// things dirty act there, once per batch). A reply wait may pull events off the
// socket: they are queued and dispatched on a later turn of the event loop, never
// inside the wait, so no handler runs re-entrantly inside another request. Code
// that uses xcb's blocking `*_reply` functions on this connection is safe too:
// events they read are picked up before the loop goes to sleep.
//
// Event masks. The server keeps one event mask per client and window, so two
// services selecting on the root window would overwrite each other: select root
// events only through `addRootEventMask`, which keeps the union.
//
// Replies. Send every request first, then collect the replies with `reply` (or
// `check` for checked requests without a reply) against one Deadline. A wait
// that reaches the deadline drops the reply and reports `timedOut`; an X error
// reports its code (BadWindow when a window vanished between two requests);
// a broken connection reports `disconnected` at once.
//
// Threads. A connection belongs to the thread that uses it: the main connection
// to the main thread; any other thread takes its own from X11ThreadConnections
// (Events::kept: what a service of that thread selects on it waits for that
// service's `takeEvents`), so a reply wait on one thread never swallows what
// another thread waits for. The main thread reads what has come for those
// connections whenever the main connection has events (`drainKept`), so that
// events a thread has not asked for yet wait in this process, at most
// `keptLimit` of them, and never pile up in the X server.

#include "Platform/Signal.h"

#include "Base/Result.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class QObject;
class QSocketNotifier;

namespace platform::x11 {

// The atoms the services share, interned once when a connection opens.
// Members are named after the atom without its leading underscore.
#define BRANTLE_X11_ATOMS(X)                                                                                           \
    X(UTF8_STRING, "UTF8_STRING")                                                                                      \
    X(COMPOUND_TEXT, "COMPOUND_TEXT")                                                                                  \
    X(WM_STATE, "WM_STATE")                                                                                            \
    X(WM_CHANGE_STATE, "WM_CHANGE_STATE")                                                                              \
    X(WM_PROTOCOLS, "WM_PROTOCOLS")                                                                                    \
    X(WM_DELETE_WINDOW, "WM_DELETE_WINDOW")                                                                            \
    X(EDID, "EDID")                                                                                                    \
    X(NET_SUPPORTED, "_NET_SUPPORTED")                                                                                 \
    X(NET_SUPPORTING_WM_CHECK, "_NET_SUPPORTING_WM_CHECK")                                                             \
    X(NET_CLIENT_LIST, "_NET_CLIENT_LIST")                                                                             \
    X(NET_CLIENT_LIST_STACKING, "_NET_CLIENT_LIST_STACKING")                                                           \
    X(NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW")                                                                         \
    X(NET_CURRENT_DESKTOP, "_NET_CURRENT_DESKTOP")                                                                     \
    X(NET_VISIBLE_DESKTOPS, "_NET_VISIBLE_DESKTOPS")                                                                   \
    X(NET_NUMBER_OF_DESKTOPS, "_NET_NUMBER_OF_DESKTOPS")                                                               \
    X(NET_WORKAREA, "_NET_WORKAREA")                                                                                   \
    X(NET_DESKTOP_GEOMETRY, "_NET_DESKTOP_GEOMETRY")                                                                   \
    X(NET_WM_DESKTOP, "_NET_WM_DESKTOP")                                                                               \
    X(NET_WM_NAME, "_NET_WM_NAME")                                                                                     \
    X(NET_WM_PID, "_NET_WM_PID")                                                                                       \
    X(NET_WM_STATE, "_NET_WM_STATE")                                                                                   \
    X(NET_WM_STATE_HIDDEN, "_NET_WM_STATE_HIDDEN")                                                                     \
    X(NET_WM_STATE_FULLSCREEN, "_NET_WM_STATE_FULLSCREEN")                                                             \
    X(NET_WM_STATE_MAXIMIZED_VERT, "_NET_WM_STATE_MAXIMIZED_VERT")                                                     \
    X(NET_WM_STATE_MAXIMIZED_HORZ, "_NET_WM_STATE_MAXIMIZED_HORZ")                                                     \
    X(NET_WM_STATE_SKIP_TASKBAR, "_NET_WM_STATE_SKIP_TASKBAR")                                                         \
    X(NET_WM_STATE_STICKY, "_NET_WM_STATE_STICKY")                                                                     \
    X(NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE")                                                                       \
    X(NET_WM_WINDOW_TYPE_NORMAL, "_NET_WM_WINDOW_TYPE_NORMAL")                                                         \
    X(NET_WM_WINDOW_TYPE_DIALOG, "_NET_WM_WINDOW_TYPE_DIALOG")                                                         \
    X(NET_WM_WINDOW_TYPE_UTILITY, "_NET_WM_WINDOW_TYPE_UTILITY")                                                       \
    X(NET_WM_WINDOW_TYPE_TOOLBAR, "_NET_WM_WINDOW_TYPE_TOOLBAR")                                                       \
    X(NET_WM_WINDOW_TYPE_MENU, "_NET_WM_WINDOW_TYPE_MENU")                                                             \
    X(NET_WM_WINDOW_TYPE_SPLASH, "_NET_WM_WINDOW_TYPE_SPLASH")                                                         \
    X(NET_WM_WINDOW_TYPE_DOCK, "_NET_WM_WINDOW_TYPE_DOCK")                                                             \
    X(NET_WM_WINDOW_TYPE_DESKTOP, "_NET_WM_WINDOW_TYPE_DESKTOP")                                                       \
    X(NET_WM_WINDOW_TYPE_DROPDOWN_MENU, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")                                           \
    X(NET_WM_WINDOW_TYPE_POPUP_MENU, "_NET_WM_WINDOW_TYPE_POPUP_MENU")                                                 \
    X(NET_WM_WINDOW_TYPE_TOOLTIP, "_NET_WM_WINDOW_TYPE_TOOLTIP")                                                       \
    X(NET_WM_WINDOW_TYPE_NOTIFICATION, "_NET_WM_WINDOW_TYPE_NOTIFICATION")                                             \
    X(NET_WM_WINDOW_TYPE_COMBO, "_NET_WM_WINDOW_TYPE_COMBO")                                                           \
    X(NET_WM_WINDOW_TYPE_DND, "_NET_WM_WINDOW_TYPE_DND")                                                               \
    X(NET_FRAME_EXTENTS, "_NET_FRAME_EXTENTS")                                                                         \
    X(NET_MOVERESIZE_WINDOW, "_NET_MOVERESIZE_WINDOW")                                                                 \
    X(NET_RESTACK_WINDOW, "_NET_RESTACK_WINDOW")                                                                       \
    X(NET_WM_STRUT, "_NET_WM_STRUT")                                                                                   \
    X(NET_WM_STRUT_PARTIAL, "_NET_WM_STRUT_PARTIAL")                                                                   \
    X(GTK_APPLICATION_ID, "_GTK_APPLICATION_ID")                                                                       \
    X(KDE_NET_WM_DESKTOP_FILE, "_KDE_NET_WM_DESKTOP_FILE")

struct Atoms {
#define BRANTLE_X11_ATOM_MEMBER(member, text) xcb_atom_t member = XCB_ATOM_NONE;
    BRANTLE_X11_ATOMS(BRANTLE_X11_ATOM_MEMBER)
#undef BRANTLE_X11_ATOM_MEMBER
};

// A moment by which a reply must have come.
class Deadline {
public:
    // Seconds from now; a value that is not finite or not positive has passed already.
    static Deadline after(double seconds);

    bool passed() const { return std::chrono::steady_clock::now() >= m_at; }
    // Milliseconds left, rounded up; 0 once passed.
    int remainingMilliseconds() const;
    std::chrono::steady_clock::time_point at() const { return m_at; }

private:
    std::chrono::steady_clock::time_point m_at;
};

enum class ReplyStatus { ok, xError, timedOut, disconnected };

void PrintTo(ReplyStatus status, std::ostream* os);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <class R> struct Reply {
    std::unique_ptr<R, FreeDeleter> value; // set only when status is ok
    ReplyStatus status = ReplyStatus::disconnected;
    std::uint8_t errorCode = 0; // the X error code when status is xError

    bool ok() const { return status == ReplyStatus::ok && value != nullptr; }
    const R* operator->() const { return value.get(); }
};

// X error codes the services tell apart.
inline constexpr std::uint8_t badWindow = 3;
inline constexpr std::uint8_t badDrawable = 9; // what geometry requests report for a gone window
inline constexpr std::uint8_t badAccess = 10;
// The window (or drawable) a request named no longer exists.
inline bool isGone(std::uint8_t errorCode)
{
    return errorCode == badWindow || errorCode == badDrawable;
}

class X11Connection {
public:
    enum class Events {
        dispatched, // read on the calling (main) thread and handed to `events`
        kept, // kept, reply waits included, until the thread's `takeEvents`
        ignored, // nothing selected; anything that arrives is dropped
    };

    // Opens `displayName` (empty: $DISPLAY). With Events::dispatched it must be
    // called on the thread that runs the Qt event loop.
    static base::Result<std::unique_ptr<X11Connection>> open(const std::string& displayName, Events events);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    // Unique among the connections this process opens: a connection opened
    // in place of a broken one has another.
    std::uint64_t serial() const { return m_serial; }
    const xcb_screen_t& screen() const { return *m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    // The display this connection opened, as other connections would name it (":3").
    const std::string& displayName() const { return m_displayName; }
    const Atoms& atoms() const { return m_atoms; }
    // Any other atom, interned on first use (waits for one round trip then). Any thread.
    xcb_atom_t atom(std::string_view name);
    // An extension's opcode and first event and error numbers; null when the
    // server lacks it.
    const xcb_query_extension_reply_t* extension(xcb_extension_t& id) const;
    bool hasError() const { return xcb_connection_has_error(m_connection) != 0; }

    // Sends what is buffered.
    void flush() { xcb_flush(m_connection); }

    // Waits for the reply to `sequence` (a cookie's sequence number).
    template <class R> Reply<R> reply(unsigned int sequence, const Deadline& deadline)
    {
        Reply<R> result;
        void* raw = nullptr;
        result.status = waitRaw(sequence, deadline, &raw, &result.errorCode);
        result.value.reset(static_cast<R*>(raw));
        if (result.status == ReplyStatus::ok && !result.value)
            result.status = ReplyStatus::disconnected;
        return result;
    }
    // Waits until the server has handled checked requests without a reply;
    // the first failure among them, or ok.
    struct CheckResult {
        ReplyStatus status = ReplyStatus::ok;
        std::uint8_t errorCode = 0;
    };
    CheckResult check(std::initializer_list<xcb_void_cookie_t> cookies, const Deadline& deadline);

    // Main connection only. Returns once the server applies the mask (or after
    // `rootMaskWaitSeconds`), so events caused after the call are delivered.
    static constexpr double rootMaskWaitSeconds = 2.0;
    void addRootEventMask(std::uint32_t mask);
    Signal<const xcb_generic_event_t&> events;
    Signal<> eventsDrained;
    // Reads and dispatches whatever has arrived, now. Tests and waits that need
    // events at a known point call it; the socket notifier does the same.
    void dispatchNow();
    // Events::dispatched connections only (main thread): whether `events` or
    // `eventsDrained` is being emitted now, and the events read off the
    // socket that wait to be handed out, in arrival order.
    bool dispatching() const { return m_dispatching; }
    void lookAtWaiting(const std::function<void(const xcb_generic_event_t&)>& look) const;
    // Events::ignored connections only, for the events a caller selected on it
    // itself and waits for: waits until some arrive or `deadline` passes and
    // hands each to `look` (a reply wait on such a connection drops them).
    // False when none came (the deadline passed, or the connection broke).
    bool awaitEvents(const Deadline& deadline, const std::function<void(const xcb_generic_event_t&)>& look);
    // Events::kept connections only: hands every event kept so far, and any
    // that has come since, to `look` in arrival order, without waiting. At
    // most `keptLimit` are kept between two calls; past that the oldest are
    // dropped, and the call says so by returning false: what the caller knows
    // from events may be out of date.
    static constexpr std::size_t keptLimit = 65536;
    bool takeEvents(const std::function<void(const xcb_generic_event_t&)>& look);
    // Events::kept connections only, from any thread: reads what has arrived
    // into the kept events, for the next `takeEvents`. Nothing while the
    // owner waits for a reply: it reads the socket itself then, and a read
    // from here could take the reply it sleeps on.
    void drainKept();

private:
    X11Connection() = default;
    ReplyStatus waitRaw(unsigned int sequence, const Deadline& deadline, void** reply, std::uint8_t* errorCode);
    void takeQueuedEvents();
    void keep(xcb_generic_event_t* event);
    void dispatchPending();
    void scheduleDispatch();

    xcb_connection_t* m_connection = nullptr;
    const xcb_screen_t* m_screen = nullptr;
    std::string m_displayName;
    Atoms m_atoms;
    Events m_eventMode = Events::ignored;
    std::uint64_t m_serial = 0;

    std::mutex m_atomMutex;
    std::map<std::string, xcb_atom_t, std::less<>> m_moreAtoms;

    std::deque<xcb_generic_event_t*> m_pending; // to dispatch, or kept
    std::mutex m_keptMutex; // Events::kept: m_pending, m_keptDropped and their reads
    std::mutex m_waitMutex; // Events::kept: held by the owner while it waits for a reply
    bool m_keptDropped = false;
    bool m_dispatching = false;
    bool m_dispatchScheduled = false;
    std::uint32_t m_rootMask = 0;
    std::unique_ptr<QObject> m_context; // owns the queued dispatches and the event-loop hooks
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The connection for the calling thread: the main connection on the main thread
// (the one that made this object), else a connection of the thread's own, opened
// on first use and kept for the life of this object.
class X11ThreadConnections {
public:
    explicit X11ThreadConnections(X11Connection& main);
    ~X11ThreadConnections();

    X11Connection& main() { return m_main; }
    bool onMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // None when this thread's connection cannot be opened.
    X11Connection* forThisThread();

private:
    X11Connection& m_main;
    std::thread::id m_mainThread;
    std::mutex m_mutex;
    std::map<std::thread::id, std::unique_ptr<X11Connection>> m_others;
    Connection m_drain; // the others' events are read whenever the main connection has some
};

} // namespace platform::x11
