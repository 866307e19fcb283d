#pragma once
// Moving and resizing other clients' windows, and putting their maximized
// state on or off: the write phases behind `platform::Accessibility`'s
// position, size and "AXMaximized" writes and its `setFrames`
// (X11Accessibility.h tells what they promise; docs/x11-writes.md why).
//
// First the pure decision: what one write sends, from the window as read now
// and what the window manager offers (`WriteDecision`, `MaximizedDecision`).
// Then `X11FrameWriter`, which carries a batch of writes out in named phases:
// it recalls what earlier writes of the same frame change did, reads the
// windows (where they are not known already) and decides each write, takes the maximized state off where a write
// needs it, sends one write per window before any wait, waits for the window
// manager's answers as long as they keep coming (AnswerWait.h), sends the
// other form once to the windows that changed nothing, reads again the
// windows that changed after their answer came, and returns each window's
// error and its last read (invalidElement for a window gone before the batch
// ends). It keeps what the writes of one frame change share and a connection
// per thread for the answers (apart from the connection the program reads its
// events on), and nothing of its caller.
//
// Threads: any, each on its own connections (X11ThreadConnections).

#include "Platform/Accessibility.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Geometry.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11WindowManager.h"
#include "Platform/X11/X11Windows.h"

#include "Base/Rect.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <thread>
#include <vector>

namespace platform::x11 {

// What a position or size write does to a maximized window (frames top-left).
enum class MaximizedMove {
    plain, // not maximized: just move or resize
    keep, // maximized where the target already is: nothing to do
    unmaximize, // take the state off, then move to the target
    remaximize, // take the state off, move to the target, put the state back
};
void PrintTo(MaximizedMove move, std::ostream* os);

struct MaximizedDecision {
    static constexpr double tolerance = 2; // pixels per edge

    // True when every edge of `target` lies within the tolerance of `visible`'s.
    static bool fills(const base::Rect& target, const base::Rect& visible);
    // `maximized`: the window is maximized now, or was until an earlier write of
    // the same move took the state off.
    static MaximizedMove decide(bool maximized, bool maximizedNow, const base::Rect& target, const base::Rect& current,
        std::span<const base::Rect> visibleFrames);
};

// Which reference point a frame write names. Every window manager measured
// honours the frame's top-left corner with position and size sent together; the
// client's corner (static gravity) is the second try for one that ignores the
// first (docs/x11-writes.md).
enum class WriteForm { frameCorner, clientCorner };
void PrintTo(WriteForm form, std::ostream* os);

// One frame write: what to send for it, decided from the window as it is now.
struct FrameWrite {
    enum class Send { nothing, message, configure };

    MaximizedMove maximized = MaximizedMove::plain;
    // Take the maximized state off before the write (and read the window again:
    // its frame extents change with the state).
    bool takeStateOff = false;
    // Put the maximized state back after the write.
    bool putStateBack = false;
    Send send = Send::nothing;
    // _NET_MOVERESIZE_WINDOW's gravity: 1 (north-west, the frame's corner) or 10
    // (static, the client's own corner). Position and size always go together:
    // a position alone grows the window under fluxbox, a size alone moves it
    // under openbox or fluxbox, depending on the gravity.
    std::uint32_t gravity = 1;
    RootPosition origin; // the point named by `gravity` (the client's for a direct configure)
    RootSize clientSize;
    RootRect wanted; // the frame expected once the write is applied

    friend bool operator==(const FrameWrite&, const FrameWrite&) = default;
};

struct FrameWriteRequest {
    base::Rect target; // top-left, primary-relative
    RootRect frame; // the window's frame now, root coordinates
    FrameExtents extents; // now; none published: zero
    bool maximizedNow = false;
    // An earlier write of the same frame change took the maximized state off.
    bool wasMaximized = false;
    // The caller asks for the window maximized at the target (it was maximized there).
    bool maximize = false;
    RootCoordinates coordinates;
    std::span<const base::Rect> visibleFrames; // top-left, primary-relative
    WindowManagerInfo windowManager;
    WriteForm form = WriteForm::frameCorner;
};

struct WriteDecision {
    static constexpr std::uint32_t northWestGravity = 1;
    static constexpr std::uint32_t staticGravity = 10;

