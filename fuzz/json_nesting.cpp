// The nesting count that guards recursive readers agrees with the parser: for
// every text that parses, it is the depth of the parsed value. The parser takes
// a NUL byte for the end of the text, the count reads on: with one, the count
// may only be larger (the guard refuses more, never less).

#include "Base/Json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
    const bool hasNul = text.find('\0') != std::string_view::npos;
    if (hasNul ? parsedDepth > counted : parsedDepth != counted)
        std::abort();
    return 0;
}
