#include "BrantleCore/Restore/RestoreReport.h"

#include "Base/Text.h"

namespace brantle {

bool operator==(const RestoreReport::Skipped& a, const RestoreReport::Skipped& b)
{
    return a.reason == b.reason && base::text::canonicallyEqual(a.app, b.app);
}

void PrintTo(const RestoreReport::Skipped& s, std::ostream* os)
{
    *os << s.app << " (" << s.reason.raw() << ")";
}

} // namespace brantle
