#pragma once
// What a quit does while an auto-organize arrangement stands: quit at once
// (keeping it), ask in the quit prompt, or put the windows back first. The
// decision is the quit rule's; this carries it out: it shows the prompt and
// stores its answer, writes the kept arrangement's organize time under
// "keptArrangement", traces the outcome and, for a put-back, answers the
// waiting termination exactly once, when the organizer's undo completes or
// `putBackLimit` seconds after the request, whichever comes first.
//
// Quits the user did not start (the session ending, a termination signal, the
// end of a demo run) are not interactive: they never ask and never put back.
// Main thread only.

#include "Brantle/App/Quit/QuitPrompt.h"
#include "Brantle/App/Quit/TerminationController.h"
#include "Brantle/Windows/MainTimer.h"

#include "Base/Date.h"

#include <functional>
#include <optional>

namespace platform {
class Clock;
class MainLoop;
} // namespace platform

namespace brantle {

class Prefs;
class Trace;

class QuitHandler {
public:
    static constexpr double putBackLimit = 15; // seconds
    static constexpr double putBackTolerance = 0.5;

    struct Services {
        Prefs& prefs;
        Trace& trace;
        const platform::Clock& clock;
        platform::MainLoop& loop;
        QuitPrompt& prompt;
    };

    // The organizer's side of a quit.
    struct Arrangement {
        // The organize time of the organize-undo record; none without one.
        std::optional<base::Date> undoDate;
        // Whether that record belongs to the current displays and can be undone now.
        std::function<bool()> canUndo;
        // Puts the windows back and calls the completion when they are placed
        // (possibly never).
        std::function<void(std::function<void()> then)> undo;
    };

    explicit QuitHandler(Services services);

    // Decides a quit; for `later`, `reply` (the termination's answer) is
    // called once afterwards, on the main thread.
    TerminationController::Reply shouldTerminate(
        bool interactive, const Arrangement& arrangement, std::function<void()> reply);
    // The program is ending (a quit that never asks came while the prompt was
    // open): an answer the prompt gives afterwards is not carried out.
    void programEnding() { m_ending = true; }

private:
    TerminationController::Reply quitNow(bool interactive, const Arrangement& arrangement);
    TerminationController::Reply putBackThenQuit(const Arrangement& arrangement, std::function<void()> reply);

    Services m_services;
    MainTimer m_timer;
    bool m_ending = false;
};

} // namespace brantle
