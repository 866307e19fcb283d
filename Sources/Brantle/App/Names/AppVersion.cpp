/*
 * Joins bundle texts looked up separately, so a missing one leaves the others intact.
 */
#include "Brantle/App/Names/AppVersion.h"

#include "Platform/Bundle.h"

namespace brantle::AppVersion {

std::string text(const platform::Bundle& bundle)
{
    std::string line = bundle.infoString("CFBundleShortVersionString").value_or("dev") + " ("
        + bundle.infoString("CFBundleVersion").value_or("?") + ")";
    // A label that is present but empty still adds the two blanks.
    if (const auto extra = bundle.infoString("BrantleBuild"))
        line += "  " + *extra;
    return line;
}

} // namespace brantle::AppVersion
