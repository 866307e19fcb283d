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
    const auto keys = base::json::parse(text, counted, base::json::RepeatedKeys::lastKept);
    if (!keys || keys->value != *parsed)
        std::abort(); // the reader of stored files parses as the plain parser does
    const bool dropsWhatItRead = text.find('\0') != std::string_view::npos || !keys->repeatedKeys.empty();
    if (!dropsWhatItRead && parsedDepth != counted)
        std::abort();
    return 0;
}
