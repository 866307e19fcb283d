/*
 * Compares and prints the facts of a window; both functions name each field by hand, so a new
 * field has to be added to both.
 */
#include "BrantleCore/Scan/WindowFacts.h"

#include "Base/Text.h"

namespace brantle {

bool operator==(const WindowFacts& a, const WindowFacts& b)
{
    // The defaulted comparison would compare bundle ids byte by byte, and two spellings of the
    // same Unicode text would then differ.
    return a.id == b.id && base::text::canonicallyEqual(a.bundleID, b.bundleID) && a.frame == b.frame
        && a.minimized == b.minimized && a.fullScreen == b.fullScreen && a.otherSpace == b.otherSpace
        && a.remembered == b.remembered;
}

void PrintTo(const WindowFacts& facts, std::ostream* os)
{
    *os << facts.id << " " << facts.bundleID << " frame ";
    if (facts.frame)
        *os << *facts.frame;
    else
        *os << "unknown";
    if (facts.minimized)
        *os << " minimized";
    if (facts.fullScreen)
        *os << " fullScreen";
    if (facts.otherSpace)
        *os << " otherSpace";
    if (facts.remembered)
        *os << " remembered";
}

} // namespace brantle
