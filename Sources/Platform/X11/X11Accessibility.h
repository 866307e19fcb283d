#pragma once
// Other applications' windows as accessibility elements, over EWMH and ICCCM
// (`platform::Accessibility`; the window number is the client's X id).
//
// Elements: an application is a process owning managed clients; its "AXWindows"
// are its clients in _NET_CLIENT_LIST order on the current desktop (or on all
// desktops), minimized ones included. A window element names a client by its X
// id; a window that has gone answers invalidElement.
//
// Attributes read: "AXWindows", "AXFrontmost", "AXRole" of applications;
// "AXTitle", "AXPosition", "AXSize", "AXMinimized", "AXFullScreen", "AXRole",
// "AXSubrole", "AXMain", "AXFocused" and "AXChildren" (always empty) of windows.
// "AXDocument", tab groups and "AXEnhancedUserInterface" do not exist here:
// attributeUnsupported. Position and size are the outer frame (the client grown
// by _NET_FRAME_EXTENTS) in top-left coordinates from the primary's corner.
//
// Writes: position and size through _NET_MOVERESIZE_WINDOW (ConfigureWindow
// when no window manager runs); minimize with WM_CHANGE_STATE; show, focus and
// bring forward with _NET_ACTIVE_WINDOW, carrying the time of the user's latest
// input to the program (X11UserTime.h); "AXRaise" with _NET_RESTACK_WINDOW.
// The window manager applies a position or size later: the write waits until
// the frame shows the request or the window manager's different answer, so a
// read right after it sees the result; a read-back that differs is the window
// refusing. The wait follows the window manager's answers as they come (the
// ConfigureNotify and property events of the windows, on a connection of the
// writes' own) and ends once they stop coming (AnswerWait.h: 0.2 s without
// one) or the call's own limit passes. `setFrames` sends one write per window,
// all of them first, waits for the whole batch as long as answers keep coming
// (each read of it under the longest limit of its windows, not the batch as a
// whole), and returns each window's frame as it read once its answer came
// (or the wait ended); a window gone before the batch ends fails with
// invalidElement, answered or not. The other writes return once the request is sent. A
// value that does not fit X's 16-bit geometry is refused (other).
//
// Every position or size write sends position and size together, naming the
// frame's top-left corner (north-west gravity); a window manager that changes
// nothing for it gets the client's corner (static gravity) once more, all the
// windows of a batch that changed nothing together, against one more deadline
// (X11FrameWriter.h, WriteDecision; docs/x11-writes.md). What differs between
// window managers is read once into a WindowManagerInfo (X11WindowManager.h).
//
// Maximized windows: a position or size write takes the maximized state off,
// moves, and puts the state back when the target fills the visible frame of a
// monitor within 2 px (X11FrameWriter.h, MaximizedDecision). The three writes of
// one frame change (size, position, size) share what the first one did: a window
// un-maximized by the size write is re-maximized by the position write when its
// target fills a monitor. "AXMaximized" (read and write) is the state itself. A
// write returns once the state it asked for is in force, frame included: a
// window maximized again reads with the state on and a frame that fills its
// monitor, never the frame in between.
//
// Threads: the main thread and the scan queue at once, each on its own
// connection (X11ThreadConnections). Every call waits at most the element's
// messaging time limit (the application's, else the system-wide one) and then
// fails with cannotComplete. The server, not the application, answers every
// read here: a read that times out was held by the server (another client's
// grab, a loaded machine), and `pingServer` then times out or comes late too.

#include "Platform/Accessibility.h"
#include "Platform/Signal.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11FrameWriter.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11UserTime.h"
#include "Platform/X11/X11WindowManager.h"
#include "Platform/X11/X11Windows.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <vector>

namespace platform::x11 {

class X11Accessibility final : public Accessibility {
public:
    // The system-wide time limit until one is set, in seconds.
    static constexpr float defaultTimeout = 6.0f;
    // How long the writes of one frame change are taken together.
    static constexpr double moveMemorySeconds = X11FrameWriter::moveMemorySeconds;
    // How long one read of a window's attributes may serve the next reads of
    // other attributes of the same window (a scan reads five or six of them in a
    // row). Reading an attribute it served already, or writing to the window,
    // reads afresh, so polling one attribute never sees an old value.
    static constexpr double snapshotSeconds = 0.01;

    // `userTime` is the time the requests that activate a window carry.
    X11Accessibility(X11ThreadConnections& connections, X11Screens& screens, const X11UserTime& userTime);
    ~X11Accessibility() override;

