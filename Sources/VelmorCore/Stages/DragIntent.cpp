/*
 * Settles the meaning of a drag in two steps: keys() works out which modifiers count as held, and
 * mode() ranks the targets, first match winning. Neither keeps state, so the caller supplies the
 * current keys each time.
 */
#include "VelmorCore/Stages/DragIntent.h"

namespace velmor {

using Mode = DragIntent::Mode;

DragKeys DragIntent::keys(DragKeys event, DragKeys current, Event kind)
{
    // With Shift (1) held, another event reporting 0 still yields 1; only a key change reporting 0
    // releases it.
    return kind == Event::keyChange ? event : event | current;
}

Mode DragIntent::mode(DragKeys keys, const Target& target)
{
    if (target.overStageCard)
        return Mode::stageCard;
    // Control is tested before Shift, so both together give the drop bar. An unmanaged window
    // skips both tests and can reach only the edge.
    if (target.managed && keys.contains(DragKeys::control))
        return Mode::dropBar;
    if (target.managed && keys.contains(DragKeys::shift))
        return Mode::zones;
    return target.edgeTarget ? Mode::edge : Mode::none;
}

std::string DragStats::summary() const
{
    using std::to_string;
    return to_string(presses) + " presses (" + to_string(pressesOnWindow) + " on a window), " + to_string(moves)
        + " window moves; Shift seen in drag events " + to_string(shiftInEvent) + ", in the keys-down state "
        + to_string(shiftInState) + ", key changes " + to_string(keyChanges) + "; zones shown " + to_string(zonesShown);
}

void PrintTo(DragKeys keys, std::ostream* os)
{
    *os << "DragKeys(" << keys.rawValue << ")";
}

void PrintTo(Mode mode, std::ostream* os)
{
    switch (mode) {
    case Mode::stageCard:
        *os << "stageCard";
        return;
    case Mode::dropBar:
        *os << "dropBar";
        return;
    case Mode::zones:
        *os << "zones";
        return;
    case Mode::edge:
        *os << "edge";
        return;
    case Mode::none:
        *os << "none";
        return;
    }
}

} // namespace velmor
