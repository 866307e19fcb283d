/*
 * Decides what a quit does from the standing choice, the circumstances and, if the user is asked,
 * the answer. When the first `action` returns `ask`, the answer goes to the second `action` for
 * this quit and to `remembered` for later ones. No state is kept here: the new choice is only
 * returned.
 */
#include "BrantleCore/Organize/QuitRule.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<QuitChoice> QuitChoice::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<QuitChoice>(raw);
}

std::string_view QuitChoice::raw() const
{
    return base::caseName(*this);
}

void PrintTo(QuitAction action, std::ostream* os)
{
    switch (action) {
    case QuitAction::quit:
        *os << "quit";
        return;
    case QuitAction::ask:
        *os << "ask";
        return;
    case QuitAction::putBackThenQuit:
        *os << "putBackThenQuit";
        return;
    }
}

void PrintTo(QuitAnswer answer, std::ostream* os)
{
    *os << (answer == QuitAnswer::putThemBack ? "putThemBack" : "keepArrangement");
}

void PrintTo(QuitRule::Remember remember, std::ostream* os)
{
    *os << (remember == QuitRule::Remember::yes ? "remember" : "once");
}

QuitAction QuitRule::action(QuitChoice choice, Circumstances circumstances)
{
    // A quit the user did not start (log out, restart, signal) always keeps the arrangement.
    if (!circumstances.arrangementActive || !circumstances.interactive)
        return QuitAction::quit;
    switch (choice) {
    case QuitChoice::ask:
        // `alreadyKept` only silences the question; a standing `putBack` still puts the windows
        // back.
        return circumstances.alreadyKept ? QuitAction::quit : QuitAction::ask;
    case QuitChoice::keep:
        return QuitAction::quit;
    case QuitChoice::putBack:
        return QuitAction::putBackThenQuit;
    }
    // Reached only by a value outside the three cases, which then leaves the windows where they
    // are.
    return QuitAction::quit;
}

QuitAction QuitRule::action(QuitAnswer after)
{
    return after == QuitAnswer::putThemBack ? QuitAction::putBackThenQuit : QuitAction::quit;
}

QuitChoice QuitRule::remembered(QuitAnswer answer, Remember remember, QuitChoice current)
{
    // With `ask` as the current choice, a one-time `putThemBack` leaves it at `ask`, while
    // `action` still puts the windows back this time.
    if (remember == Remember::no)
        return current;
    return answer == QuitAnswer::putThemBack ? QuitChoice::putBack : QuitChoice::keep;
}

bool QuitRule::isInteractive(std::optional<std::uint32_t> quitReason)
{
    return !quitReason || *quitReason == 0;
}

} // namespace brantle
