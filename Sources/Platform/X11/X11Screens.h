#pragma once
// The attached monitors (`platform::Screens`) over RandR: 1.5 monitors where the server
// has them (Xvfb's --setmonitor monitors included), else CRTCs with their
// outputs, else the root window as one screen.
//
// - Primary: the monitor RandR flags, else the one holding the primary output,
//   else the one at the root origin, else the first. It comes first; the others
//   follow in RandR's order.
// - Display number: the monitor's first output id; a monitor without outputs
//   gets its name atom with the top bit set (output ids never have it).
// - Id: X11ScreensIdentity.h, with the RandR 1.5 monitor's name as its connector
//   (an automatic monitor is named after its output; one the user defined
//   carries its own name, so monitors split from one output stay apart), or the
//   output's name without monitors. The EDIDs seen shared by twin monitors are
//   remembered (X11DisplayTwins.h) from every read on.
// - Name: the EDID's monitor name, else that connector.
// - Visible frame: the monitor less the struts of docks on the current desktop:
//   the window manager's clients, and shown windows it does not list (i3 lists
//   no dock; it keeps each in a frame of its own, a child of the root). Where
//   the window manager publishes a work area it is not read: it is one
//   rectangle for all monitors, and not every window manager publishes one.
//   The docks are followed as `DockWatch` says: a window opening costs a few
//   requests however many windows are open.
//
// Changes come in bursts that carry stale sizes: the monitors' (RandR events,
// root ConfigureNotify) and the docks' (a client listed or let go, a window
// the root holds coming or going, a dock's strut, place, desktop or mapping
// changing, the desktop switching). They are coalesced, what changed is read
// again once the burst has been quiet for `settleSeconds` (at the latest
// `maxWaitSeconds` after its first event), and `parametersChanged` is emitted
// once when anything a caller can see differs.
//
// The layout as last read is shared with other threads through `layout()`: the
// accessibility reads on the scan queue convert coordinates with it.
// Everything else: main thread.

#include "Platform/Screens.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11DisplayTwins.h"
#include "Platform/X11/X11Geometry.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

class QTimer;

namespace platform::x11 {

struct Monitor {
    RootRect frame;
    RootRect visible;
    std::string name;
    std::string connector;
    std::optional<std::uint32_t> displayNumber;
    std::optional<std::string> uuid;
    std::optional<std::string> formerUuid; // the id it had before its twin was known
    bool primary = false;

    friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The monitors at one moment, primary first.
struct ScreenLayout {
    std::vector<Monitor> monitors;
    RootCoordinates coordinates; // from the primary (the root window when there is none)
    // The EDIDs (by `Edid::idText`) that more than one of these monitors reports.
    std::set<std::string> twins;

    std::vector<Screen> screens() const;
    // Visible frames in the window frames' convention (top-left, primary-relative).
    std::vector<base::Rect> visibleFrames() const;
    // The monitor a root rectangle overlaps most; none when it overlaps none.
    const Monitor* monitorFor(const RootRect& root) const;

    friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

// A window that reserves room along the screen's edges, and where it sits
// (none when that could not be read).
struct Dock {
    xcb_window_t window = 0;
    Strut strut;
    std::optional<RootRect> place;

    friend bool operator==(const Dock&, const Dock&) = default;
};

// The windows that may be docks, followed from one read to the next so that a
// read asks the server only about what changed. A dock is a client the window
// manager lists, with a strut, on the current desktop; or a window it does not
// list that the root holds (or held before a frame was made around it: i3's
// docks), with a strut, shown. Each is read once when it comes and again when
// it changes its strut, desktop, place or mapping. The frames the window
// manager made around its clients are never read (openbox's hold dozens of
// decoration windows each); the first read finds them by walking up from the
// clients. Main thread, on the connection it was made with.
class DockWatch {
public:
    // Whether the watch selects the events on the windows it follows
    // (`onEvent` keeps it current) or reads once.
    enum class Follow { no, yes };

    DockWatch(X11Connection& connection, Follow follow);

    // Takes an event the root or a followed window had; true when the docks
    // may have changed and a `read` is due.
    bool onEvent(const xcb_generic_event_t& event);

