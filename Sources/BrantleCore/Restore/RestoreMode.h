#pragma once
// Whether a restore that is due runs at once, asks the user first or does
// nothing. The settings keep the mode as its raw value under "mode"; a missing or
// unknown value reads as `automatic`.

#include "Base/CaseNames.h"
#include "BrantleCore/Restore/RestoreTrigger.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace brantle {

class RestoreMode {
public:
    enum Case : std::uint8_t { automatic, ask, off };

    constexpr RestoreMode(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    // In the order of the mode menu and the settings picker.
    static constexpr std::array<RestoreMode, 3> allCases();
    // The raw values, as the settings keep them and traces write them.
    static constexpr auto names
        = std::to_array<base::CaseName<Case>>({ { automatic, "automatic" }, { ask, "ask" }, { off, "off" } });
    static std::optional<RestoreMode> fromRaw(std::string_view raw);
    std::string_view raw() const;
    // What the menu and the settings show.
    std::string_view title() const;

    friend void PrintTo(RestoreMode m, std::ostream* os) { *os << m.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << RestoreMode(c).raw(); }

private:
    Case m_case;
};

constexpr std::array<RestoreMode, 3> RestoreMode::allCases()
{
    return { automatic, ask, off };
}

// What the restore controller does with a restore that is due: run it, show the
// restore prompt, or leave the windows alone.
class ModeDecision {
public:
    enum Case : std::uint8_t { restore, ask, nothing };

    constexpr ModeDecision(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    // `moves` is the number of windows the restore plan would move. A request of
    // the user always restores, even with nothing to move.
    static ModeDecision decide(RestoreMode mode, RestoreTrigger trigger, int moves);

    // The raw values, as test failures print them.
    static constexpr auto names
        = std::to_array<base::CaseName<Case>>({ { restore, "restore" }, { ask, "ask" }, { nothing, "nothing" } });
    std::string_view raw() const;

    friend void PrintTo(ModeDecision d, std::ostream* os) { *os << d.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << ModeDecision(c).raw(); }

private:
    Case m_case;
};

} // namespace brantle

template <> struct std::hash<brantle::RestoreMode> : base::CaseHash<brantle::RestoreMode> {
};
template <> struct std::hash<brantle::ModeDecision> : base::CaseHash<brantle::ModeDecision> {
};
