/*
 * Sorts the windows of a finished batch into sets and answers the follow-up questions from them.
 * `judge` comes first; `lateMovers` then compares the stayed windows with a later scan, and
 * `answeredLate` takes its result in. `settled` extracts the frames that differ from their
 * targets, in the form that `inPlace` accepts as `last`.
 */
#include "BrantleCore/Organize/OrganizeMoves.h"

#include "BrantleCore/Restore/RestoreOutcome.h"
#include "VelmorCore/Displays/DisplaySettle.h"

namespace brantle {

namespace {

bool wantsMaximized(const OrganizeUndo::Target& target)
{
    return target.maximized == OrganizeUndo::Maximized::yes;
}

// At its target, or at the nearest size there, as a restore judges it.
bool atTarget(const OrganizeUndo::Target& target, const std::optional<base::Rect>& frame, bool maximized)
{
    // Being maximized counts only where the target asks for it; otherwise the window is judged by
    // its frame as a plain one.
    const bool keptMaximized = maximized && wantsMaximized(target);
    return RestoreOutcome::check(
               target.frame, frame, keptMaximized ? RestoreOutcome::Maximized::yes : RestoreOutcome::Maximized::no)
        != RestoreOutcome::refused;
}

} // namespace

OrganizeMoves OrganizeMoves::judge(const std::map<base::WindowId, Move>& moves)
{
    OrganizeMoves judged;
    for (const auto& [id, move] : moves) {
        if (!move.landing) {
            judged.skipped.insert(id);
            continue;
        }
        const Landing& landing = *move.landing;
        // An unreadable frame proves no movement, so the window counts as stayed. A readable frame
        // without a known earlier one counts as moved.
        if (!landing.frame)
            judged.stayed.insert(id);
        else if (!move.before || velmor::DisplaySettle::moved(*move.before, *landing.frame))
            judged.moved.insert(id);
        else
            judged.stayed.insert(id);
        // Arrival is judged independently of movement: a window that was already at its target
        // ends up in both `stayed` and `arrived`.
        if (atTarget(move.target, landing.frame, landing.maximized)
            && (!wantsMaximized(move.target) || landing.maximized))
            judged.arrived.insert(id);
    }
    return judged;
}

std::set<base::WindowId> OrganizeMoves::lateMovers(
    const std::map<base::WindowId, Move>& moves, const std::map<base::WindowId, base::Rect>& now) const
{
    std::set<base::WindowId> late;
    for (const base::WindowId id : stayed) {
        const auto move = moves.find(id);
        const auto frame = now.find(id);
        // Without both an earlier and a current frame there is nothing to compare, so the window
        // remains in `stayed`.
        if (move == moves.end() || frame == now.end() || !move->second.before)
            continue;
        if (velmor::DisplaySettle::moved(*move->second.before, frame->second))
            late.insert(id);
    }
    return late;
}

void OrganizeMoves::answeredLate(const std::set<base::WindowId>& late)
{
    for (const base::WindowId id : late) {
        // Only ids still in `stayed` are transferred, so repeating the call changes nothing.
        // `arrived` is left as judged, and with it the answer of `checkedAgain`.
        if (stayed.erase(id) > 0)
            moved.insert(id);
    }
}

OrganizeMoves::Check OrganizeMoves::check(
    const OrganizeUndo::Target& target, const std::optional<base::Rect>& frame, bool maximized)
{
    // Position is tested before the maximized state, so a window that is both elsewhere and no
    // longer maximized is written, not just maximized.
    if (!atTarget(target, frame, maximized))
        return Check::write;
    if (wantsMaximized(target) && !maximized)
        return Check::maximize;
    return Check::there;
}

OrganizeMoves::SettledWindows OrganizeMoves::settled(const std::map<base::WindowId, Move>& moves) const
{
    SettledWindows windows;
    for (const base::WindowId id : arrived) {
        const auto move = moves.find(id);
        if (move == moves.end() || !move->second.landing || !move->second.landing->frame)
            continue;
        const base::Rect& target = move->second.target.frame;
        const base::Rect& frame = *move->second.landing->frame;
        // Windows on their target itself are left out, since `inPlace` recognizes those without a
        // record.
        if (velmor::DisplaySettle::moved(target, frame))
            windows.emplace(id, Settled { target, frame });
    }
    return windows;
}

bool OrganizeMoves::inPlace(const base::Rect& target, const base::Rect& frame, const Settled* last)
{
    if (!velmor::DisplaySettle::moved(frame, target))
        return true;
    // Suppose a window sent to a width of 500 settled at 640. It is in place while it keeps that
    // frame and is sent to that same target; a new target or a changed frame makes the record
    // useless and the window is written again.
    return last != nullptr && !velmor::DisplaySettle::moved(last->target, target)
        && !velmor::DisplaySettle::moved(last->frame, frame);
}

void PrintTo(OrganizeMoves::Check check, std::ostream* os)
{
    switch (check) {
    case OrganizeMoves::Check::there:
        *os << "there";
        return;
    case OrganizeMoves::Check::maximize:
        *os << "maximize";
        return;
    case OrganizeMoves::Check::write:
        *os << "write";
        return;
    }
}

} // namespace brantle
