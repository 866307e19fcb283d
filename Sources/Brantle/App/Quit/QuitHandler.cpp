/*
 * Decides how the program quits when windows have been arranged: at once, or after putting them
 * back. The rule may call for a prompt first, whose answer then picks the path. Quitting at once
 * replies now; putting back replies later through the callback, which the undo and a time limit
 * compete to call.
 */
#include "Brantle/App/Quit/QuitHandler.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Clock.h"
#include "Platform/MainLoop.h"

#include <memory>

namespace brantle {

QuitHandler::QuitHandler(Services services)
    : m_services(services)
    , m_timer(services.loop)
{
}

TerminationController::Reply QuitHandler::shouldTerminate(
    bool interactive, const Arrangement& arrangement, std::function<void()> reply)
{
    Prefs& prefs = m_services.prefs;
    // A missing canUndo function counts as nothing to undo.
    const bool active = arrangement.canUndo && arrangement.canUndo();
    // Exact equality: both dates are stored at full precision.
    const bool alreadyKept = arrangement.undoDate && arrangement.undoDate == prefs.keptArrangement();
    QuitAction action = QuitRule::action(prefs.quitChoice(), { active, alreadyKept, interactive });

    // The handler may be marked as ending while the prompt is open. The answer is then dropped,
    // nothing is stored and the quit goes ahead.
    if (action == QuitAction::ask) {
        const QuitPrompt::Result result = m_services.prompt.ask();
        if (m_ending)
            return TerminationController::Reply::now;
        // Always written, also when the choice stays what it was.
        prefs.setQuitChoice(QuitRule::remembered(result.answer, result.remember, prefs.quitChoice()));
        m_services.trace.log([&result] { return TraceText::quitAsked(result.answer, result.remember); });
        action = QuitRule::action(result.answer);
    }
    if (action == QuitAction::putBackThenQuit)
        return putBackThenQuit(arrangement, std::move(reply));
    return quitNow(interactive, arrangement);
}

TerminationController::Reply QuitHandler::quitNow(bool interactive, const Arrangement& arrangement)
{
    // Records the date only while the arrangement can still be undone. A later quit that finds the
    // same date treats the arrangement as already kept.
    if (arrangement.undoDate && arrangement.canUndo && arrangement.canUndo())
        m_services.prefs.writeKeptArrangement(*arrangement.undoDate);
    if (arrangement.undoDate) {
        const auto by = interactive ? TraceText::QuitBy::user : TraceText::QuitBy::systemOrSignal;
        m_services.trace.log([by] { return TraceText::quitKept(by); });
    }
    return TerminationController::Reply::now;
}

TerminationController::Reply QuitHandler::putBackThenQuit(const Arrangement& arrangement, std::function<void()> reply)
{
    m_services.trace.log([] { return TraceText::quitPuttingBack(); });
    // Shared by the time limit and the undo's completion: the first one answers.
    auto replied = std::make_shared<bool>(false);
    // Copies of this closure share one flag, so the reply is called at most once whichever copy
    // runs first.
    auto finish = [replied, reply = std::move(reply)] {
        if (*replied)
            return;
        *replied = true;
        if (reply)
            reply();
    };
    m_timer.once(m_services.clock.now() + putBackLimit, putBackTolerance, finish);
    // After this method has returned the termination is waiting for its answer.
    m_services.loop.post([undo = arrangement.undo, finish] {
        // Undo is captured by copy because the arrangement is only a reference and may be gone
        // when this runs. Without an undo function the reply is given directly.
        if (undo)
            undo(finish);
        else
            finish();
    });
    return TerminationController::Reply::later;
}

} // namespace brantle
