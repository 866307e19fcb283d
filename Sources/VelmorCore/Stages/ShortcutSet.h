#pragma once
// The stage product's whole keyboard configuration as one value: the modifier
// families of the stage-switch and stage-send digit keys, the combination of
// each hot-key action and of each snap target (of any number of grid sizes).
// It gives the defaults (also adapted to a keyboard layout), the combinations to
// register in a fixed order with what each triggers, who owns a combination,
// which combinations conflict, the bindings per grid, its property-list form
// and the standard snap keys of a grid. Stage indices are zero-based (index 0
// is stage 1). A plain value.

#include "VelmorCore/Keys/KeyCombo.h"
#include "VelmorCore/Stages/PropertyList.h"
#include "VelmorCore/Stages/SnapTarget.h"
#include "VelmorCore/Stages/StageHotKeys.h"
#include "VelmorCore/Stages/StandardSnapKeys.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace velmor {

struct ShortcutSet {
    // The text a combination types on the current keyboard layout, or none when
    // it types nothing. Supplied by the caller, who knows the layout.
    using Typing = std::function<std::optional<std::string>(const KeyCombo&)>;

    struct Registration {
        KeyCombo combo;
        ShortcutTrigger trigger;

        friend bool operator==(const Registration&, const Registration&) = default;
    };

    struct Conflict {
        KeyCombo combo;
        std::vector<ShortcutOwner> owners; // in registration order

        friend bool operator==(const Conflict&, const Conflict&) = default;
    };

    struct GridCount {
        int columns;
        int rows;
        std::size_t count;

        friend bool operator==(const GridCount&, const GridCount&) = default;
    };

    static constexpr std::int64_t storageVersion = 2;

    StageKeyFamily stageSwitch = StageKeyFamily::option;
    StageKeyFamily stageSend = StageKeyFamily::option;
    // An action without an entry is unbound.
    std::map<HotKeyAction, KeyCombo> bindings;
    // Sorted by the target order.
    std::map<SnapTarget, KeyCombo> snapTargets;

    // Both families `option`, every action on its default key (all but the
    // curtain), no snap targets.
    static const ShortcutSet& defaults();
    // The drawer's key where option + Space types a character: control + option + Tab.
    static KeyCombo drawerWithoutOption();
    // The defaults where option and a digit (or option, shift and a digit) type
    // text: both families control + option; where option + Space types text,
    // the drawer on `drawerWithoutOption`.
    static ShortcutSet layoutDefaults(const Typing& typing);

    // The defaults' (or `other`'s) families and bindings with this set's snap targets.
    ShortcutSet restoringDefaults() const { return restoring(defaults()); }
    ShortcutSet restoring(const ShortcutSet& other) const;
    bool isDefaultApartFromSnapTargets() const { return matchesApartFromSnapTargets(defaults()); }
    bool matchesApartFromSnapTargets(const ShortcutSet& other) const;

    std::optional<KeyCombo> combo(HotKeyAction action) const;
    std::optional<KeyCombo> combo(const SnapTarget& target) const;
    // A combination binds, none unbinds.
    void set(HotKeyAction action, std::optional<KeyCombo> combo);
    void set(const SnapTarget& target, std::optional<KeyCombo> combo);
    // Unbinds an action or a snap target; stage keys change only through their families.
    void clear(const ShortcutOwner& owner);

    // The key of stage `index` (0 to 8); none outside that range or for `off`.
    std::optional<KeyCombo> switchCombo(int index) const;
    std::optional<KeyCombo> sendCombo(int index) const;
    // The switcher's key with shift added, when it has none; else none.
    std::optional<KeyCombo> switcherBackCombo() const;
    // The switcher's modifiers without shift; option when it is unbound.
    std::uint32_t switcherHoldModifiers() const;
    // The stage keys without command or control that type text on this layout,
    // switch keys before send keys, with their text.
    std::vector<std::pair<KeyCombo, std::string>> typingStageKeys(const Typing& typing) const;

    // Every combination to register: stage keys (switch 1, send 1, switch 2, ...),
    // the bound actions in action order (the switcher followed by its backward
    // key), then snap targets in target order. A combination may appear twice.
    std::vector<Registration> registrations() const;
    // Without the stage keys of stages `stageCount` and later.
    std::vector<Registration> registrations(int stageCount) const;
    // The owners registered on the combination, in order, each setting once.
    std::vector<ShortcutOwner> owners(const KeyCombo& combo) const;
    // The first registered owner of the combination that is neither the same
    // setting as `ignoring` nor may share the combination with it.
    std::optional<ShortcutOwner> owner(const KeyCombo& combo, const std::optional<ShortcutOwner>& ignoring) const;
    // An action or snap target bound to exactly this combination; never a stage owner.
    bool ownsExactly(const ShortcutOwner& owner, const KeyCombo& combo) const;
    // Every combination held by owners that may not share it, in the order the
    // combinations first register.
    std::vector<Conflict> conflicts() const;

    // A target of that grid bound to the combination; when several are (a
    // conflict), the first in target order.
    std::optional<SnapTarget> snapTarget(const KeyCombo& combo, int columns, int rows) const;
    // The bindings of one grid size, in target order.
    std::vector<std::pair<SnapTarget, KeyCombo>> snapTargetsOf(int columns, int rows) const;
    // Per grid size with bindings, by columns then rows: how many targets are bound.
    std::vector<GridCount> snapGrids() const;
    void clearSnapTargets(int columns, int rows);

    // {"version": 2, "stageSwitch", "stageSend", "keys" (every action: its
    // combination or an empty dictionary), "snap" (by target key)}; each
    // combination {"key", "mods"}.
    PropertyList::Dictionary propertyList() const;
    // Never fails: a missing or unreadable part falls back to its default (see
    // the definition). No dictionary at all gives the defaults.
    static ShortcutSet fromPropertyList(const PropertyList::Dictionary* dictionary);

    // Which targets of the grid would get their standard keys, which bindings
    // would lose theirs, which custom keys stay and which targets cannot get
    // theirs; the set is not changed.
    StandardSnapKeys::Plan standardKeysPlan(int columns, int rows) const;
    // The same plan, carried out.
    StandardSnapKeys::Plan applyStandardKeys(int columns, int rows);

    friend bool operator==(const ShortcutSet&, const ShortcutSet&) = default;
};

std::ostream& operator<<(std::ostream& os, const ShortcutSet::Registration& registration);
std::ostream& operator<<(std::ostream& os, const ShortcutSet::Conflict& conflict);
std::ostream& operator<<(std::ostream& os, const ShortcutSet::GridCount& count);
std::ostream& operator<<(std::ostream& os, const ShortcutSet& set);

} // namespace velmor
