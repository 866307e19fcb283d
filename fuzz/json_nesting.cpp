// The nesting count that guards recursive readers agrees with the parser. It is
// never less than the depth of the parsed value (a deeper text would get past
// the guard), and it is that depth for every text whose parsed value holds all
// it read. Two kinds of text parse to less than they hold, and there the count
// may only be larger (the guard refuses more, never less): one with a NUL byte
// (the parser takes it for the end of the text, the count reads on) and one
// whose object repeats a key (the parser keeps the last value, the count has
// seen every one).

#include "Base/Json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Recursive, which is safe here: inputs are short (-max_len).
std::size_t depth(const base::json::Value& value)
{
    if (!value.is_array() && !value.is_object())
        return 0;
    std::size_t deepest = 0;
    for (const base::json::Value& element : value)
        deepest = std::max(deepest, depth(element));
    return deepest + 1;
}

// Whether some object of the text names one key twice.
bool repeatsAKey(std::string_view text)
{
    using Event = base::json::Value::parse_event_t;
    std::vector<std::set<std::string>> open; // the keys of each object being read
    bool repeated = false;
    const auto seen = [&](int, Event event, base::json::Value& parsed) {
        if (event == Event::object_start)
            open.emplace_back();
        else if (event == Event::object_end && !open.empty())
            open.pop_back();
        else if (event == Event::key && !open.empty() && !open.back().insert(parsed.get<std::string>()).second)
            repeated = true;
        return true;
    };
    (void)base::json::Value::parse(text, seen, /*allow_exceptions=*/false);
    return repeated;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t counted = base::json::nestingDepth(text);
    const auto parsed = base::json::parse(text);
    if (!parsed)
        return 0;
    const std::size_t parsedDepth = depth(*parsed);
    if (parsedDepth > counted)
        std::abort();
    const bool dropsWhatItRead = text.find('\0') != std::string_view::npos || repeatsAKey(text);
    if (!dropsWhatItRead && parsedDepth != counted)
        std::abort();
    return 0;
}
