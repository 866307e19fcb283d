#pragma once
// Reading other clients' windows and the root window's EWMH state, in batches:
// every request of a batch is sent first, then the replies are collected against
// one deadline.
//
// Everything here comes from other programs and is untrusted: texts are cut to a
// sane length and made valid UTF-8 (STRING properties are Latin-1), lists are
// capped, values of the wrong type, format or length read as absent, and a
// window destroyed between two requests reads as `gone`, never as an error of
// the caller's making. No call waits past its deadline.
//
// Geometry is in root coordinates (X11Geometry.h converts it). Any thread, on
// that thread's own connection.

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// The longest title kept, in bytes; longer ones are cut at a character boundary.
inline constexpr std::size_t maxTitleBytes = 4096;

enum class ReadStatus { ok, gone, timedOut, disconnected };

struct WmClass {
    std::string instance;
    std::string className;
    friend bool operator==(const WmClass&, const WmClass&) = default;
};

// What a client's window type makes of it.
enum class WindowKind { untyped, normal, dialog, utility, dock, desktop, other };

// The fields of ClientInfo a batch asks for.
struct ClientFields {
    enum : std::uint32_t {
        title = 1u << 0,
        pid = 1u << 1, // _NET_WM_PID, else the server's X-Resource answer
        wmClass = 1u << 2,
        types = 1u << 3,
        state = 1u << 4,
        desktop = 1u << 5,
        frame = 1u << 6, // client rectangle and frame extents
        transientFor = 1u << 7,
        mapState = 1u << 8,
        appIds = 1u << 9, // _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE
        strut = 1u << 10,
        // The client rectangle alone: `frame` without the frame extents (a
        // window whose extents are known and told no change since).
        place = 1u << 11,
    };
};

struct RootState;

struct ClientInfo {
    xcb_window_t window = 0;
    ReadStatus status = ReadStatus::ok;

    std::optional<std::string> title; // _NET_WM_NAME, else WM_NAME
    std::optional<std::int32_t> pid;
    std::optional<WmClass> wmClass;
    std::vector<xcb_atom_t> types; // in the client's order of preference
    std::vector<xcb_atom_t> states;
    std::optional<std::uint32_t> desktop; // 0xFFFFFFFF: on all desktops
    std::optional<RootRect> client; // the client window, border included
    // Where the inside of the client's parent window lies on the root, read
    // with `client` (the root's origin for a client the window manager did not
    // reparent): the client's place in its parent is `client` less this.
    struct Origin {
        std::int64_t x = 0;
        std::int64_t y = 0;
        friend bool operator==(const Origin&, const Origin&) = default;
    };
    std::optional<Origin> parentOrigin;
    // _NET_FRAME_EXTENTS; where the window manager publishes none (i3), read
    // from the frame window it put around the client.
    std::optional<FrameExtents> extents;
    // The extents are the window manager's _NET_FRAME_EXTENTS (a change of
    // them is told by a PropertyNotify), not measured from its frame window.
    bool extentsPublished = false;
    std::optional<xcb_window_t> transientFor;
    std::uint8_t mapState = XCB_MAP_STATE_UNMAPPED;
    std::optional<std::string> gtkApplicationId;
    std::optional<std::string> kdeDesktopFile;
    std::optional<std::vector<std::uint32_t>> strut; // _NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT values
    // The sequence number of the request that began the frame's read (0: the
    // frame was not read): an event the server sent before it is reflected in
    // the frame read.
    unsigned int frameSequence = 0;

    // The outer frame: the client grown by the frame extents (none known: the client).
    std::optional<RootRect> frame() const;
    bool hasState(xcb_atom_t state) const;
    WindowKind kind(const Atoms& atoms) const;
    bool onDesktop(std::uint32_t current) const;
    // Whether the window is on the current Space: on a desktop that some
    // monitor shows, or on all of them. Window managers that show a desktop per
    // monitor (i3) publish only the focused one as current: where the window
    // manager lists the shown desktops (_NET_VISIBLE_DESKTOPS) that list
    // counts, else the current desktop and any client the server shows
    // (mapped and viewable). Needs `desktop` and `mapState` read, and the
    // root's `currentDesktop`.
    bool onShownDesktop(const RootState& root) const;
};

std::vector<ClientInfo> readClients(
    X11Connection& connection, std::span<const xcb_window_t> windows, std::uint32_t fields, const Deadline& deadline);
// The same, each window with fields of its own (`fields[i]` for `windows[i]`).
std::vector<ClientInfo> readClients(X11Connection& connection, std::span<const xcb_window_t> windows,
    std::span<const std::uint32_t> fields, const Deadline& deadline);
ClientInfo readClient(X11Connection& connection, xcb_window_t window, std::uint32_t fields, const Deadline& deadline);

// The window manager's view of the desktop, from the root window's properties.
struct RootState {
    ReadStatus status = ReadStatus::ok;
    std::vector<xcb_window_t> clients; // _NET_CLIENT_LIST, in mapping order
    std::vector<xcb_window_t> stacking; // _NET_CLIENT_LIST_STACKING, bottom to top
    std::optional<xcb_window_t> activeWindow; // none when nothing is active
    std::uint32_t currentDesktop = 0;
    // _NET_VISIBLE_DESKTOPS, where the window manager publishes it: the desktop
    // each monitor shows. Read with `currentDesktop`.
    std::optional<std::vector<std::uint32_t>> visibleDesktops;
    // The window manager's check window when it names itself validly.
    std::optional<xcb_window_t> windowManager;
    std::vector<xcb_atom_t> supported; // _NET_SUPPORTED
    bool supports(xcb_atom_t atom) const;
};

struct RootFields {
    enum : std::uint32_t {
        clients = 1u << 0,
        stacking = 1u << 1,
        activeWindow = 1u << 2,
        currentDesktop = 1u << 3, // and the visible desktops
        windowManager = 1u << 4,
        supported = 1u << 5,
    };
};

RootState readRoot(X11Connection& connection, std::uint32_t fields, const Deadline& deadline);

// The windows the root holds and the windows those hold in turn: the window
// manager's frames and the clients in them, and windows nobody frames, in no
// particular order. Docks a window manager does not list among its clients
// (i3's) are found here. Empty when the server did not answer (`status` says
// why); a window that goes meanwhile is left out.
struct TopWindows {
    ReadStatus status = ReadStatus::ok;
    std::vector<xcb_window_t> windows;
};
TopWindows readTopWindows(X11Connection& connection, const Deadline& deadline);

// The frame window the window manager put around `client`: its ancestor that is
// a child of the root (the client itself when unparented); none when it is gone.
std::optional<xcb_window_t> frameWindowOf(X11Connection& connection, xcb_window_t client, const Deadline& deadline);

// Texts from other clients. Cut at the first NUL and at `maxBytes` (on a
// character boundary); invalid UTF-8 becomes U+FFFD; Latin-1 is converted.
enum class TextEncoding { utf8, latin1 };
std::string clientText(std::string_view bytes, TextEncoding encoding, std::size_t maxBytes);
// WM_CLASS: "instance\0class\0", terminators optional; none without a class.
std::optional<WmClass> parseWmClass(std::string_view bytes);

// Messages to the window manager (client messages to the root window).
void sendToWindowManager(
    X11Connection& connection, xcb_window_t window, xcb_atom_t type, std::initializer_list<std::uint32_t> data);
// Asks the window manager to show `window` (a mapped, managed window) on every
// virtual desktop; sent at once.
void showOnEveryDesktop(X11Connection& connection, xcb_window_t window);

} // namespace platform::x11
