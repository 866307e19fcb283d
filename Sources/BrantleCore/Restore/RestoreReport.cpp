/*
 * Treats skipped entries as equal by reason and Unicode-equivalent application name, which is how
 * a late landing finds the entry it takes back.
 */
#include "BrantleCore/Restore/RestoreReport.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

bool operator==(const RestoreReport::Skipped& a, const RestoreReport::Skipped& b)
{
    return a.reason == b.reason && base::text::canonicallyEqual(a.app, b.app);
}

void RestoreReport::notePlacedLate(const std::string& app)
{
    ++placed;
    const Skipped refused { app, SkipReason::refusedSize };
    // Only the first match goes, so two refused windows of one application need two late landings.
    if (const auto entry = std::ranges::find(skipped, refused); entry != skipped.end())
        skipped.erase(entry);
}

void PrintTo(const RestoreReport::Skipped& s, std::ostream* os)
{
    *os << s.app << " (" << s.reason.raw() << ")";
}

} // namespace brantle
