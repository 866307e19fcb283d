#pragma once
// Why the snapshot guard refuses to learn window positions. The raw value (the
// case name) is what traces and the "save now refused" message show.

#include "Base/CaseNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

class FreezeReason {
public:
    enum Case : std::uint8_t {
        displayChange,
        sleep,
        screensAsleep,
        locked,
        screenSaver,
        sessionInactive,
        // A restore or an organize run moves windows.
        restoring,
        // The restore engine is paused.
        paused,
    };

    constexpr FreezeReason(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<FreezeReason, 8> allCases();
    // The raw values, as traces write them.
    static constexpr auto names = std::to_array<base::CaseName<Case>>({ { displayChange, "displayChange" },
        { sleep, "sleep" }, { screensAsleep, "screensAsleep" }, { locked, "locked" }, { screenSaver, "screenSaver" },
        { sessionInactive, "sessionInactive" }, { restoring, "restoring" }, { paused, "paused" } });
    static std::optional<FreezeReason> fromRaw(std::string_view raw);
    std::string_view raw() const;

    friend void PrintTo(FreezeReason r, std::ostream* os) { *os << r.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << FreezeReason(c).raw(); }

private:
    Case m_case;
};

constexpr std::array<FreezeReason, 8> FreezeReason::allCases()
{
    return { displayChange, sleep, screensAsleep, locked, screenSaver, sessionInactive, restoring, paused };
}

// The raw values of `reasons`, one per member, in the set's order (the save-now
// trace sorts them by their text).
std::vector<std::string> freezeReasonNames(const std::set<FreezeReason>& reasons);

} // namespace brantle

template <> struct std::hash<brantle::FreezeReason> : base::CaseHash<brantle::FreezeReason> {
};
