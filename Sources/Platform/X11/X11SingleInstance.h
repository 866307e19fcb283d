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
// owner sends its window a client message (`messageName`, format 32, naming the
// start's own window first) and waits up to `answerSeconds` for the answer
// (`answerName`, sent to that window): the copy that runs hears the start
// through `onAnotherStart`, and answers once its handler ran. Whatever else
// holds the selection (another client's window, the root window), and a copy
// that is stopped or whose event loop does not turn, leaves the start without
// an answer.
//
// A copy is still starting from its claim until it first listens: its window
// carries the property `startingName`, which the server shows for it (its own
// loop may be busy making the program). A start that finds it there waits up to
// `startingSeconds` instead, for the answer the copy sends once it listens.
//
// `claim` needs no Qt and may run on any thread; `onAnotherStart` runs its
// handler, and answers, on the thread of the Qt event loop, which must exist by
// then and turn for the answers to go out.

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
    static constexpr std::string_view answerName = "_BRANTLE_HANDED_OVER";
    static constexpr std::string_view startingName = "_BRANTLE_STARTING";
    // Seconds the server may take to answer the claim.
    static constexpr double claimSeconds = 5;
    // Seconds the copy that runs may take to answer a start: enough for a busy
    // moment of its own start, far less than a user waits before trying again.
    static constexpr double answerSeconds = 3;
    // Seconds a copy that is still starting may take to answer: a start at
    // login, under load and beside a restored session, takes many seconds.
    static constexpr double startingSeconds = 30;
    // A copy that went between being found and being told is looked for again this often.
    static constexpr int claimAttempts = 3;

    // "_BRANTLE_RUNNING_U" and the user id.
    static std::string selectionName(std::uint32_t user);

    enum class Outcome : std::uint8_t {
        ours, // this start is the one copy
        handedOver, // a copy runs and answered that it heard this start
        unanswered, // something holds the selection and did not answer in time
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
    // come together, once), then answers them, the starts that came while
    // this copy was starting too; an empty handler stops listening, and later
    // starts find no answer. Either way the copy no longer shows as starting.
    void onAnotherStart(std::function<void()> handler);

private:
    X11SingleInstance(std::unique_ptr<X11Connection> connection, xcb_window_t window, xcb_atom_t message,
        xcb_atom_t answer, xcb_atom_t starting);
    void readEvents();

    std::unique_ptr<X11Connection> m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_message;
    xcb_atom_t m_answer;
    xcb_atom_t m_starting; // XCB_ATOM_NONE once the copy no longer shows as starting
    std::function<void()> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform::x11
