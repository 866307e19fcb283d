/*
 * Prints a property as its enumerator's name, through the PrintTo signature GoogleTest looks for,
 * so a failed expectation shows a word and not raw bytes. The switch has no default, so a compiler
 * can warn about an unhandled enumerator.
 */
#include "Brantle/App/Restore/RestoreProperties.h"

namespace brantle {

void PrintTo(RestoreProperty property, std::ostream* os)
{
    switch (property) {
    case RestoreProperty::trusted:
        *os << "trusted";
        return;
    case RestoreProperty::mirelleRunning:
        *os << "mirelleRunning";
        return;
    case RestoreProperty::watching:
        *os << "watching";
        return;
    case RestoreProperty::setupName:
        *os << "setupName";
        return;
    case RestoreProperty::lastReport:
        *os << "lastReport";
        return;
    case RestoreProperty::lastSaved:
        *os << "lastSaved";
        return;
    case RestoreProperty::waitingFor:
        *os << "waitingFor";
        return;
    case RestoreProperty::canUndo:
        *os << "canUndo";
        return;
    }
}

} // namespace brantle
