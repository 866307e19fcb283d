/*
 * Turns stored values into typed settings and back. The readers first ask the value for the one
 * kind they expect, and get a null pointer when it is absent or of another kind, which becomes an
 * empty result, false or the default. The writers produce the same kinds, so what they write reads
 * back.
 */
#include "Brantle/App/Settings/PrefsCoding.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace brantle::prefs {

StoredShortcut StoredShortcut::read(const Stored& stored)
{
    const platform::DefaultsValue::List* list = stored ? stored->get<platform::DefaultsValue::List>() : nullptr;
    if (!list)
        return {};
    std::vector<std::uint32_t> numbers;
    for (const platform::DefaultsValue& element : *list) {
        // A number that is no key code or mask is as wrong as a text.
        const std::optional<std::int64_t> number = readNumber(element, 0, std::numeric_limits<std::uint32_t>::max());
        if (!number)
            return {};
        numbers.push_back(static_cast<std::uint32_t>(*number));
    }
    // The elements are checked before the count: [15] or an empty list is no shortcut, but a list
    // holding a text is unreadable at any length and takes the default.
    if (numbers.size() != 2)
        return { Kind::noShortcut, std::nullopt };
    const velmor::KeyCombo combo(numbers[0], numbers[1]);
    // Taken from the raw number, because the combination keeps only the modifier bits.
    const std::uint32_t dropped = numbers[1] & ~velmor::KeyCombo::allModifiers;
    return { combo.isValidGlobal() ? Kind::combination : Kind::notGlobal, combo, dropped };
}

platform::DefaultsValue StoredShortcut::write(const std::optional<velmor::KeyCombo>& combo)
{
    if (!combo)
        return platform::DefaultsValue::List {};
    // Both numbers are widened to the signed 64-bit kind that readNumber looks for; any 32-bit
    // value fits.
    return platform::DefaultsValue::List { std::int64_t { combo->keyCode }, std::int64_t { combo->modifiers } };
}

void PrintTo(StoredShortcut::Kind kind, std::ostream* os)
{
    // Has no default branch, so a compiler can warn when a new kind is not handled.
    switch (kind) {
    case StoredShortcut::Kind::useDefault:
        *os << "useDefault";
        return;
    case StoredShortcut::Kind::noShortcut:
        *os << "noShortcut";
        return;
    case StoredShortcut::Kind::combination:
        *os << "combination";
        return;
    case StoredShortcut::Kind::notGlobal:
        *os << "notGlobal";
        return;
    }
}

bool readFlag(const Stored& stored)
{
    const bool* flag = stored ? stored->get<bool>() : nullptr;
    return flag && *flag;
}

std::optional<std::int64_t> readNumber(const Stored& stored, std::int64_t lowest, std::int64_t highest)
{
    const std::int64_t* number = stored ? stored->get<std::int64_t>() : nullptr;
    if (!number || *number < lowest || *number > highest)
        return std::nullopt;
    return *number;
}

Exclusions readExclusions(const Stored& stored)
{
    const platform::DefaultsValue::List* list = stored ? stored->get<platform::DefaultsValue::List>() : nullptr;
    if (!list)
        return {};
    std::vector<std::string> bundleIDs;
    for (const platform::DefaultsValue& element : *list) {
        const std::string* text = element.get<std::string>();
        // One element that is no text discards the whole list, including the identifiers already
        // collected.
        if (!text)
            return {};
        bundleIDs.push_back(*text);
    }
    return Exclusions(std::move(bundleIDs));
}

platform::DefaultsValue writeExclusions(const Exclusions& exclusions)
{
    platform::DefaultsValue::List list;
    for (const std::string& bundleID : exclusions.bundleIDs())
        list.emplace_back(bundleID);
    return list;
}

std::optional<std::string> readData(const Stored& stored)
{
    const platform::DefaultsBytes* data = stored ? stored->get<platform::DefaultsBytes>() : nullptr;
    if (!data)
        return std::nullopt;
    // The bytes are copied as they are; whether they form valid text is left to the caller.
    return std::string(data->bytes.begin(), data->bytes.end());
}

platform::DefaultsValue writeData(const std::string& text)
{
    return platform::DefaultsBytes { std::vector<std::uint8_t>(text.begin(), text.end()) };
}

std::optional<base::Date> readDate(const Stored& stored)
{
    const base::Date* date = stored ? stored->get<base::Date>() : nullptr;
    return date ? std::optional(*date) : std::nullopt;
}

} // namespace brantle::prefs
