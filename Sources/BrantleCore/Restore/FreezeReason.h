#pragma once
// Why the snapshot guard refuses to learn window positions. The raw value (the
// case name) is what traces and the "save now refused" message show.

#include "Base/CaseNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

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

} // namespace brantle

template <> struct std::hash<brantle::FreezeReason> : base::CaseHash<brantle::FreezeReason> {
};
