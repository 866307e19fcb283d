/*
 * Converts a shortcut to display text, JSON, a hash and a log line, and checks whether it may be
 * global. Key names come from KeyNames and modifier text from the mask. The hash covers the same
 * two fields that equality compares, so equal combos hash alike.
 */
#include "VelmorCore/Keys/KeyCombo.h"

#include "Base/Hashing.h"
#include "Base/Json.h"
#include "VelmorCore/Keys/KeyNames.h"

namespace velmor {

bool KeyCombo::isValidGlobal() const
{
    // Shift with F5 (code 96) passes by the second test; Shift with A (code 0) fails both.
    return hasHoldModifier() || KeyNames::isFunctionKey(keyCode);
}

std::string KeyCombo::glyphs(std::uint32_t modifiers)
{
    std::string text;
    if (modifiers & control)
        text += "⌃";
    if (modifiers & option)
        text += "⌥";
    if (modifiers & shift)
        text += "⇧";
    if (modifiers & command)
        text += "⌘";
    return text;
}

std::string KeyCombo::words(std::uint32_t modifiers)
{
    std::string text;
    const auto add = [&](std::uint32_t bit, const char* word) {
        if (!(modifiers & bit))
            return;
        if (!text.empty())
            text += "-";
        text += word;
    };
    add(control, "Control");
    add(option, "Option");
    add(shift, "Shift");
    add(command, "Command");
    return text;
}

std::string KeyCombo::display() const
{
    return modifierGlyphs() + KeyNames::name(keyCode);
}

base::json::Value KeyCombo::toJson() const
{
    return base::json::Value { { "keyCode", keyCode }, { "modifiers", modifiers } };
}

base::Result<KeyCombo> KeyCombo::fromJson(const base::json::Value& value)
{
    namespace json = base::json;
    return json::decode([&] {
        // The constructor would mask the modifiers, so it gets 0 and the stored mask is assigned
        // afterwards: 0x10100 stays 0x10100 instead of becoming 0x100.
        KeyCombo combo(json::asInteger<std::uint32_t>(json::required(value, "keyCode")), 0);
        combo.modifiers = json::asInteger<std::uint32_t>(json::required(value, "modifiers"));
        return combo;
    });
}

std::size_t hashValue(const KeyCombo& combo)
{
    return base::hashCombine(std::hash<std::uint32_t> {}(combo.keyCode), std::hash<std::uint32_t> {}(combo.modifiers));
}

std::ostream& operator<<(std::ostream& os, const KeyCombo& combo)
{
    // std::hex stays set on a stream, so std::dec must follow or the caller's later numbers print
    // in hex.
    return os << "KeyCombo(" << combo.display() << ", keyCode " << combo.keyCode << ", modifiers 0x" << std::hex
              << combo.modifiers << std::dec << ")";
}

} // namespace velmor
