#pragma once
// Enumerations stored or traced by name: a class wrapping a `Case` enum whose
// raw value is the case's name. Reading a name back accepts exactly those names
// (case-sensitive); such enumerations hash by their case. `E` lists its cases in
// `E::allCases` (a constant or a function returning one) and names each with
// `raw()`.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace base {

template <class E> constexpr auto allCasesOf()
{
    if constexpr (requires { E::allCases(); })
        return E::allCases();
    else
        return E::allCases;
}

// The case of `E` whose `raw()` is exactly `raw`; none for any other text.
template <class E> std::optional<E> caseFromRaw(std::string_view raw)
{
    for (E candidate : allCasesOf<E>()) {
        if (candidate.raw() == raw)
            return candidate;
    }
    return std::nullopt;
}

// Hashes a case-backed enumeration by its case, for std::hash specialisations.
template <class E> struct CaseHash {
    std::size_t operator()(E value) const noexcept
    {
        return std::hash<int> {}(static_cast<int>(typename E::Case(value)));
    }
};

} // namespace base
