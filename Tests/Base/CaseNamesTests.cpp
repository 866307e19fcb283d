/*
 * Checks the helpers that turn an enumeration's cases into text and back. Small wrapper classes
 * serve as subjects, each holding an inner `Case` that converts to the class and out again. `Side`
 * and `Speed` spell their names by hand in `raw()`, `Light` reads them from a table, and `Step`
 * has a table checked against it without listing its own cases. The tests go from text to case,
 * from case to text and back, and then on to the table check and the hash.
 */
#include "Base/CaseNames.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <unordered_set>

namespace {

// Two small enumerations, one listing its cases as a constant and one as a
// function, as both forms are in use.
class Side {
public:
    enum Case { left, right };
    // The elements are plain `Case` values, not `Side` objects, so the lookup has to cope with a
    // list whose element type is not the class it returns.
    static constexpr std::array<Case, 2> allCases { left, right };
    constexpr Side(Case c)
        : m_case(c)
    {
    }
    std::string_view raw() const { return m_case == left ? "left" : "right"; }
    // `Side` declares no `==` of its own, so comparing one with `Side::right` goes through this
    // conversion.
    operator Case() const { return m_case; }

private:
    Case m_case;
};

class Speed {
public:
    enum Case { slow, fast };
    // A function, because an array of `Speed` cannot be a constexpr data member while `Speed` is
    // still incomplete; a function body is compiled once the class is finished.
    static constexpr std::array<Speed, 2> allCases() { return { slow, fast }; }
    constexpr Speed(Case c)
        : m_case(c)
    {
    }
    std::string_view raw() const { return m_case == slow ? "slow" : "fast"; }
    operator Case() const { return m_case; }
    friend bool operator==(Speed, Speed) = default;

private:
    Case m_case;
};

// The match is exact: "Fast" and "fast " give no value rather than the nearest case, and so does
// empty text.
TEST(CaseNames, ReadsExactlyTheCaseNames)
{
    struct Row {
        const char* name;
        std::string_view raw;
        std::optional<Speed> expected;
    };
    const Row rows[] = {
        { "a case name", "fast", Speed::fast },
        { "the other", "slow", Speed::slow },
        { "another capitalisation", "Fast", std::nullopt },
        { "with a blank", "fast ", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base::caseFromRaw<Speed>(row.raw), row.expected);
    }
    EXPECT_EQ(base::caseFromRaw<Side>("right").value(), Side::right);
    EXPECT_FALSE(base::caseFromRaw<Side>("up"));
}

// An enumeration naming its cases from one table, in another order than it
// declares them, one name not its case's spelling.
class Light {
public:
    // The fixed underlying type makes each value from 0 to 255 valid for `Case`. Without it the
    // three cases would allow only 0 to 3, and the cast of 7 further down would be undefined.
    enum Case : unsigned char { off, dim, full };
    static constexpr std::array<Light, 3> allCases() { return { off, dim, full }; }
    static constexpr auto names
        = std::to_array<base::CaseName<Case>>({ { full, "full" }, { off, "dark" }, { dim, "dim" } });
    constexpr Light(Case c)
        : m_case(c)
    {
    }
    std::string_view raw() const;
    constexpr operator Case() const { return m_case; }
    friend bool operator==(Light, Light) = default;

private:
    Case m_case;
};

// Read once the class is complete, as in the enumerations' source files.
std::string_view Light::raw() const
{
    return base::caseName(*this);
}

// The same shape without a list of its cases.
class Step {
public:
    // With no `allCases`, the table check has nothing to compare the entries with and can only
    // find repeats.
    enum Case : unsigned char { up, down };
    constexpr Step(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

private:
    Case m_case;
};

// Goes both ways for each case, so a table read by position instead of by case would show: `off`
// is declared first, yet its entry is the second.
TEST(CaseNames, NamesEachCaseFromItsTable)
{
    struct Row {
        const char* name;
        Light::Case light;
        std::string_view raw;
    };
    const Row rows[] = {
        { "the first case, named in the table's middle", Light::off, "dark" },
        { "the second case, named last", Light::dim, "dim" },
        { "the last case, named first", Light::full, "full" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Light(row.light).raw(), row.raw);
        EXPECT_EQ(base::caseFromRaw<Light>(row.raw), Light(row.light));
    }
    EXPECT_FALSE(base::caseFromRaw<Light>("off")) << "a case's spelling is not its name";
    EXPECT_EQ(Light(static_cast<Light::Case>(7)).raw(), "") << "a value that is none of the cases";
}

TEST(CaseNames, ATableNamesEveryCaseOnce)
{
    using LightTable3 = std::array<base::CaseName<Light::Case>, 3>;
    using LightTable2 = std::array<base::CaseName<Light::Case>, 2>;
    using LightTable4 = std::array<base::CaseName<Light::Case>, 4>;
    using StepTable = std::array<base::CaseName<Step::Case>, 2>;
    struct Row {
        const char* name;
        // Worked out while the rows are built; the loop merely compares the answer.
        bool checked;
        bool expected;
    };
    // The length alone proves nothing: a table of three entries with `off` twice has the right
    // size and still lacks `full`. Two cases sharing "dim" are refused as well, since that text
    // could not be turned back into one case.
    const Row rows[] = {
        { "every case once", base::namesEveryCase<Light>(Light::names), true },
        { "in the order of declaration",
            base::namesEveryCase<Light>(
                LightTable3 { { { Light::off, "off" }, { Light::dim, "dim" }, { Light::full, "full" } } }),
            true },
        { "a case missing",
            base::namesEveryCase<Light>(LightTable2 { { { Light::off, "off" }, { Light::dim, "dim" } } }), false },
        { "a case twice, another missing",
            base::namesEveryCase<Light>(
                LightTable3 { { { Light::off, "off" }, { Light::dim, "dim" }, { Light::off, "dark" } } }),
            false },
        { "a case twice besides all of them",
            base::namesEveryCase<Light>(LightTable4 {
                { { Light::off, "off" }, { Light::dim, "dim" }, { Light::full, "full" }, { Light::off, "o" } } }),
            false },
        { "two cases, one name",
            base::namesEveryCase<Light>(
                LightTable3 { { { Light::off, "dim" }, { Light::dim, "dim" }, { Light::full, "full" } } }),
            false },
        { "no list of cases: each named once",
            base::namesEveryCase<Step>(StepTable { { { Step::up, "up" }, { Step::down, "down" } } }), true },
        { "no list of cases: a case twice",
            base::namesEveryCase<Step>(StepTable { { { Step::up, "up" }, { Step::up, "down" } } }), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.checked, row.expected);
    }
    // A wrong result here stops the build instead of failing a run. `caseText` is handed the table
    // itself, where `caseName` gets only the object.
    static_assert(base::caseText(Light::names, Light::dim) == "dim", "the table is read at compile time too");
}

TEST(CaseNames, HashesByCase)
{
    const base::CaseHash<Speed> hash;
    // The first argument is a bare case converted on the call, the second an explicit `Speed`;
    // both must hash alike.
    EXPECT_EQ(hash(Speed::fast), hash(Speed(Speed::fast)));
    // The set holds the hash results, not the cases, so two cases with the same hash would leave
    // one element.
    std::unordered_set<std::size_t> seen { hash(Speed::slow), hash(Speed::fast) };
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
