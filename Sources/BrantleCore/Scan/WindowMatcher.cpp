#include "BrantleCore/Scan/WindowMatcher.h"

#include "BrantleCore/Scan/ChangeDetector.h"

namespace brantle {

bool WindowMatcher::near(const base::Rect& a, const base::Rect& b)
{
    return ChangeDetector::within(a, b, tolerance);
}

} // namespace brantle
