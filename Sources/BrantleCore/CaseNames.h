#pragma once
// Raw-value lookup shared by the enumerations that are stored or traced as
// text: the raw value is the case name, and reading one back accepts exactly
// those names (case-sensitive). Such enumerations hash by their case.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace brantle {

// `E` lists its cases in `E::allCases()` and names each with `raw()`.
template <class E> std::optional<E> caseFromRaw(std::string_view raw)
{
    for (E candidate : E::allCases()) {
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

} // namespace brantle
