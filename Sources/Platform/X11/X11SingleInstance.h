#pragma once
// One running copy of the program per user and X display. The copy that runs
// owns a selection of the display named for its user (`selectionName`), held
// by a small unmapped window on a connection of its own for as long as this
// object lives. The server lets a selection go when its owner's connection
// closes, however the process ended, so a copy that was killed never blocks a
// start, and nothing is left on disk to go stale.
//
// A start looks for the owner and takes the selection under a server grab, so
// of two starts at the same moment exactly one takes it. A start that finds an
// owner sends its window a client message (`messageName`, format 32) and is
// done: the copy that runs hears it through `onAnotherStart`.
//
// `claim` needs no Qt and is made before anything else; `onAnotherStart` runs
// its handler on the thread of the Qt event loop, which must exist by then.

#include "Platform/X11/X11Connection.h"

#include "Base/Result.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace platform::x11 {

class X11SingleInstance {
public:
    static constexpr std::string_view messageName = "_BRANTLE_STARTED_AGAIN";
    // Seconds the server may take to answer the claim.
    static constexpr double claimSeconds = 5;
    // A copy that went between being found and being told is looked for again this often.
    static constexpr int claimAttempts = 3;

    // "_BRANTLE_RUNNING_U" and the user id.
    static std::string selectionName(std::uint32_t user);

    enum class Outcome : std::uint8_t {
        ours, // this start is the one copy
        handedOver, // a copy runs and was told of this start
    };
    struct Claim {
        Outcome outcome = Outcome::ours;
        std::unique_ptr<X11SingleInstance> instance; // ours only
    };

    // On `displayName` (empty: $DISPLAY) for this process's user; why not, when
    // the display cannot be used.
    static base::Result<Claim> claim(const std::string& displayName);
    ~X11SingleInstance();
    X11SingleInstance(const X11SingleInstance&) = delete;
    X11SingleInstance& operator=(const X11SingleInstance&) = delete;

    // Calls `handler` on the main thread for every later start (starts that
    // come together, once); an empty handler stops listening.
    void onAnotherStart(std::function<void()> handler);

private:
    X11SingleInstance(std::unique_ptr<X11Connection> connection, xcb_window_t window, xcb_atom_t message);
    void readEvents();

    std::unique_ptr<X11Connection> m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_message;
    std::function<void()> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform::x11
