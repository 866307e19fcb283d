#include "BrantleCore/Scan/ScanStats.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

namespace {

// An application id as the list of slow applications writes it: as it is,
// unless it is empty or holds a blank, a parenthesis, a double quote or a
// backslash, which would blur where one id ends; then between double quotes,
// with \" and \\ inside.
std::string listed(const std::string& id)
{
    const bool plain = !id.empty() && id.find_first_of(" ()\"\\") == std::string::npos;
    if (plain)
        return id;
    std::string quoted = "\"";
    for (const char c : id) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string ScanStats::line() const
{
    using std::to_string;
    std::string text = "scan: " + to_string(windows) + " windows, " + to_string(apps) + " apps, "
        + to_string(milliseconds) + " ms, " + to_string(axReads) + " AX reads, " + to_string(fullApps) + " apps read";
    if (timedOut > 0) {
        text += ", " + to_string(timedOut) + " timed out";
        if (!slowApps.empty()) {
            text += " (";
            for (std::size_t i = 0; i < slowApps.size(); ++i)
                text += (i ? " " : "") + listed(slowApps[i]);
            text += ")";
        }
    }
    if (backedOff > 0)
        text += ", " + to_string(backedOff) + " skipped (not answering)";
    if (forced)
        text += ", full";
    return text;
}

bool operator==(const ScanStats& a, const ScanStats& b)
{
    return a.windows == b.windows && a.apps == b.apps && a.fullApps == b.fullApps && a.axReads == b.axReads
        && a.timedOut == b.timedOut && a.backedOff == b.backedOff && a.milliseconds == b.milliseconds
        && a.forced == b.forced && a.slowPIDs == b.slowPIDs
        && std::equal(a.slowApps.begin(), a.slowApps.end(), b.slowApps.begin(), b.slowApps.end(),
            [](const std::string& x, const std::string& y) { return base::text::canonicallyEqual(x, y); });
}

void ScanTotals::add(const ScanStats& scan)
{
    ++scans;
    axReads += scan.axReads;
    milliseconds += scan.milliseconds;
    timedOut += scan.timedOut;
    slowest = std::max(slowest, scan.milliseconds);
}

std::string ScanTotals::line() const
{
    using std::to_string;
    const std::int64_t average = scans < 1 ? 0 : milliseconds / scans;
    return "scans: " + to_string(scans) + ", avg " + to_string(average) + " ms, slowest " + to_string(slowest) + " ms, "
        + to_string(axReads) + " AX reads, " + to_string(timedOut) + " timeouts";
}

} // namespace brantle