    // What to send; none when the target does not fit X's 16-bit geometry.
    static std::optional<FrameWrite> decide(const FrameWriteRequest& request);
};

// EWMH source indication: a pager or tool acting for the user.
inline constexpr std::uint32_t pagerSource = 2;

// The accessibility error of a read that ended so.
AXError errorOf(ReadStatus status);
// Either maximized state, as the window manager reports it.
bool maximizedIn(const ClientInfo& info, const Atoms& atoms);

class X11FrameWriter {
public:
    // How long the writes of one frame change are taken together.
    static constexpr double moveMemorySeconds = 1.0;
    // How long what one write read of a window serves the next writes, as
    // long as no event about the window came since.
    static constexpr double readReuseSeconds = 0.1;
    // How long a frame that is neither the one before the write nor the one
    // asked for must hold before it counts as the window manager's answer: the
    // rest of a change under way when the write went out passes through such
    // frames.
    static constexpr double otherwiseHoldSeconds = 0.05;

    // One window's frame write: its frame's new top-left corner and size
    // (primary-relative, top-left); none keeps what earlier writes of the same
    // frame change asked for, else what the window has.
    struct Request {
        xcb_window_t window = 0;
        std::optional<base::Point> position {};
        std::optional<base::Size> size {};
        Deadline deadline {}; // the window's own limit, for its reads
    };
    // How one write went: the error it reports, and the window as last read
    // (once the window manager answered, or once the wait for it ended). A
    // window gone before the batch ends fails with invalidElement, even after
    // its answer came.
    struct Written {
        AXError error = AXError::success;
        ClientInfo info {};
    };

    // What is known already of windows' frame and state (ClientFields::frame
    // and ::state) on a connection, as a fresh read would see it: none for a
    // window it does not know to be so. Called on the thread that writes.
    using KnownReads = std::function<std::vector<std::optional<ClientInfo>>(
        X11Connection& c, std::span<const xcb_window_t> windows, const Deadline& deadline)>;

    X11FrameWriter(X11ThreadConnections& connections, X11Screens& screens, KnownWindowManager& windowManager);
    ~X11FrameWriter();
    X11FrameWriter(const X11FrameWriter&) = delete;
    X11FrameWriter& operator=(const X11FrameWriter&) = delete;

    // Where a batch's windows are known already, its read before the writes
    // reads only the others. Set before the first write.
    void knowReadsFrom(KnownReads known) { m_known = std::move(known); }

    // The writes of `requests` (distinct windows), one result each, in order.
    // A wait ends at `limit` at the latest (none: as long as answers keep coming).
    std::vector<Written> write(X11Connection& c, std::span<const Request> requests,
        std::optional<std::chrono::steady_clock::time_point> limit);
    // Puts the maximized state on or off; returns once it is in force with its
    // frame (a maximized window fills its monitor; one no longer maximized has
    // its own frame extents back), or once `deadline` passed.
    AXError setMaximized(X11Connection& c, xcb_window_t window, bool maximized, const Deadline& deadline);

private:
    struct Move {
        std::optional<base::Point> position; // top-left, primary-relative
        std::optional<base::Size> size;
        bool wasMaximized = false;
        std::chrono::steady_clock::time_point at;
        // What the last write read of an ordinary window: its extents and state
        // do not change between the writes of one frame change. It serves only
        // the thread that read it, whose writes' connection follows the window
        // meanwhile: any event about the window there drops it.
        std::optional<ClientInfo> read;
        std::chrono::steady_clock::time_point readAt;
        std::thread::id readOn;
    };
    // A thread's connection for the writes' events, and the windows it follows
    // between two writes because their last read is kept.
    struct Watcher {
        std::unique_ptr<X11Connection> connection;
        std::set<xcb_window_t> followed;
    };

    // How a write's wait for the window manager ended.
    enum class Applied { asked, otherwise, unchanged };

    // One window's share of a frame write, from the request to the answer.
    struct FrameJob {
        Request request;
        Move remembered; // what earlier writes of the same frame change did
        bool reuse = false; // their read serves this write

