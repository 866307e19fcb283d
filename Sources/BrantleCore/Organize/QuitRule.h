#pragma once
// What quitting does while windows stand in an arrangement made by
// auto-organize: quit at once (keeping it), ask the user, or put the windows
// back first. Pure rules over the stored choice and the circumstances of the quit.

#include "Base/CaseNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace brantle {

// The user's standing choice, stored as its raw value under "quitChoice".
class QuitChoice {
public:
    enum Case : std::uint8_t { ask, keep, putBack };

    constexpr QuitChoice(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<QuitChoice, 3> allCases() { return { ask, keep, putBack }; }
    // The raw values, as the settings keep them.
    static constexpr auto names
        = std::to_array<base::CaseName<Case>>({ { ask, "ask" }, { keep, "keep" }, { putBack, "putBack" } });
    static std::optional<QuitChoice> fromRaw(std::string_view raw);
    std::string_view raw() const;

    friend void PrintTo(QuitChoice c, std::ostream* os) { *os << c.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << QuitChoice(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, QuitChoice c) { return os << c.raw(); }

private:
    Case m_case;
};

// What the quit handler does.
enum class QuitAction { quit, ask, putBackThenQuit };
// The answer of the quit prompt.
enum class QuitAnswer { keepArrangement, putThemBack };

void PrintTo(QuitAction action, std::ostream* os);
void PrintTo(QuitAnswer answer, std::ostream* os);

struct QuitRule {
    struct Circumstances {
        // An organize-undo record exists for the current displays and can be undone now.
        bool arrangementActive = false;
        // This arrangement's organize time is the one kept at an earlier quit.
        bool alreadyKept = false;
        // See `isInteractive`; also false when told to quit without asking.
        bool interactive = false;
    };

    // Whether the prompt's answer becomes the standing choice.
    enum class Remember : bool { no, yes };

    static QuitAction action(QuitChoice choice, Circumstances circumstances);
    // What to do once the prompt was answered.
    static QuitAction action(QuitAnswer after);
    // The standing choice after an answer: the answer's choice when remembered, else `current`.
    static QuitChoice remembered(QuitAnswer answer, Remember remember, QuitChoice current);
    // No quit reason, or 0, is the user's own quit; logging out, restarting and
    // shutting down carry a reason and keep the arrangement.
    static bool isInteractive(std::optional<std::uint32_t> quitReason);
};

void PrintTo(QuitRule::Remember remember, std::ostream* os);

} // namespace brantle

template <> struct std::hash<brantle::QuitChoice> : base::CaseHash<brantle::QuitChoice> {
};
