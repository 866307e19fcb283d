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
    static constexpr std::array<Case, 2> allCases { left, right };
    constexpr Side(Case c)
        : m_case(c)
    {
    }
    std::string_view raw() const { return m_case == left ? "left" : "right"; }
    operator Case() const { return m_case; }

private:
    Case m_case;
};

class Speed {
public:
    enum Case { slow, fast };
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

TEST(CaseNames, HashesByCase)
{
    const base::CaseHash<Speed> hash;
    EXPECT_EQ(hash(Speed::fast), hash(Speed(Speed::fast)));
    std::unordered_set<std::size_t> seen { hash(Speed::slow), hash(Speed::fast) };
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