        ClientInfo info; // as last read
        FrameWriteRequest decision;
        std::optional<FrameWrite> write;
        RootRect before; // the frame when the write went out
        // The monitors' visible frames (top-left, primary-relative), which
        // `decision.visibleFrames` views; a window maximized again fills one.
        std::shared_ptr<const std::vector<base::Rect>> visible;
        std::optional<FrameExtents> maximizedExtents; // while the state comes off
        std::optional<std::chrono::steady_clock::time_point> settleAt; // look again then
        // A frame other than the one before and the one asked for, while it holds.
        std::optional<RootRect> otherwise;
        AXError error = AXError::success;
        Applied applied = Applied::unchanged;
        bool waiting = false;
        // The state and frame extents last read still hold: read once the
        // batch's selection was in force, and no PropertyNotify came since.
        bool propertiesHeld = false;

        xcb_window_t window() const { return request.window; }
        bool live() const { return error == AXError::success; }
        // Decided, and not one to leave as it is.
        bool pending() const { return live() && write && write->maximized != MaximizedMove::keep; }
    };
    // What the window manager is to answer.
    enum class Answer { stateOff, frame, maximized, unmaximized };
    using Limit = std::optional<std::chrono::steady_clock::time_point>;

    // The phases of `write`, in order.
    void recall(Watcher& watcher, std::vector<FrameJob>& jobs);
    void readAndDecide(X11Connection& c, std::vector<FrameJob>& jobs, const Deadline& reads, bool selected);
    void takeStatesOff(
        X11Connection& c, X11Connection& watch, std::vector<FrameJob>& jobs, Limit limit, double readSeconds);
    void sendWrites(
        X11Connection& c, X11Connection& watch, std::vector<FrameJob>& jobs, Limit limit, double readSeconds);
    void retryOtherForm(
        X11Connection& c, X11Connection& watch, std::vector<FrameJob>& jobs, Limit limit, double readSeconds);
    // Reads again the windows that changed after their answer came: each
    // ends with its last frame, or gone.
    static void lastLook(X11Connection& c, X11Connection& watch, std::vector<FrameJob>& jobs, double readSeconds);
    // Keeps what the last reads saw for the next write of the same change;
    // the windows whose read is kept.
    std::set<xcb_window_t> remember(const std::vector<FrameJob>& jobs);

    // Decides a job's write from what it read and what earlier writes of the
    // same frame change did (kept in m_moves for the next ones).
    void decide(FrameJob& job, const Atoms& atoms);
    // Sends a job's write (the maximized state after it, where it goes back)
    // on the watch connection, behind the window's selection there.
    static void send(X11Connection& watch, FrameJob& job);
    // Waits for the window manager to answer the waiting jobs: reads a window
    // again whenever the watch connection reports it changed (and when a
    // settle time passes), until each has answered, or answers stop coming
    // (AnswerWait), or `limit` passes; then reads the ones still waiting once
    // more. A job that answered is read again when its window changes while
    // the others are awaited, so it ends with its last frame. Each round of
    // reads waits `readSeconds` at most. Awaiting a frame, a window whose
    // published extents and state still hold is read for its place alone.
    static void awaitAnswers(X11Connection& c, X11Connection& watch, std::vector<FrameJob>& jobs, Answer answer,
        Limit limit, double readSeconds);
    // Whether a job's window, as just read, shows the answer.
    static bool answered(FrameJob& job, Answer answer, const Atoms& atoms);
    // A read of a job's window made once its answer came: the window's last
    // frame, or its end.
    static void readAfterAnswer(FrameJob& job, const ClientInfo& info);
    // Selects (or drops) the events the writes wait for on `windows`, on the
    // watch connection, which then sends the writes; `follow` keeps only what
    // tells that a kept read no longer holds (the window moved, changed size
    // or state, or went).
    enum class Watch { start, follow, stop };
    static void watch(X11Connection& watch, std::span<const xcb_window_t> windows, Watch what);
    // The windows the events that arrived on the watch connection are about.
    static std::set<xcb_window_t> drain(X11Connection& watch);
    // Stops following the windows not in `keep`.
    static void release(Watcher& watcher, const std::set<xcb_window_t>& keep);
    // The calling thread's watcher; none when its connection cannot be opened.
    Watcher* watcher();

    X11ThreadConnections& m_connections;
    X11Screens& m_screens;
    KnownWindowManager& m_windowManager;
    KnownReads m_known;

    std::mutex m_mutex; // guards m_moves
    std::map<xcb_window_t, Move> m_moves;

    std::mutex m_watchMutex; // guards m_watch (a thread uses its own entry alone); never held with m_mutex
    std::map<std::thread::id, Watcher> m_watch;
};

} // namespace platform::x11
