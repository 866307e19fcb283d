#pragma once
// What asked for a restore. The raw value (the case name) is what traces show;
// the priority decides which of two triggers waits behind a closed session gate.

#include "Base/CaseNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace brantle {

class RestoreTrigger {
public:
    enum Case : std::uint8_t { displayChange, wake, unlock, manual };

    constexpr RestoreTrigger(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<RestoreTrigger, 4> allCases();
    // The raw values, as traces write them.
    static constexpr auto names = std::to_array<base::CaseName<Case>>(
        { { displayChange, "displayChange" }, { wake, "wake" }, { unlock, "unlock" }, { manual, "manual" } });
    static std::optional<RestoreTrigger> fromRaw(std::string_view raw);
    std::string_view raw() const;

    // A waiting trigger gives way only to one of equal or higher priority.
    int priority() const;

    friend void PrintTo(RestoreTrigger t, std::ostream* os) { *os << t.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << RestoreTrigger(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, RestoreTrigger t) { return os << t.raw(); }

private:
    Case m_case;
};

constexpr std::array<RestoreTrigger, 4> RestoreTrigger::allCases()
{
    return { displayChange, wake, unlock, manual };
}

} // namespace brantle

template <> struct std::hash<brantle::RestoreTrigger> : base::CaseHash<brantle::RestoreTrigger> {
};