    AXRead copy(const ElementRef& element, AXAttribute attribute) override;
    AXError set(const ElementRef& element, AXAttribute attribute, const AXValue& value) override;
    AXError perform(const ElementRef& element, AXAction action) override;
    // One round trip for every field: the client's title, frame and state
    // read together ("AXDocument" does not exist here: none).
    AXWindowRead readWindow(const ElementRef& window, const AXWindowFields& fields) override;
    // Every window's client read sent at once, under the longest limit of
    // them: one round trip for all.
    std::vector<AXWindowRead> readWindows(std::span<const ElementRef> windows, const AXWindowFields& fields) override;
    // Every window's client read sent at once, for those fields alone, kept
    // `snapshotSeconds` for the window's next typed read of them (on any
    // thread), which takes it.
    void prepareWindowReads(std::span<const ElementRef> windows, const AXWindowFields& fields) override;
    std::vector<AXFrameResult> setFrames(std::span<const AXFrameChange> changes) override;
    // After a batch of frame writes, on the thread that made it: each window's
    // last read, on that thread's connection (the window tracker takes them).
    Signal<const X11Connection&, std::span<const ClientInfo>> framesRead;
    // The other way round: what the window tracker knows still holds of the
    // windows a batch writes, which it then does not read again.
    void knowReadsFrom(X11FrameWriter::KnownReads known) { m_writer.knowReadsFrom(std::move(known)); }
    // What this thread's last listing had of a window, no older than the
    // seconds given (X11WindowServer::listed): reads made ahead of a window's
    // frame and state take it instead of asking the server again.
    using Listed = std::function<std::optional<ClientInfo>(const X11Connection&, xcb_window_t, double)>;
    void knowListingsFrom(Listed listed) { m_listed = std::move(listed); }
    // cannotComplete at once when a read on this thread's connection timed out
    // since the last ping (the server held it); else GetInputFocus, the
    // cheapest round trip, which waits behind the requests sent before it.
    AXError pingServer(float seconds) override;
    ElementRef application(base::ProcessId pid) override;
    ElementRef systemWide() override;
    void setMessagingTimeout(const ElementRef& element, float seconds) override;
    bool hasWindowNumberFunction() const override { return true; }
    // No X11 application has it.
    bool hasEnhancedUserInterface() const override { return false; }
    WindowNumberResult windowNumber(const ElementRef& window) override;

    enum class WindowChange { changed, destroyed };
    // The window tracker saw the window change (main thread): the next read of
    // any attribute reads afresh, and a destroyed window's id, which the server
    // may hand out again, forgets its process.
    void windowChanged(xcb_window_t window, WindowChange change);

private:
    struct Snapshot {
        ClientInfo info;
        std::chrono::steady_clock::time_point at;
        std::uint32_t served = 0; // the attributes it answered, one bit each
    };
    static constexpr std::uint32_t snapshotFields = ClientFields::title | ClientFields::frame | ClientFields::state
        | ClientFields::types | ClientFields::transientFor | ClientFields::mapState;
    // What a typed read of a window reads of its client.
    static constexpr std::uint32_t windowReadFields = ClientFields::title | ClientFields::frame | ClientFields::state;
    // What a typed read of `fields` needs of the client.
    static std::uint32_t clientFieldsFor(const AXWindowFields& fields);
    // A typed read made ahead (prepareWindowReads): the client's fields it
    // read, and when.
    struct Prepared {
        ClientInfo info;
        std::uint32_t fields = 0;
        std::chrono::steady_clock::time_point at;
    };

    Deadline deadlineFor(const ElementRef& element) const;
    // The window's attributes as read at most `snapshotSeconds` ago, in one round trip.
    ClientInfo snapshot(X11Connection& c, xcb_window_t window, std::uint32_t attribute, const Deadline& deadline);
    void forgetSnapshot(xcb_window_t window);
    AXRead copyFrom(X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline);
    // The typed read of a window from its client read (readClient's fields:
    // title, frame and state).
    AXWindowRead windowRead(X11Connection& c, const ClientInfo& info, const AXWindowFields& fields);
    // Notes a read that did not complete: the server kept it waiting.
    void noteHeld(const X11Connection& c, AXError error);
    AXRead copyApplication(
        X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline);
    AXRead copyWindow(X11Connection& c, const ElementRef& element, AXAttribute attribute, const Deadline& deadline);
    // The application's own clients on the shown desktop, in client-list order.
    AXRead applicationWindows(X11Connection& c, const ElementRef& element, const Deadline& deadline);
    AXError setApplication(X11Connection& c, const ElementRef& element, AXAttribute attribute, const AXValue& value,
        const Deadline& deadline);
    AXError setWindowFlag(
        X11Connection& c, xcb_window_t window, AXAttribute attribute, bool flag, const Deadline& deadline);
    // One position or size write; what the writer read of the window is forgotten.
    AXError move(X11Connection& c, const ElementRef& element, std::optional<base::Point> position,
        std::optional<base::Size> size, const Deadline& deadline);

    X11ThreadConnections& m_connections;
    X11Screens& m_screens;
    const X11UserTime& m_userTime;
    KnownWindowManager m_windowManager;
    X11FrameWriter m_writer { m_connections, m_screens, m_windowManager };

    mutable std::mutex m_mutex; // guards everything below
    float m_systemTimeout = defaultTimeout;
    std::map<std::int32_t, float> m_appTimeouts;
    std::map<std::uint64_t, float> m_windowTimeouts;
    std::map<xcb_window_t, std::int32_t> m_pids; // listed clients' processes, where known
    std::map<xcb_window_t, Snapshot> m_snapshots;
    std::map<xcb_window_t, Prepared> m_prepared;
    Listed m_listed; // set once, before any call
    std::set<const X11Connection*> m_held; // connections with a read that timed out since the last ping
};

// Whether an EWMH window manager is running (`platform::Trust`): its check window
// names itself, it publishes the client list and it holds the root's substructure
// redirect (X11WindowManager.h). A read the server does not answer in time keeps
// the last answer. `accessChanged` is emitted by the desktop's window-manager watch.
class X11Trust final : public Trust {
public:
    explicit X11Trust(X11Connection& connection);
    bool isTrusted(Prompt prompt) override;
    // Nothing to open: access means a window manager runs, which no setting grants.
    void openAccessibilitySettings() override;

private:
    X11Connection& m_connection;
    bool m_running = false; // the last answer the server gave in time
};

} // namespace platform::x11
