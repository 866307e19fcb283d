/*
 * Compares the phrase exactly, case included, and looks up one whole sentence per reason, so that
 * no translation has to splice in an English fragment; a reworded phrase falls through to the
 * general line.
 */
#include "Brantle/App/Restore/RestoreWait.h"

#include "TolvaL10n/TolvaL10n.h"

namespace brantle::RestoreWait {

std::string line(std::string_view what)
{
    if (what == "your session")
        return tolva::TolvaL10n::string("Restore waits for your session");
    if (what == "wake")
        return tolva::TolvaL10n::string("Restore waits for wake");
    if (what == "unlock")
        return tolva::TolvaL10n::string("Restore waits for unlock");
    if (what == "the screen saver to end")
        return tolva::TolvaL10n::string("Restore waits for the screen saver to end");
    return tolva::TolvaL10n::string("Restore is waiting");
}

} // namespace brantle::RestoreWait
