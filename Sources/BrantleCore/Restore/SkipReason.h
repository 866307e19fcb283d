#pragma once
// Why a restore left a window where it was. The raw value (the case name) is for
// traces; `text` is what the menu shows beside the application's name.

#include "Base/CaseNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace brantle {

class SkipReason {
public:
    enum Case : std::uint8_t { minimized, fullScreen, otherSpace, refusedSize, excluded, noMemory, waitingForDisplay };

    constexpr SkipReason(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<SkipReason, 7> allCases();
    // The raw values, as traces write them.
    static constexpr auto names = std::to_array<base::CaseName<Case>>({ { minimized, "minimized" },
        { fullScreen, "fullScreen" }, { otherSpace, "otherSpace" }, { refusedSize, "refusedSize" },
        { excluded, "excluded" }, { noMemory, "noMemory" }, { waitingForDisplay, "waitingForDisplay" } });
    static std::optional<SkipReason> fromRaw(std::string_view raw);
    std::string_view raw() const;
    std::string_view text() const;

    friend void PrintTo(SkipReason r, std::ostream* os) { *os << r.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << SkipReason(c).raw(); }

private:
    Case m_case;
};

constexpr std::array<SkipReason, 7> SkipReason::allCases()
{
    return { minimized, fullScreen, otherSpace, refusedSize, excluded, noMemory, waitingForDisplay };
}

} // namespace brantle

template <> struct std::hash<brantle::SkipReason> : base::CaseHash<brantle::SkipReason> {
};
