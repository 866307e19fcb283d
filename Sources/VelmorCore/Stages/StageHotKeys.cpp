/*
 * Holds the tables behind the hot-key actions and the stage key families, and the logic that ties
 * key combinations to their owners. An action or family is just a case number that indexes its
 * table, so table order and enum order must agree. A ShortcutTrigger says what a key press does,
 * and owner() maps it to the ShortcutOwner whose setting it belongs to. Titles, hashes and printed
 * forms are all derived from the kind and its payload.
 */
#include "VelmorCore/Stages/StageHotKeys.h"

#include "Base/CaseNames.h"
#include "Base/Hashing.h"
#include "VelmorCore/Keys/KeyNames.h"
#include "VelmorCore/Stages/StageTexts.h"

namespace velmor {

namespace {

constexpr std::uint32_t option = KeyCombo::option;
constexpr std::uint32_t controlOption = KeyCombo::control | KeyCombo::option;
constexpr std::uint32_t controlOptionCommand = controlOption | KeyCombo::command;

// One action's fixed data. The row carries no case value of its own; its position in the table is
// the link.
struct ActionRow {
    std::string_view raw;
    std::string_view title;
    // Empty means the action has no default combination.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> combo; // key code, modifiers
    // Two actions may carry the same snap: snapMaximize and snapMaximizeReturn both map to
    // maximize, so a snap does not identify one action.
    std::optional<SnapAction::Case> snap;
};

// In case order.
const std::array<ActionRow, 21>& actionTable()
{
    // Rows are looked up by case value with no check. A new action needs its row at the same
    // position as in the enum and in allCases, and the three array sizes raised together.
    static const std::array<ActionRow, 21> rows { {
        { "switcher", "Stage switcher", { { KeyCodes::tab, option } }, std::nullopt },
        { "drawer", "Open or close the drawer", { { KeyCodes::space, option } }, std::nullopt },
        { "layoutPicker", "Grid map (see and set snap shortcuts)", { { KeyCodes::space, controlOption } },
            std::nullopt },
        { "arrange", "Arrange this stage", { { KeyCodes::a, controlOption } }, std::nullopt },
        { "snapLeft", StageTexts::snapLeftTitle, { { KeyCodes::left, controlOption } }, SnapAction::leftColumn },
        { "snapRight", StageTexts::snapRightTitle, { { KeyCodes::right, controlOption } }, SnapAction::rightColumn },
        { "snapMaximize", "Fill the screen", { { KeyCodes::up, controlOption } }, SnapAction::maximize },
        { "snapMaximizeReturn", "Fill the screen (second key)", { { KeyCodes::returnKey, controlOption } },
            SnapAction::maximize },
        { "snapCenter", "Center", { { KeyCodes::down, controlOption } }, SnapAction::center },
        { "snapTopLeft", "Top left quarter", { { KeyCodes::u, controlOption } }, SnapAction::topLeft },
        { "snapTopRight", "Top right quarter", { { KeyCodes::i, controlOption } }, SnapAction::topRight },
        { "snapBottomLeft", "Bottom left quarter", { { KeyCodes::j, controlOption } }, SnapAction::bottomLeft },
        { "snapBottomRight", "Bottom right quarter", { { KeyCodes::k, controlOption } }, SnapAction::bottomRight },
        { "snapFirstThird", "First third", { { KeyCodes::d, controlOption } }, SnapAction::firstThird },
        { "snapCenterThird", "Center third", { { KeyCodes::f, controlOption } }, SnapAction::centerThird },
        { "snapLastThird", "Last third", { { KeyCodes::g, controlOption } }, SnapAction::lastThird },
        { "snapFirstTwoThirds", "Left two thirds", { { KeyCodes::e, controlOption } }, SnapAction::firstTwoThirds },
        { "snapLastTwoThirds", "Right two thirds", { { KeyCodes::t, controlOption } }, SnapAction::lastTwoThirds },
        { "previousDisplay", "Move window to previous display", { { KeyCodes::left, controlOptionCommand } },
            std::nullopt },
        { "nextDisplay", "Move window to next display", { { KeyCodes::right, controlOptionCommand } }, std::nullopt },
        { "curtain", "Desktop Curtain (hide desktop icons)", std::nullopt, std::nullopt },
    } };
    return rows;
}

// One family's fixed data, indexed by case value like the action rows. Both optionals are empty
// for `off`, which callers take as "no keys".
struct FamilyRow {
    std::string_view raw;
    std::optional<std::uint32_t> modifiers;
    std::optional<std::string_view> shortName;
    std::string_view title;
};

// In case order.
constexpr std::array<FamilyRow, 5> familyTable { {
    { "option", KeyCombo::option, "Opt", "Option" },
    { "control", KeyCombo::control, "Ctrl", "Control" },
    { "controlOption", KeyCombo::control | KeyCombo::option, "Ctrl-Opt", "Control-Option" },
    { "commandOption", KeyCombo::command | KeyCombo::option, "Cmd-Opt", "Command-Option" },
    { "off", std::nullopt, std::nullopt, "Off" },
} };

} // namespace

// The raw string is the stored form, so renaming one in the table would make settings saved under
// the old name unreadable.
std::optional<HotKeyAction> HotKeyAction::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<HotKeyAction>(raw);
}
std::string_view HotKeyAction::raw() const
{
    return actionTable()[m_case].raw;
}
std::string_view HotKeyAction::title() const
{
    return actionTable()[m_case].title;
}

