/*
 * Pins the edges of rounding halves away from zero and of turning a double into an integer, which
 * cuts off the fraction and gives nullopt for a value the target type cannot hold.
 */
#include "Base/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <limits>

TEST(Numbers, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(base::roundHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(base::roundHalfAwayFromZero(-2.5), -3);
    EXPECT_EQ(base::roundHalfAwayFromZero(2.49), 2);
    EXPECT_EQ(base::roundHalfAwayFromZero(-0.4), 0);
}

TEST(Numbers, ToIntegerRejectsWhatACastCannotHold)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(base::toInteger<int>(12.9), 12);
    EXPECT_EQ(base::toInteger<int>(-12.9), -12);
    EXPECT_EQ(base::toInteger<int>(NAN), std::nullopt);
    EXPECT_EQ(base::toInteger<int>(inf), std::nullopt);
    EXPECT_EQ(base::toInteger<int>(-inf), std::nullopt);
    EXPECT_EQ(base::toInteger<int>(2147483648.0), std::nullopt);
    EXPECT_EQ(base::toInteger<int>(2147483647.0), 2147483647);
    // The literal 2147483648 does not fit an int, hence the subtraction.
    EXPECT_EQ(base::toInteger<int>(-2147483648.0), -2147483647 - 1);
    EXPECT_EQ(base::toInteger<int>(-2147483649.0), std::nullopt);
    EXPECT_EQ(base::toInteger<std::uint32_t>(-1.0), std::nullopt);
    // Only the truncated value has to fit: -0.5 becomes 0, while -1.0 stays negative.
    EXPECT_EQ(base::toInteger<std::uint32_t>(-0.5), 0u);
    // 2^63 is about 9.22e18 and 2^64 about 1.84e19.
    EXPECT_EQ(base::toInteger<std::int64_t>(9.3e18), std::nullopt);
    EXPECT_EQ(base::toInteger<std::uint64_t>(1.8e19), 18000000000000000000ull);
    EXPECT_EQ(base::toInteger<std::uint64_t>(1.9e19), std::nullopt);
}
