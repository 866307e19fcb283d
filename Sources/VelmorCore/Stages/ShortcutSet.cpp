#include "VelmorCore/Stages/ShortcutSet.h"

#include "VelmorCore/Keys/KeyNames.h"

#include <algorithm>

namespace velmor {

namespace {

constexpr int stageKeyCount = static_cast<int>(KeyCodes::digits.size());

std::optional<KeyCombo> digitCombo(std::optional<std::uint32_t> modifiers, int index)
{
    if (!modifiers || index < 0 || index >= stageKeyCount)
        return std::nullopt;
    return KeyCombo(KeyCodes::digits[static_cast<std::size_t>(index)], *modifiers);
}

// Adds `owner` unless an owner of the same setting is there already.
void addOwner(std::vector<ShortcutOwner>& owners, const ShortcutOwner& owner)
{
    const bool known
        = std::any_of(owners.begin(), owners.end(), [&](const ShortcutOwner& o) { return o.sameSetting(owner); });
    if (!known)
        owners.push_back(owner);
}

} // namespace

const ShortcutSet& ShortcutSet::defaults()
{
    static const ShortcutSet set = [] {
        ShortcutSet s;
        for (HotKeyAction action : HotKeyAction::allCases) {
            if (const auto combo = action.defaultCombo())
                s.bindings.insert_or_assign(action, *combo);
        }
        return s;
    }();
    return set;
}

KeyCombo ShortcutSet::drawerWithoutOption()
{
    return KeyCombo(KeyCodes::tab, KeyCombo::control | KeyCombo::option);
}

ShortcutSet ShortcutSet::layoutDefaults(const Typing& typing)
{
    ShortcutSet set = defaults();
    for (std::uint32_t digit : KeyCodes::digits) {
        const bool types
            = typing(KeyCombo(digit, KeyCombo::option)) || typing(KeyCombo(digit, KeyCombo::option | KeyCombo::shift));
        if (types) {
            set.stageSwitch = StageKeyFamily::controlOption;
            set.stageSend = StageKeyFamily::controlOption;
            break;
        }
    }
    if (const auto drawer = set.combo(HotKeyAction::drawer);
        drawer && !drawer->has(KeyCombo::command | KeyCombo::control) && typing(*drawer))
        set.set(HotKeyAction::drawer, drawerWithoutOption());
    return set;
}

ShortcutSet ShortcutSet::restoring(const ShortcutSet& other) const
{
    ShortcutSet set = other;
    set.snapTargets = snapTargets;
    return set;
}

bool ShortcutSet::matchesApartFromSnapTargets(const ShortcutSet& other) const
{
    return stageSwitch == other.stageSwitch && stageSend == other.stageSend && bindings == other.bindings;
}

std::optional<KeyCombo> ShortcutSet::combo(HotKeyAction action) const
{
    const auto it = bindings.find(action);
    return it == bindings.end() ? std::nullopt : std::optional(it->second);
}

std::optional<KeyCombo> ShortcutSet::combo(const SnapTarget& target) const
{
    const auto it = snapTargets.find(target);
    return it == snapTargets.end() ? std::nullopt : std::optional(it->second);
}

void ShortcutSet::set(HotKeyAction action, std::optional<KeyCombo> combo)
{
    if (combo)
        bindings.insert_or_assign(action, *combo);
    else
        bindings.erase(action);
}

void ShortcutSet::set(const SnapTarget& target, std::optional<KeyCombo> combo)
{
    if (combo)
        snapTargets.insert_or_assign(target, *combo);
    else
        snapTargets.erase(target);
}

void ShortcutSet::clear(const ShortcutOwner& owner)
{
    if (const auto action = owner.actionValue())
        set(*action, std::nullopt);
    else if (const auto target = owner.target())
        set(*target, std::nullopt);
}

std::optional<KeyCombo> ShortcutSet::switchCombo(int index) const
{
    return digitCombo(stageSwitch.modifiers(), index);
}

std::optional<KeyCombo> ShortcutSet::sendCombo(int index) const
{
    return digitCombo(stageSend.sendModifiers(), index);
}

std::optional<KeyCombo> ShortcutSet::switcherBackCombo() const
{
    const auto switcher = combo(HotKeyAction::switcher);
    if (!switcher || switcher->has(KeyCombo::shift))
        return std::nullopt;
    return KeyCombo(switcher->keyCode, switcher->modifiers | KeyCombo::shift);
}

std::uint32_t ShortcutSet::switcherHoldModifiers() const
{
    const auto switcher = combo(HotKeyAction::switcher);
    return switcher ? switcher->modifiers & ~KeyCombo::shift : KeyCombo::option;
}

std::vector<std::pair<KeyCombo, std::string>> ShortcutSet::typingStageKeys(const Typing& typing) const
{
    std::vector<KeyCombo> keys;
    for (int i = 0; i < stageKeyCount; ++i) {
        if (const auto c = switchCombo(i))
            keys.push_back(*c);
    }
    for (int i = 0; i < stageKeyCount; ++i) {
        if (const auto c = sendCombo(i))
            keys.push_back(*c);
    }
    std::vector<std::pair<KeyCombo, std::string>> typed;
    for (const KeyCombo& key : keys) {
        if (!key.mayTypeText())
            continue;
        if (auto text = typing(key))
            typed.emplace_back(key, std::move(*text));
    }
    return typed;
}

std::vector<ShortcutSet::Registration> ShortcutSet::registrations() const
{
    return registrations(stageKeyCount);
}

std::vector<ShortcutSet::Registration> ShortcutSet::registrations(int stageCount) const
{
    std::vector<Registration> list;
    for (int i = 0; i < std::min(stageCount, stageKeyCount); ++i) {
        if (const auto c = switchCombo(i))
            list.push_back({ *c, ShortcutTrigger::switchStage(i) });
        if (const auto c = sendCombo(i))
            list.push_back({ *c, ShortcutTrigger::sendStage(i) });
    }
    for (HotKeyAction action : HotKeyAction::allCases) {
        const auto c = combo(action);
        if (!c)
            continue;
        list.push_back({ *c, ShortcutTrigger::action(action) });
        if (action == HotKeyAction::switcher) {
            if (const auto back = switcherBackCombo())
                list.push_back({ *back, ShortcutTrigger::switcherBack() });
        }
    }
    for (const auto& [target, c] : snapTargets)
        list.push_back({ c, ShortcutTrigger::snapTarget(target) });
    return list;
}

std::vector<ShortcutOwner> ShortcutSet::owners(const KeyCombo& combo) const
{
    std::vector<ShortcutOwner> result;
    for (const Registration& r : registrations()) {
        if (r.combo == combo)
            addOwner(result, r.trigger.owner());
    }
    return result;
}

std::optional<ShortcutOwner> ShortcutSet::owner(
    const KeyCombo& combo, const std::optional<ShortcutOwner>& ignoring) const
{
    for (const Registration& r : registrations()) {
        if (r.combo != combo)
            continue;
        const ShortcutOwner candidate = r.trigger.owner();
        if (ignoring && (candidate.sameSetting(*ignoring) || candidate.coexists(*ignoring)))
            continue;
        return candidate;
    }
    return std::nullopt;
}

bool ShortcutSet::ownsExactly(const ShortcutOwner& owner, const KeyCombo& combo) const
{
    if (const auto action = owner.actionValue())
        return this->combo(*action) == combo;
    if (const auto target = owner.target())
        return this->combo(*target) == combo;
    return false;
}

std::vector<ShortcutSet::Conflict> ShortcutSet::conflicts() const
{
    std::vector<Conflict> byCombo; // in order of first appearance
    for (const Registration& r : registrations()) {
        auto it = std::find_if(byCombo.begin(), byCombo.end(), [&](const Conflict& c) { return c.combo == r.combo; });
        if (it == byCombo.end())
            it = byCombo.insert(byCombo.end(), Conflict { r.combo, {} });
        addOwner(it->owners, r.trigger.owner());
    }
    std::vector<Conflict> result;
    for (Conflict& entry : byCombo) {
        bool clash = false;
        for (std::size_t i = 0; i < entry.owners.size() && !clash; ++i) {
            for (std::size_t j = i + 1; j < entry.owners.size() && !clash; ++j)
                clash = !entry.owners[i].coexists(entry.owners[j]);
        }
        if (clash)
            result.push_back(std::move(entry));
    }
    return result;
}

std::optional<SnapTarget> ShortcutSet::snapTarget(const KeyCombo& combo, int columns, int rows) const
{
    // The map walks targets in order, so a conflict gives the first target.
    for (const auto& [target, c] : snapTargets) {
        if (target.columns() == columns && target.rows() == rows && c == combo)
            return target;
    }
    return std::nullopt;
}

std::vector<std::pair<SnapTarget, KeyCombo>> ShortcutSet::snapTargetsOf(int columns, int rows) const
{
    std::vector<std::pair<SnapTarget, KeyCombo>> result;
    for (const auto& [target, c] : snapTargets) {
        if (target.columns() == columns && target.rows() == rows)
            result.emplace_back(target, c);
    }
    return result;
}

std::vector<ShortcutSet::GridCount> ShortcutSet::snapGrids() const
{
    std::map<std::pair<int, int>, std::size_t> counts;
    for (const auto& [target, c] : snapTargets)
        ++counts[{ target.columns(), target.rows() }];
    std::vector<GridCount> result;
    for (const auto& [grid, count] : counts)
        result.push_back({ grid.first, grid.second, count });
    return result;
}

void ShortcutSet::clearSnapTargets(int columns, int rows)
{
    std::erase_if(
        snapTargets, [&](const auto& entry) { return entry.first.columns() == columns && entry.first.rows() == rows; });
}

std::ostream& operator<<(std::ostream& os, const ShortcutSet::Registration& registration)
{
    return os << registration.combo << " -> " << registration.trigger;
}

std::ostream& operator<<(std::ostream& os, const ShortcutSet::Conflict& conflict)
{
    os << conflict.combo << " held by";
    for (const ShortcutOwner& owner : conflict.owners)
        os << " " << owner;
    return os;
}

std::ostream& operator<<(std::ostream& os, const ShortcutSet::GridCount& count)
{
    return os << count.columns << "x" << count.rows << ": " << count.count;
}

std::ostream& operator<<(std::ostream& os, const ShortcutSet& set)
{
    os << "ShortcutSet(" << set.stageSwitch.raw() << "/" << set.stageSend.raw() << ",";
    for (const auto& [action, combo] : set.bindings)
        os << " " << action.raw() << "=" << combo;
    for (const auto& [target, combo] : set.snapTargets)
        os << " " << target << "=" << combo;
    return os << ")";
}

} // namespace velmor
