#pragma once
// Enumerations stored or traced by name: a class wrapping a `Case` enum whose
// raw value is the case's name. Reading a name back accepts exactly those names
// (case-sensitive); such enumerations hash by their case. `E` lists its cases in
// `E::allCases` (a constant or a function returning one) and names each with
// `raw()`.
//
// The names are written once, as a table of the class that `raw()` reads
// through `caseName`:
//
//     static constexpr auto names = std::to_array<base::CaseName<Case>>({
//         { automatic, "automatic" }, { ask, "ask" }, { off, "off" } });
//
// and, in the source file, where the class is complete:
//
//     std::string_view RestoreMode::raw() const { return base::caseName(*this); }
//
// The table is checked as it is read: every case of `allCases` named once and
// no name given twice, so a case added without a name does not build.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace base {

// One row of a table that gives each case of `Case` a text.
template <class Case> using CaseName = std::pair<Case, std::string_view>;

template <class E> constexpr auto allCasesOf()
{
    if constexpr (requires { E::allCases(); })
        return E::allCases();
    else
        return E::allCases;
}

// Whether `table` gives each case of `E` one text and no two cases the same
// text. Where `E` lists its cases, the table has a row for each of them and no
// other.
template <class E, std::size_t N> constexpr bool namesEveryCase(const std::array<CaseName<typename E::Case>, N>& table)
{
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (table[i].first == table[j].first || table[i].second == table[j].second)
                return false;
        }
    }
    if constexpr (requires { E::allCases; }) {
        const auto all = allCasesOf<E>();
        if (all.size() != N)
            return false;
        for (E value : all) {
            bool named = false;
            for (const auto& row : table)
                named = named || row.first == typename E::Case(value);
            if (!named)
                return false;
        }
    }
    return true;
}

// The text `table` gives case `c`; empty for a value that is none of the cases.
template <class Case, std::size_t N>
constexpr std::string_view caseText(const std::array<CaseName<Case>, N>& table, Case c)
{
    for (const auto& [candidate, text] : table) {
        if (candidate == c)
            return text;
    }
    return {};
}

// The raw value of `value`: its name in `E::names`.
template <class E> constexpr std::string_view caseName(E value)
{
    static_assert(namesEveryCase<E>(E::names), "E::names must name every case once, each by a name of its own");
    return caseText(E::names, typename E::Case(value));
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
