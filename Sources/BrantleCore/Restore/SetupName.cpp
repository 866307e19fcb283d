/*
 * Builds the label in two passes: the first groups the names by normalized key in order of
 * appearance, the second joins them with their counts. Inputs A, B, A give "2x A + B".
 */
#include "BrantleCore/Restore/SetupName.h"

#include "Base/Text.h"

#include <map>
#include <string_view>

namespace brantle {

std::string SetupName::name(const std::vector<std::string>& displayNames)
{
    // Names count as one when they are the same Unicode text.
    std::vector<std::string> order;
    std::map<std::string, std::string> firstSpelling;
    std::map<std::string, int> counts;
    for (const std::string& raw : displayNames) {
        const std::string name = base::text::trimmed(raw, base::text::Trim::spacesAndTabs);
        if (name.empty())
            continue;
        // A precomposed and a decomposed "é" share one NFC key, while the label shows the spelling
        // met first.
        std::string key = base::text::nfc(name);
        // A new key starts at 0, so this branch runs once per name; the key is moved only after
        // its last use.
        if (counts[key]++ == 0) {
            firstSpelling.emplace(key, name);
            order.push_back(std::move(key));
        }
    }
    if (order.empty())
        return "no display";

    std::string result;
    for (const std::string& key : order) {
        if (!result.empty())
            result += " + ";
        const int count = counts[key];
        if (count > 1)
            result += std::to_string(count) + "x ";
        result += firstSpelling[key];
    }
    return result;
}

} // namespace brantle
