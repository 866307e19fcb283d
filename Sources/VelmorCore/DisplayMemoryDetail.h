#pragma once
// Helpers used only inside the display memory's operations.

#include "VelmorCore/WindowSignature.h"

#include <limits>
#include <string>
#include <unordered_map>

namespace velmor {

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

// Orders doubles totally for sorting: not-a-number counts as +infinity, so a
// frame that another application reports as garbage sorts last instead of
// breaking the sort.
inline double orderable(double value) { return value != value ? std::numeric_limits<double>::infinity() : value; }

} // namespace velmor