    // The docks now, sorted by window, their struts read on a root of
    // `rootWidth` x `rootHeight`, after reading what changed; none when the
    // server did not answer (then the next read asks again).
    std::optional<std::vector<Dock>> read(std::int64_t rootWidth, std::int64_t rootHeight, const Deadline& deadline);

private:
    struct Window {
        bool listed = false;
        std::optional<std::vector<std::uint32_t>> strut; // as read, converted on each read of the docks
        std::optional<RootRect> place;
        std::optional<std::uint32_t> desktop;
        bool shown = false;
    };

    bool readClientList(const Deadline& deadline);
    bool walk(const Deadline& deadline);
    bool readStale(const Deadline& deadline);
    void stale(xcb_window_t window);
    void markShownStale();
    bool isDock(xcb_window_t window) const;

    X11Connection& m_connection;
    Follow m_follow;
    bool m_walked = false;
    bool m_clientsChanged = true;
    bool m_desktopChanged = true;
    std::uint32_t m_currentDesktop = 0;
    std::vector<xcb_window_t> m_listed; // the clients, sorted
    std::map<xcb_window_t, Window> m_windows; // the clients and the windows the root holds
    std::set<xcb_window_t> m_frames; // the root's windows a window was put into
    std::set<xcb_window_t> m_created; // the root's new windows, not yet looked at
    std::set<xcb_window_t> m_stale; // followed windows to read again
    std::vector<xcb_window_t> m_unlistedDocks; // as of the last read
};

class X11Screens final : public Screens {
public:
    static constexpr double settleSeconds = 0.15;
    static constexpr double maxWaitSeconds = 1.0;

    // Reads the monitors now and follows their changes, with what `twins`
    // remembers. Main thread.
    explicit X11Screens(X11Connection& connection, DisplayTwins twins = DisplayTwins());
    ~X11Screens() override;

    std::vector<Screen> screens() override;
    std::optional<std::string> uuid(std::uint32_t displayNumber) override;
    std::optional<std::string> formerUuid(std::uint32_t displayNumber) override;
    std::optional<Screen> mainScreen() override;

    // Any thread.
    std::shared_ptr<const ScreenLayout> layout() const;

    // Reads the monitors again now and signals when they changed (what the end
    // of a burst does, for what the burst changed).
    void refresh();

    // Problems with the file the twins are remembered in, in words for the trace log.
    void setTwinsProblemHandler(std::function<void(const std::string&)> handler)
    {
        m_twins.setProblemHandler(std::move(handler));
    }

private:
    // The monitors as RandR last reported them, their visible frames whole.
    struct Monitors {
        ScreenLayout layout;
        std::int64_t rootWidth = 0;
        std::int64_t rootHeight = 0;
    };

    void onEvent(const xcb_generic_event_t& event);
    void changeNoticed();
    void settle();
    std::optional<ScreenLayout> read();

    X11Connection& m_connection;
    DisplayTwins m_twins;
    std::uint8_t m_randrEvents = 0; // RandR's first event number; 0 without RandR
    bool m_hasMonitors = false; // RandR 1.5
    mutable std::mutex m_mutex;
    std::shared_ptr<const ScreenLayout> m_layout;
    std::optional<Monitors> m_monitors; // none: to be read
    DockWatch m_docks;
    std::unique_ptr<QTimer> m_settle;
    std::optional<std::chrono::steady_clock::time_point> m_burstStart;
    platform::Connection m_events;
};

// The docks' struts as the monitors' visible frames take them: as the EWMH
// says, each band counted from the root window's edge, except where that
// leaves the monitor holding the dock untouched. i3bar counts its band from
// its own monitor's edge; on a monitor that does not reach the root's edge
// the band is then read from that monitor's edge, and cuts that monitor alone.
std::vector<Strut> strutsOnMonitors(
    std::span<const Dock> docks, std::span<const RootRect> monitors, std::int64_t rootWidth, std::int64_t rootHeight);

// Reads the monitors and the docks from the server once; none when the
// server did not answer. `twins`: the EDIDs seen shared before.
std::optional<ScreenLayout> readScreenLayout(
    X11Connection& connection, bool useMonitors, const Deadline& deadline, const std::set<std::string>& twins = {});

} // namespace platform::x11
