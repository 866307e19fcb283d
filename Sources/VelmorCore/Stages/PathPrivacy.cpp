/*
 * Replaces home folder paths in a text, compiling the pattern only once.
 */
#include "VelmorCore/Stages/PathPrivacy.h"

#include "Base/Text.h"

namespace velmor {

std::string PathPrivacy::abbreviate(std::string_view text)
{
    static const base::text::Regex home(homePattern);
    return home.replaceAll(text, "~");
}

} // namespace velmor