std::optional<KeyCombo> HotKeyAction::defaultCombo() const
{
    const auto& combo = actionTable()[m_case].combo;
    // Builds the KeyCombo from the stored pair of key code and modifiers: `arrange` gives the key
    // a with control and option.
    return combo ? std::optional(KeyCombo(combo->first, combo->second)) : std::nullopt;
}

std::optional<SnapAction> HotKeyAction::snapAction() const
{
    const auto& snap = actionTable()[m_case].snap;
    return snap ? std::optional<SnapAction>(*snap) : std::nullopt;
}

std::optional<StageKeyFamily> StageKeyFamily::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<StageKeyFamily>(raw);
}
std::string_view StageKeyFamily::raw() const
{
    return familyTable[m_case].raw;
}
std::optional<std::uint32_t> StageKeyFamily::modifiers() const
{
    return familyTable[m_case].modifiers;
}

std::optional<std::uint32_t> StageKeyFamily::sendModifiers() const
{
    const auto switching = modifiers();
    // Adds shift to the switching modifiers, so controlOption sends with control, option and
    // shift. With `off` there is nothing to add to and the result stays empty.
    return switching ? std::optional(*switching | KeyCombo::shift) : std::nullopt;
}

std::optional<std::string_view> StageKeyFamily::shortName() const
{
    return familyTable[m_case].shortName;
}
std::string_view StageKeyFamily::title() const
{
    return familyTable[m_case].title;
}

// Filled for the action kind only; the kind is checked first, so std::get cannot throw.
std::optional<HotKeyAction> ShortcutOwner::actionValue() const
{
    return m_kind == Kind::action ? std::optional(std::get<HotKeyAction>(m_payload)) : std::nullopt;
}

std::optional<int> ShortcutOwner::stageIndex() const
{
    // Goes by the payload type and not by the kind, so stageSwitch and stageSend owners both
    // answer here.
    const int* index = std::get_if<int>(&m_payload);
    return index ? std::optional(*index) : std::nullopt;
}

std::optional<SnapTarget> ShortcutOwner::target() const
{
    const SnapTarget* t = std::get_if<SnapTarget>(&m_payload);
    return t ? std::optional(*t) : std::nullopt;
}

// The dereferences below rely on the kind matching the payload type. The constructor is private
// and each factory sets the two together, so a new kind has to keep to that.
std::string ShortcutOwner::title() const
{
    switch (m_kind) {
    case Kind::action:
        return std::string(actionValue()->title());
    case Kind::stageSwitch:
        // The index is zero-based: index 0 reads "Switch to stage 1".
        return "Switch to stage " + std::to_string(*stageIndex() + 1);
    case Kind::stageSend:
        return "Send window to stage " + std::to_string(*stageIndex() + 1);
    case Kind::snapTarget:
        return target()->longTitle();
    }
    // Each kind returns above; this only serves a value outside the enum.
    return {};
}

