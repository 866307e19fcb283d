#pragma once
// Quitting, in one place. Every way the program is asked to end (the Quit
// command, the session ending, a termination signal, the end of a demo run)
// comes here as `requestTerminate`. The owner's `shouldTerminate` decides:
// end now, or later, once it has finished something (putting windows back).
// A later end waits for exactly one `replyToTerminate`: true ends the
// program, false takes the request back; no reply within `replyLimit` seconds
// counts as true, so a quit never hangs. Ending runs `willTerminate` (the
// state file is saved there), then `exit`, which ends the event loop with
// status 0. A quit that never asks (a termination signal, the demo's end, the
// session ending) that comes while another is being decided (its prompt is
// open) or waits for its reply (windows going back) is decided too, then ends
// the program at once: it neither asks nor puts back, and a logout never
// waits for an answer. Other requests that come meanwhile, and every request
// after the end, are dropped; replies nobody waits for too.
//
// Made with `create` (timers hold it weakly). Main thread only.

#include "Brantle/Windows/MainTimer.h"
#include "Platform/Clock.h"
#include "Platform/MainLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace brantle {

class TerminationController : public std::enable_shared_from_this<TerminationController> {
public:
    static constexpr double replyLimit = 15; // seconds a later end may take
    static constexpr double replyTolerance = 0.5;

    enum class Reason : std::uint8_t {
        user, // the Quit command: the program's own quit, which may ask
        unasked, // a termination signal or the demo's end: the program's own quit that never asks
        sessionEnding, // logging out, restarting or shutting down
    };
    enum class Reply : std::uint8_t { now, later };
    enum class State : std::uint8_t { running, deciding, waiting, ended };

    struct Handlers {
        std::function<Reply(Reason)> shouldTerminate;
        std::function<void()> willTerminate;
        std::function<void()> exit;
    };

    static std::shared_ptr<TerminationController> create(
        const platform::Clock& clock, platform::MainLoop& loop, Handlers handlers);

    void requestTerminate(Reason reason);
    void replyToTerminate(bool terminate);

    State state() const { return m_state; }

    // The quit reason a request carries, as the quit rule reads it: none for
    // the program's own quit, a nonzero code when the session ends.
    static std::optional<std::uint32_t> quitReason(Reason reason);

private:
    TerminationController(const platform::Clock& clock, platform::MainLoop& loop, Handlers handlers);
    void terminate();

    const platform::Clock& m_clock;
    MainTimer m_timer;
    Handlers m_handlers;
    State m_state = State::running;
    platform::TimerRef m_limit;
};

void PrintTo(TerminationController::Reason reason, std::ostream* os);
void PrintTo(TerminationController::State state, std::ostream* os);

} // namespace brantle
