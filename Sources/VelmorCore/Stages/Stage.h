#pragma once
// A stage: a named, coloured set of windows that the user switches between as a
// whole, with its colour palette, the icon suggested by its name and the rule
// that sends an application's windows to a stage. Plain values; the stage state
// file, the sync identities and the stage book build on them.

#include "Base/Json.h"
#include "Base/Result.h"
#include "VelmorCore/Identity/WindowSignature.h"
#include "VelmorCore/Stages/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class StageColor {
public:
    enum Case : std::uint8_t { blue, purple, pink, red, orange, yellow, green, mint, teal, graphite };

    static const std::array<StageColor, 10> allCases;

    constexpr StageColor(Case c)
        : m_case(c)
    {
    }
    constexpr Case value() const { return m_case; }

    // Exactly a raw value ("blue", ...); none for anything else.
    static std::optional<StageColor> fromRaw(std::string_view raw);
    std::string_view raw() const;
    // The raw value capitalised: "Blue".
    std::string displayName() const;

    // The colour for a new stage beside stages of the `used` colours (repeats
    // count): the least used colour, the earliest in case order on a tie.
    static StageColor next(const std::vector<StageColor>& used);

    friend bool operator==(StageColor, StageColor) = default;
    friend void PrintTo(StageColor c, std::ostream* os) { *os << c.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << StageColor(c).raw(); }

private:
    Case m_case;
};

inline constexpr std::array<StageColor, 10> StageColor::allCases { StageColor::blue, StageColor::purple,
    StageColor::pink, StageColor::red, StageColor::orange, StageColor::yellow, StageColor::green, StageColor::mint,
    StageColor::teal, StageColor::graphite };

// Icons for stages: names of the platform's system symbols.
struct StageSymbols {
    // A rule of the name suggestion: a name that contains any of `words` (after
    // lower-casing; the words are fragments such as "writ") gets `symbol`.
    struct Keyword {
        std::vector<std::string_view> words;
        std::string_view symbol;
    };

    static const std::array<std::string_view, 24> curated;
    // Tried in order, each rule's words in order.
    static const std::vector<Keyword>& keywords();
    static constexpr std::string_view fallback = "star";

    // The symbol of the first keyword rule the name matches, even when `avoiding`
    // holds it; else the first curated symbol not avoided; else `fallback`.
    static std::string suggested(std::string_view name, const std::vector<std::string>& avoiding);
};

// Sends the windows of the application `bundleID` to the stage `stageID`.
struct AppRule {
    std::string bundleID;
    Uuid stageID;

    // {"bundleID", "stageID"}, both required.
    base::json::Value toJson() const;
    static base::Result<AppRule> fromJson(const base::json::Value& value);

    friend bool operator==(const AppRule&, const AppRule&) = default;
};

std::ostream& operator<<(std::ostream& os, const AppRule& rule);

struct Stage {
    Uuid id;
    std::string name;
    // Kept and synced as it is; nothing in the stage core reads it.
    std::optional<std::string> layoutID;
    std::vector<SavedWindow> savedWindows;
    StageColor color = StageColor::blue;
    // A system symbol name, the stage's icon.
    std::string symbol;
    // Path of the stage's wallpaper image.
    std::optional<std::string> wallpaper;

    // Without a symbol the stage gets the one suggested for its name; a given
    // symbol is kept as it is.
    Stage(Uuid id, std::string name, std::optional<std::string> layoutID, std::vector<SavedWindow> savedWindows,
        StageColor color, std::optional<std::string> symbol = std::nullopt,
        std::optional<std::string> wallpaper = std::nullopt);

    // "id", "name", "savedWindows" (also when empty), "color" and "symbol"; "layoutID"
    // and "wallpaper" only when present.
    base::json::Value toJson() const;
    // Strict about "id", "name" and "savedWindows" and about the types of the
    // rest; tolerant of a missing colour (the palette colour at `position`, the
    // stage's index in its list), an unknown colour name (blue) and a missing
    // or blank symbol (the suggestion for the name).
    static base::Result<Stage> fromJson(const base::json::Value& value, std::size_t position = 0);

    friend bool operator==(const Stage&, const Stage&) = default;
};

std::ostream& operator<<(std::ostream& os, const Stage& stage);

} // namespace velmor
