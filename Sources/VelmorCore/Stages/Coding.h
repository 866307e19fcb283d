#pragma once
// Reading helpers shared by the stage core's stored types: raw names of
// enumerations and the throwing readers used inside `base::json::decode`.

#include "Base/Json.h"
#include "Base/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// The case of `E` whose `raw()` is exactly `raw` (case-sensitive); `E` lists its
// cases in `E::allCases`.
template <class E> std::optional<E> caseFromRaw(std::string_view raw)
{
    for (E candidate : E::allCases) {
        if (candidate.raw() == raw)
            return candidate;
    }
    return std::nullopt;
}

// The value of a nested decode; throws `DecodeError` naming `what` when it failed.
template <class T> T nested(base::Result<T> result, std::string_view what)
{
    if (!result)
        throw base::json::DecodeError(std::string(what) + ": " + result.error());
    return std::move(result).value();
}

// The string under `key`; none when the key is missing or null; throws for
// another type.
inline std::optional<std::string> optionalString(const base::json::Value& object, std::string_view key)
{
    const base::json::Value* v = base::json::optional(object, key);
    return v ? std::optional(base::json::asString(*v)) : std::nullopt;
}

} // namespace velmor
