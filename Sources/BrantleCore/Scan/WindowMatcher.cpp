/*
 * Holds the inclusive nearness test that match() applies in both directions.
 */
#include "BrantleCore/Scan/WindowMatcher.h"

namespace brantle {

bool WindowMatcher::near(const base::Rect& a, const base::Rect& b)
{
    return base::within(a, b, tolerance, base::Bound::inclusive);
}

} // namespace brantle
