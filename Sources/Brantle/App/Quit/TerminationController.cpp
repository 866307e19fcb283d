/*
 * Runs each quit through one state machine: running, deciding while the owner's handler runs,
 * waiting while a later reply is due, then ended. Handlers may call back in while they run, so the
 * state is set before each call and looked at again after it. Every way to the end goes through
 * the private terminate(), and nothing leaves the ended state.
 */
#include "Brantle/App/Quit/TerminationController.h"

namespace brantle {

namespace {

// Any nonzero code means "not the user's own quit"; this one reads "logo" (log out).
constexpr std::uint32_t sessionEndingCode = 0x6c6f676f;

} // namespace

std::shared_ptr<TerminationController> TerminationController::create(
    const platform::Clock& clock, platform::MainLoop& loop, Handlers handlers)
{
    // The constructor is private, so `make_shared` cannot reach it; the shared owner is needed for
    // the `shared_from_this()` of the limit timer.
    return std::shared_ptr<TerminationController>(new TerminationController(clock, loop, std::move(handlers)));
}

TerminationController::TerminationController(const platform::Clock& clock, platform::MainLoop& loop, Handlers handlers)
    : m_clock(clock)
    , m_timer(loop)
    , m_handlers(std::move(handlers))
{
}

std::optional<std::uint32_t> TerminationController::quitReason(Reason reason)
{
    if (reason == Reason::sessionEnding)
        return sessionEndingCode;
    return std::nullopt;
}

void TerminationController::requestTerminate(Reason reason)
{
    if (m_state == State::ended)
        return;
    if (m_state != State::running) {
        if (reason == Reason::user)
            return;
        // Heard for what it keeps (the arrangement), but it never waits.
        if (m_handlers.shouldTerminate)
            m_handlers.shouldTerminate(reason);
        // The handler may have ended the program itself by replying; a second terminate() would
        // save and exit twice.
        if (m_state != State::ended)
            terminate();
        return;
    }
    m_state = State::deciding;
    // Deciding may run a modal prompt; requests arriving meanwhile are dropped above.
    const Reply reply = m_handlers.shouldTerminate ? m_handlers.shouldTerminate(reason) : Reply::now;
    // A request that never asks may have ended the program while the prompt was open, or a reply
    // may have come already. Going on would set an ended program back to waiting.
    if (m_state != State::deciding)
        return; // answered already, from inside the decision
    if (reply == Reply::now) {
        terminate();
        return;
    }
    m_state = State::waiting;
    // A wait begun at second 100 is answered with true at about 115, unless a reply comes first
    // and invalidates the timer.
    m_limit = m_timer.once(m_clock.now() + replyLimit, replyTolerance,
        MainTimer::weakly(shared_from_this(), [](TerminationController& self) { self.replyToTerminate(true); }));
}

void TerminationController::replyToTerminate(bool terminate)
{
    if (m_state != State::waiting && m_state != State::deciding)
        return;
    platform::invalidate(m_limit);
    if (!terminate) {
        m_state = State::running;
        return;
    }
    this->terminate();
}

void TerminationController::terminate()
{
    platform::invalidate(m_limit);
    // Set before the handlers run, so a request or reply made from inside them is dropped.
    m_state = State::ended;
    if (m_handlers.willTerminate)
        m_handlers.willTerminate();
    if (m_handlers.exit)
        m_handlers.exit();
}

void PrintTo(TerminationController::Reason reason, std::ostream* os)
{
    switch (reason) {
    case TerminationController::Reason::user:
        *os << "user";
        return;
    case TerminationController::Reason::unasked:
        *os << "unasked";
        return;
    case TerminationController::Reason::sessionEnding:
        *os << "sessionEnding";
        return;
    }
}

void PrintTo(TerminationController::State state, std::ostream* os)
{
    switch (state) {
    case TerminationController::State::running:
        *os << "running";
        return;
    case TerminationController::State::deciding:
        *os << "deciding";
        return;
    case TerminationController::State::waiting:
        *os << "waiting";
        return;
    case TerminationController::State::ended:
        *os << "ended";
        return;
    }
}

} // namespace brantle
