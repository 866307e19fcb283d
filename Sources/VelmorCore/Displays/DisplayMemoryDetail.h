#pragma once
// Helpers used only inside the display memory's operations.

#include "VelmorCore/Identity/WindowSignature.h"

#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmor {

// Appends the field's length, ":" and the field, so that joined fields cannot
// be confused whatever characters they hold.
inline void appendLengthPrefixed(std::string& text, std::string_view field)
{
    text.append(std::to_string(field.size()));
    text.push_back(':');
    text.append(field);
}

// The signature's fields, byte for byte and unambiguously, as one text: the
// key of per-call memos (equal texts, equal results).
std::string signatureText(const WindowSignature& signature);

// Match keys made once per distinct signature within one operation: the same
// windows recur across entries, configurations and live windows, and
// normalising a title is the costly part of pairing.
class MatchKeyMemo {
public:
    // Valid as long as the memo lives.
    const WindowSignature::MatchKey& of(const WindowSignature& signature);

private:
    // Byte-exact signature text (length-prefixed fields) to its key; nodes keep
    // the references stable.
    std::unordered_map<std::string, WindowSignature::MatchKey> m_keys;
};

// Numbers signatures within one operation so that two signatures get the same
// number exactly when they are equal (canonically equivalent texts): exact
// comparisons become integer comparisons, and each distinct text is composed
// (NFC) once.
class SignatureNumbers {
public:
    int of(const WindowSignature& signature);

private:
    std::unordered_map<std::string, int> m_byText;
    std::unordered_map<std::string, int> m_byCanonicalText;
};

// Orders doubles totally for sorting: not-a-number counts as +infinity, so a
// frame that another application reports as garbage sorts last instead of
// breaking the sort.
inline double orderable(double value)
{
    return value != value ? std::numeric_limits<double>::infinity() : value;
}

} // namespace velmor