// Looser than ==: stageSwitch(0) and stageSwitch(4) are the same setting but not equal, while
// stageSwitch(0) and stageSend(0) are neither. Actions and snap targets must match in their
// payload.
bool ShortcutOwner::sameSetting(const ShortcutOwner& other) const
{
    if (m_kind != other.m_kind)
        return false;
    // One family is one setting: any two stage-switch (or stage-send) keys.
    return m_kind == Kind::stageSwitch || m_kind == Kind::stageSend || m_payload == other.m_payload;
}

// Two targets of a 3 by 2 grid do not coexist, nor does a target with itself; one of 3 by 2 and
// one of 4 by 2 do. An owner that is not a snap target has no target() and gives false.
bool ShortcutOwner::coexists(const ShortcutOwner& other) const
{
    const auto a = target();
    const auto b = other.target();
    return a && b && (a->columns() != b->columns() || a->rows() != b->rows());
}

// Several triggers can lead to one owner: action(switcher) and switcherBack both give the switcher
// action. Going back from an owner to its trigger is therefore ambiguous.
ShortcutOwner ShortcutTrigger::owner() const
{
    switch (m_kind) {
    case Kind::action:
        return ShortcutOwner::action(std::get<HotKeyAction>(m_payload));
    case Kind::switcherBack:
        return ShortcutOwner::action(HotKeyAction::switcher);
    case Kind::switchStage:
        return ShortcutOwner::stageSwitch(std::get<int>(m_payload));
    case Kind::sendStage:
        return ShortcutOwner::stageSend(std::get<int>(m_payload));
    case Kind::snapTarget:
        return ShortcutOwner::snapTarget(std::get<SnapTarget>(m_payload));
    }
    return ShortcutOwner::action(HotKeyAction::switcher);
}

namespace {

void printKind(ShortcutOwner::Kind kind, std::ostream& os)
{
    // Indexed by the numeric value of the kind, so the names must stay in the order of
    // ShortcutOwner::Kind.
    constexpr const char* names[] = { "action", "stageSwitch", "stageSend", "snapTarget" };
    os << names[static_cast<int>(kind)];
}

} // namespace

// The case, then the action's raw value, the stage index or the target.
std::size_t hashValue(const ShortcutOwner& owner)
{
    // The kind seeds the hash, so that stageSwitch(2) and stageSend(2), which share the payload 2,
    // do not hash alike by design.
    const std::size_t seed = std::hash<int> {}(static_cast<int>(owner.kind()));
    if (const auto a = owner.actionValue())
        return base::hashCombine(seed, std::hash<std::string_view> {}(a->raw()));
    if (const auto index = owner.stageIndex())
        return base::hashCombine(seed, std::hash<int> {}(*index));
    // Neither an action nor a stage index, so the payload must be a snap target and the
    // dereference holds.
    return base::hashCombine(seed, hashValue(*owner.target()));
}

std::size_t hashValue(const ShortcutTrigger& trigger)
{
    const std::size_t seed = std::hash<int> {}(static_cast<int>(trigger.kind()));
    // switcherBack has no payload. It also has the same owner as action(switcher), to which it is
    // not equal, so its hash is left at the seed.
    if (trigger.kind() == ShortcutTrigger::Kind::switcherBack)
        return seed;
    return base::hashCombine(seed, hashValue(trigger.owner()));
}

// Prints forms such as action(drawer) or stageSend(2). The index stays zero-based here, unlike in
// title().
std::ostream& operator<<(std::ostream& os, const ShortcutOwner& owner)
{
    printKind(owner.kind(), os);
    if (const auto a = owner.actionValue())
        return os << "(" << a->raw() << ")";
    if (const auto index = owner.stageIndex())
        return os << "(" << *index << ")";
    return os << "(" << *owner.target() << ")";
}

std::ostream& operator<<(std::ostream& os, const ShortcutTrigger& trigger)
{
    // Handled apart because its owner would print just like that of the switcher action.
    if (trigger.kind() == ShortcutTrigger::Kind::switcherBack)
        return os << "switcherBack";
    return os << "trigger " << trigger.owner();
}

} // namespace velmor
