// The shortcut set's property-list form. Reading never fails: every missing or
// unreadable part falls back to a default, so a stored set survives actions
// added later (they get their default keys) while an action the user cleared
// stays cleared.

#include "VelmorCore/Stages/ShortcutSet.h"

#include "Base/Numbers.h"

#include <limits>

namespace velmor {

namespace {

constexpr std::int64_t maxKeyCode = 65535;
constexpr std::int64_t maxModifiers = std::numeric_limits<std::uint32_t>::max();

PropertyList::Dictionary comboDictionary(const KeyCombo& combo)
{
    return { { "key", combo.keyCode }, { "mods", combo.modifiers } };
}

// An integer, or a real by its integer part (truncated toward zero); never a boolean.
std::optional<std::int64_t> integerPart(const PropertyList* value)
{
    if (!value)
        return std::nullopt;
    if (const auto i = value->integer())
        return i;
    if (const auto r = value->real())
        return base::toInteger<std::int64_t>(*r);
    return std::nullopt;
}

// A combination from {"key": 0 to 65535, "mods": 0 to 4294967295}; other
// modifier bits are dropped. None for anything else.
std::optional<KeyCombo> readCombo(const PropertyList& entry)
{
    const auto key = integerPart(entry.value("key"));
    const auto mods = integerPart(entry.value("mods"));
    if (!key || *key < 0 || *key > maxKeyCode || !mods || *mods < 0 || *mods > maxModifiers)
        return std::nullopt;
    return KeyCombo(static_cast<std::uint32_t>(*key), static_cast<std::uint32_t>(*mods));
}

StageKeyFamily readFamily(const PropertyList::Dictionary& dictionary, std::string_view key)
{
    const auto it = dictionary.find(key);
    const std::string* raw = it == dictionary.end() ? nullptr : it->second.string();
    return raw ? StageKeyFamily::fromRaw(*raw).value_or(StageKeyFamily::option) : StageKeyFamily::option;
}

// The dictionary under `key`, or an empty one when it is missing or of another kind.
const PropertyList::Dictionary& dictionaryAt(const PropertyList::Dictionary& dictionary, std::string_view key)
{
    static const PropertyList::Dictionary empty;
    const auto it = dictionary.find(key);
    const PropertyList::Dictionary* found = it == dictionary.end() ? nullptr : it->second.dictionary();
    return found ? *found : empty;
}

} // namespace

PropertyList::Dictionary ShortcutSet::propertyList() const
{
    PropertyList::Dictionary keys;
    for (HotKeyAction action : HotKeyAction::allCases) {
        const auto c = combo(action);
        keys.insert_or_assign(std::string(action.raw()), c ? comboDictionary(*c) : PropertyList::Dictionary {});
    }
    PropertyList::Dictionary snap;
    for (const auto& [target, c] : snapTargets)
        snap.insert_or_assign(target.key(), comboDictionary(c));
    return {
        { "version", storageVersion },
        { "stageSwitch", stageSwitch.raw() },
        { "stageSend", stageSend.raw() },
        { "keys", std::move(keys) },
        { "snap", std::move(snap) },
    };
}

ShortcutSet ShortcutSet::fromPropertyList(const PropertyList::Dictionary* dictionary)
{
    if (!dictionary)
        return defaults();
    ShortcutSet set;
    set.stageSwitch = readFamily(*dictionary, "stageSwitch");
    set.stageSend = readFamily(*dictionary, "stageSend");

    const PropertyList::Dictionary& keys = dictionaryAt(*dictionary, "keys");
    for (HotKeyAction action : HotKeyAction::allCases) {
        const auto entry = keys.find(action.raw());
        if (entry != keys.end() && entry->second.dictionary()) {
            // A dictionary without a readable combination is a cleared action.
            set.set(action, readCombo(entry->second));
        } else {
            // Missing or of another kind: an action this store has not seen yet.
            set.set(action, action.defaultCombo());
        }
    }

    // Keys that name one target (they differ only by leading zeros) are read in
    // key order and the last one read wins.
    for (const auto& [key, entry] : dictionaryAt(*dictionary, "snap")) {
        const auto target = SnapTarget::parse(key);
        const auto combo = entry.dictionary() ? readCombo(entry) : std::nullopt;
        if (target && combo)
            set.set(*target, *combo);
    }
    return set;
}

} // namespace velmor
