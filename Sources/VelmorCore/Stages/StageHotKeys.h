#pragma once
// The vocabulary of the stage product's global keys: the 21 hot-key actions
// with their titles, default combinations and snap actions; the five modifier
// families of the stage digit keys; who owns a combination (`ShortcutOwner`) and
// what a registered combination triggers (`ShortcutTrigger`). Actions and
// families are stored by their raw values (the case names). Stage indices are
// zero-based; titles show index + 1. Key codes are the platform's virtual key
// codes of the US layout.

#include "VelmorCore/Geometry/SnapAction.h"
#include "VelmorCore/Keys/KeyCombo.h"
#include "VelmorCore/Stages/SnapTarget.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace velmor {

class HotKeyAction {
public:
    enum Case : std::uint8_t {
        switcher,
        drawer,
        layoutPicker,
        arrange,
        snapLeft,
        snapRight,
        snapMaximize,
        snapMaximizeReturn,
        snapCenter,
        snapTopLeft,
        snapTopRight,
        snapBottomLeft,
        snapBottomRight,
        snapFirstThird,
        snapCenterThird,
        snapLastThird,
        snapFirstTwoThirds,
        snapLastTwoThirds,
        previousDisplay,
        nextDisplay,
        curtain,
    };

    // Everything that walks the actions (defaults, registrations, storage) uses this order.
    static const std::array<HotKeyAction, 21> allCases;

    constexpr HotKeyAction(Case c)
        : m_case(c)
    {
    }
    constexpr Case value() const { return m_case; }

    static std::optional<HotKeyAction> fromRaw(std::string_view raw);
    std::string_view raw() const;
    std::string_view title() const;
    // None for `curtain`.
    std::optional<KeyCombo> defaultCombo() const;
    std::optional<SnapAction> snapAction() const;
    // The one action used with held modifiers: the switcher.
    bool needsHoldModifier() const { return m_case == switcher; }

    friend bool operator==(HotKeyAction, HotKeyAction) = default;
    friend auto operator<=>(HotKeyAction, HotKeyAction) = default;
    friend void PrintTo(HotKeyAction a, std::ostream* os) { *os << a.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << HotKeyAction(c).raw(); }

private:
    Case m_case;
};

inline constexpr std::array<HotKeyAction, 21> HotKeyAction::allCases { HotKeyAction::switcher, HotKeyAction::drawer,
    HotKeyAction::layoutPicker, HotKeyAction::arrange, HotKeyAction::snapLeft, HotKeyAction::snapRight,
    HotKeyAction::snapMaximize, HotKeyAction::snapMaximizeReturn, HotKeyAction::snapCenter, HotKeyAction::snapTopLeft,
    HotKeyAction::snapTopRight, HotKeyAction::snapBottomLeft, HotKeyAction::snapBottomRight,
    HotKeyAction::snapFirstThird, HotKeyAction::snapCenterThird, HotKeyAction::snapLastThird,
    HotKeyAction::snapFirstTwoThirds, HotKeyAction::snapLastTwoThirds, HotKeyAction::previousDisplay,
    HotKeyAction::nextDisplay, HotKeyAction::curtain };

// The modifiers of the stage digit keys: stage n (1 to 9) switches with the
// family's modifiers and the digit n of the top row, and sends the front window
// there with shift added. `off` makes no keys.
class StageKeyFamily {
public:
    enum Case : std::uint8_t { option, control, controlOption, commandOption, off };

    static const std::array<StageKeyFamily, 5> allCases;

    constexpr StageKeyFamily(Case c)
        : m_case(c)
    {
    }
    constexpr Case value() const { return m_case; }

    static std::optional<StageKeyFamily> fromRaw(std::string_view raw);
    std::string_view raw() const;
    // None for `off`.
    std::optional<std::uint32_t> modifiers() const;
    // The switch modifiers with shift; none for `off`.
    std::optional<std::uint32_t> sendModifiers() const;
    // "Opt", "Ctrl", "Ctrl-Opt", "Cmd-Opt"; none for `off`.
    std::optional<std::string_view> shortName() const;
    std::string_view title() const;

