/*
 * Derives both planner forms from the stored fields on each call; formerId goes into neither.
 */
#include "BrantleCore/Restore/SetupDisplay.h"

#include "Base/Numbers.h"

#include <cstdint>

namespace brantle {

quorvel::HomeDisplay SetupDisplay::home() const
{
    // Width and height fall back to 0 independently of each other.
    return { id, name, base::toInteger<std::int64_t>(frame.width()).value_or(0),
        base::toInteger<std::int64_t>(frame.height()).value_or(0) };
}

velmor::DisplayMapping::Display SetupDisplay::mapping() const
{
    return { .id = id, .frame = frame, .visible = visible, .grid = std::nullopt };
}

} // namespace brantle
