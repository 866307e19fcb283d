/*
 * Keeps at most one trigger while a session flag blocks restores, and hands it out once all five
 * flags allow one.
 */
#include "BrantleCore/Restore/SessionGate.h"

namespace brantle {

bool SessionGate::isClear() const
{
    return !locked && !asleep && !screensAsleep && !screenSaver && sessionActive;
}

std::optional<std::string_view> SessionGate::blockedBy() const
{
    // The order picks the wait to name when several flags block: asleep and locked together read
    // "wake". Every flag isClear tests needs a branch here.
    if (!sessionActive)
        return "your session";
    if (asleep || screensAsleep)
        return "wake";
    if (locked)
        return "unlock";
    if (screenSaver)
        return "the screen saver to end";
    return std::nullopt;
}

bool SessionGate::request(RestoreTrigger trigger)
{
    if (isClear())
        return true;
    // A waiting manual (2) outlasts a displayChange (1); an equal priority replaces the older
    // trigger.
    if (!pending || trigger.priority() >= pending->priority())
        pending = trigger;
    return false;
}

std::optional<RestoreTrigger> SessionGate::clear()
{
    // While still blocked, the pending trigger is kept for a later call.
    if (!isClear() || !pending)
        return std::nullopt;
    const RestoreTrigger waiting = *pending;
    pending.reset();
    // Waking usually ends at the lock screen; by the time the gate clears the user
    // has unlocked.
    return waiting == RestoreTrigger::wake ? RestoreTrigger(RestoreTrigger::unlock) : waiting;
}

} // namespace brantle
