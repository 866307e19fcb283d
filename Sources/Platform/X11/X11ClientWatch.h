#pragma once
// What the listing of the on-screen windows reads of the window manager's
// clients, kept on a connection of its own between two listings and read again
// only where the server said something changed: a listing of windows that
// stayed as they were costs the root's reads, and so does one after every
// window was moved.
//
// How it stays true. The watch selects, on its own connection (whose events
// wait for it: X11Connection::Events::kept), the root's children coming,
// going, moving and being mapped, and on every client it holds its property
// changes and its own such events. Each client is selected before anything
// of it is read, so whatever changes after a read is told by an event that
// arrives after that read's reply. A listing takes those events once the
// root's reads are answered (everything that happened before the server
// answered them has arrived by then) and reads again what they touched:
// - the process, kinds, state and desktop when one of those properties changes;
// - the client's place alone when it or the top-level window holding it is
//   moved or resized, where the window manager publishes the frame extents
//   (a change of them is told by its own event); nothing at all where the
//   client's place in its parent and that parent's place on the root are
//   known, from the last read and the server's own ConfigureNotify events
//   since (a client that is a top-level window, or right inside one);
// - the whole frame when the client is given new frame extents or changes
//   hands, or is moved or resized where the extents are measured (i3);
// - whether it is shown when the client or its top-level window is mapped or
//   unmapped, or the client changes hands.
// A client its window manager nests deeper than one window below a top-level
// window is read in full every time: the windows in between are not followed.
// A client no longer in the window manager's list is forgotten, and so is
// everything when events were lost (X11Connection::keptLimit).
//
// One thread; the connection is that thread's own (never the main one, whose
// events go to the main thread's handlers).

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Windows.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

// The server's stacking: the root's children bottom to top, and the one of
// them that holds each client (none: the client is gone).
struct ServerStacking {
    ReadStatus status = ReadStatus::ok;
    std::vector<xcb_window_t> rootChildren;
    std::vector<std::optional<xcb_window_t>> frames;
    // How far below its top-level window each client is (0: it is one).
    std::vector<int> depths;
};

// The parents of all clients are asked for at once, a round trip for each level
// a window manager nests its frames (one for those measured). `rootTree`: a
// QueryTree of the root sent on `c` before and not yet answered, taken in
// place of asking again.
ServerStacking readServerStacking(X11Connection& c, std::span<const xcb_window_t> clients, const Deadline& deadline,
    std::optional<unsigned int> rootTree = std::nullopt);

class X11ClientWatch {
public:
    // What a listing reads of each client.
    static constexpr std::uint32_t fields = ClientFields::pid | ClientFields::types | ClientFields::state
        | ClientFields::desktop | ClientFields::frame | ClientFields::mapState;

    explicit X11ClientWatch(X11Connection& connection);
    X11ClientWatch(const X11ClientWatch&) = delete;
    X11ClientWatch& operator=(const X11ClientWatch&) = delete;

    // The serial of the connection it watches (X11Connection::serial), kept:
    // a connection opened in place of a broken one needs a watch of its own.
    std::uint64_t serial() const { return m_serial; }

    // Selects the root's events (once; a server that does not answer is asked
    // again next time). False while they are not selected: then nothing is
    // kept, and the listing reads everything without the watch. What follows
    // is called only once it returned true.
    bool follow(const Deadline& deadline);
    // Takes the events that came, and forgets what they touched. Call it once
    // the root's reads of a listing are answered.
    void catchUp();
    // Asks for the root's children ahead, for the next `stacking`: sent with
    // the root's reads of a listing, they come in the same round trip.
    void askRootChildren();
    // The stacking of `clients` (the window manager's list, bottom to top), the
    // frames of clients met before taken from what is known.
    ServerStacking stacking(std::span<const xcb_window_t> clients, const Deadline& deadline);
    // Every field of `clients` (all of them met by `stacking` in this listing),
    // in their order, read where not known.
    std::vector<ClientInfo> clients(std::span<const xcb_window_t> clients, const Deadline& deadline);
    // What the last listing had of `window` (every field but the title), when
    // it took the server's events in less than `seconds` ago; none for a
    // window it did not list, nests or was not sure of.
    std::optional<ClientInfo> listed(xcb_window_t window, double seconds) const;

private:
    struct Known {
        std::optional<xcb_window_t> frame; // its top-level window, once found
        bool nested = false; // more than one window below it
        std::optional<ClientInfo> info; // as last read
        std::uint32_t stale = fields; // what to read again
        // Its place in its parent (border included) and where the inside of
        // its parent lies on the root, as last read or told since by the
        // server's own ConfigureNotify events: a client that moved only needs
        // both to be known.
        std::optional<RootRect> inParent;
        std::optional<ClientInfo::Origin> parentOrigin;
    };

    void onEvent(const xcb_generic_event_t& event);
    // `what` to read again of `window` and of the clients it holds.
    void touched(xcb_window_t window, std::uint32_t what);
    // The server moved or resized `window`: a client's place in its parent,
    // or the inside of the top-level window holding clients.
    void configured(const xcb_configure_notify_event_t& event);
    // The client's place from what is known, where it is; whether it was.
    static bool placeKnown(Known& known);
    // The client, or the window holding clients, changed hands or went.
    void unframed(xcb_window_t window);

    X11Connection& m_connection;
    const std::uint64_t m_serial;
    bool m_following = false;
    std::optional<std::chrono::steady_clock::time_point> m_caughtUp; // the last catchUp
    std::optional<unsigned int> m_rootTree; // asked for ahead, not yet taken
    std::unordered_map<xcb_window_t, Known> m_known;
    // The top-level windows holding known clients, and those clients.
    std::unordered_multimap<xcb_window_t, xcb_window_t> m_held;
};

} // namespace platform::x11
