#pragma once
// How the settings read from and are written to the user defaults. A stored
// value of the wrong kind counts as absent and reads as the setting's default;
// nothing here fails. Pure functions over stored values.

#include "Base/CaseNames.h"
#include "BrantleCore/Restore/Exclusions.h"
#include "Platform/Defaults.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace brantle::prefs {

using Stored = std::optional<platform::DefaultsValue>;

// A shortcut is stored as [key code, modifier mask]. Reading:
//  - absent, not a list, or an element that is not an integer from 0 to
//    4294967295: the setting's default;
//  - a list of such integers whose count is not 2: no shortcut (a cleared
//    shortcut is stored as the empty list);
//  - two of them: the combination, keeping only the four modifier bits (the
//    others are kept in `droppedModifiers`, so that the caller can say so);
//  - unless that combination is one the shortcut recorder refuses
//    (`KeyCombo::isValidGlobal`: no Command, Option or Control, and no function
//    key), which would take its key from every program on the desktop: then it
//    is `notGlobal`, and no shortcut.
struct StoredShortcut {
    enum class Kind : std::uint8_t { useDefault, noShortcut, combination, notGlobal };

    Kind kind = Kind::useDefault;
    std::optional<velmor::KeyCombo> combo; // set for `combination` and `notGlobal`
    std::uint32_t droppedModifiers = 0; // bits of the stored mask that are no modifier

    static StoredShortcut read(const Stored& stored);
    std::optional<velmor::KeyCombo> orDefault(const std::optional<velmor::KeyCombo>& fallback) const
    {
        if (kind == Kind::useDefault)
            return fallback;
        return kind == Kind::combination ? combo : std::nullopt;
    }
    // The mask as it was stored.
    std::uint32_t storedModifiers() const { return (combo ? combo->modifiers : 0) | droppedModifiers; }
    static platform::DefaultsValue write(const std::optional<velmor::KeyCombo>& combo);

    friend bool operator==(const StoredShortcut&, const StoredShortcut&) = default;
};

void PrintTo(StoredShortcut::Kind kind, std::ostream* os);

// An enumeration stored as its raw value: only an exact case name reads as that case.
template <class E> E readCase(const Stored& stored, E fallback)
{
    const std::string* raw = stored ? stored->get<std::string>() : nullptr;
    if (!raw)
        return fallback;
    return base::caseFromRaw<E>(*raw).value_or(fallback);
}
template <class E> platform::DefaultsValue writeCase(E value)
{
    return std::string(value.raw());
}

// A Boolean is only a stored Boolean; anything else reads as false.
bool readFlag(const Stored& stored);

// A whole number from `lowest` to `highest`, both included; none for anything
// else (absent, a real, a Boolean, a text, a number out of bounds).
std::optional<std::int64_t> readNumber(const Stored& stored, std::int64_t lowest, std::int64_t highest);

// A list of bundle identifiers; anything but a list of texts reads as empty.
Exclusions readExclusions(const Stored& stored);
platform::DefaultsValue writeExclusions(const Exclusions& exclusions);

// Data holding a JSON text ("organizePins", "organizeHomes"); none unless bytes are stored.
std::optional<std::string> readData(const Stored& stored);
platform::DefaultsValue writeData(const std::string& text);

std::optional<base::Date> readDate(const Stored& stored);

} // namespace brantle::prefs