    friend bool operator==(StageKeyFamily, StageKeyFamily) = default;
    friend void PrintTo(StageKeyFamily f, std::ostream* os) { *os << f.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << StageKeyFamily(c).raw(); }

private:
    Case m_case;
};

inline constexpr std::array<StageKeyFamily, 5> StageKeyFamily::allCases { StageKeyFamily::option,
    StageKeyFamily::control, StageKeyFamily::controlOption, StageKeyFamily::commandOption, StageKeyFamily::off };

// Who a key combination belongs to: an action, the stage-switch or stage-send
// key of a stage, or a snap target.
class ShortcutOwner {
public:
    enum class Kind { action, stageSwitch, stageSend, snapTarget };

    static ShortcutOwner action(HotKeyAction a) { return ShortcutOwner(Kind::action, a); }
    static ShortcutOwner stageSwitch(int index) { return ShortcutOwner(Kind::stageSwitch, index); }
    static ShortcutOwner stageSend(int index) { return ShortcutOwner(Kind::stageSend, index); }
    static ShortcutOwner snapTarget(const SnapTarget& t) { return ShortcutOwner(Kind::snapTarget, t); }

    Kind kind() const { return m_kind; }
    std::optional<HotKeyAction> actionValue() const;
    // For the stage owners.
    std::optional<int> stageIndex() const;
    std::optional<SnapTarget> target() const;

    // The action's title, "Switch to stage 1", "Send window to stage 9" or the target's long title.
    std::string title() const;
    // Both name the same setting. Every stage-switch owner is the same setting
    // as every other (one family), likewise the stage-send owners.
    bool sameSetting(const ShortcutOwner& other) const;
    // Snap targets of different grid sizes may share a combination; nothing else may.
    bool coexists(const ShortcutOwner& other) const;

    friend bool operator==(const ShortcutOwner&, const ShortcutOwner&) = default;

private:
    using Payload = std::variant<HotKeyAction, int, SnapTarget>;

    ShortcutOwner(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    Payload m_payload;
};

// What a registered combination does.
class ShortcutTrigger {
public:
    enum class Kind { action, switcherBack, switchStage, sendStage, snapTarget };

    static ShortcutTrigger action(HotKeyAction a) { return ShortcutTrigger(Kind::action, a); }
    // The switcher's backward combination.
    static ShortcutTrigger switcherBack() { return ShortcutTrigger(Kind::switcherBack, std::monostate {}); }
    static ShortcutTrigger switchStage(int index) { return ShortcutTrigger(Kind::switchStage, index); }
    static ShortcutTrigger sendStage(int index) { return ShortcutTrigger(Kind::sendStage, index); }
    static ShortcutTrigger snapTarget(const SnapTarget& t) { return ShortcutTrigger(Kind::snapTarget, t); }

    Kind kind() const { return m_kind; }
    // `switcherBack` belongs to the switcher action.
    ShortcutOwner owner() const;

    friend bool operator==(const ShortcutTrigger&, const ShortcutTrigger&) = default;

private:
    using Payload = std::variant<std::monostate, HotKeyAction, int, SnapTarget>;

    ShortcutTrigger(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    Payload m_payload;
};

std::size_t hashValue(const ShortcutOwner& owner);
std::size_t hashValue(const ShortcutTrigger& trigger);
std::ostream& operator<<(std::ostream& os, const ShortcutOwner& owner);
std::ostream& operator<<(std::ostream& os, const ShortcutTrigger& trigger);
inline void PrintTo(const ShortcutOwner& owner, std::ostream* os)
{
    *os << owner;
}
inline void PrintTo(const ShortcutTrigger& trigger, std::ostream* os)
{
    *os << trigger;
}

} // namespace velmor

template <> struct std::hash<velmor::ShortcutOwner> {
    std::size_t operator()(const velmor::ShortcutOwner& o) const noexcept { return velmor::hashValue(o); }
};
template <> struct std::hash<velmor::ShortcutTrigger> {
    std::size_t operator()(const velmor::ShortcutTrigger& t) const noexcept { return velmor::hashValue(t); }
};
