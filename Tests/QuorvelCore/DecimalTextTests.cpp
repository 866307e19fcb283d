/*
 * Checks the conversion between numbers and their stored text. Writing gives the shortest digits
 * that read back to the same double, as plain decimals except for small nonzero magnitudes;
 * reading accepts plain and exponent forms but refuses text that isn't wholly a number. Fixed rows
 * pin the exact spelling, and random values check the round trip.
 */
#include "QuorvelCore/DecimalText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

using quorvel::decimalText;
using quorvel::readDecimal;

TEST(DecimalText, WritesTheShortestFormWithWholeNumbersAndSmallExponents)
{
    struct Row {
        const char* name;
        double value;
        const char* text;
    };
    const Row rows[] = {
        { "zero keeps one decimal", 0.0, "0.0" },
        { "one keeps one decimal", 1.0, "1.0" },
        { "a half", 0.5, "0.5" },
        { "a third is the shortest round trip", 1.0 / 3.0, "0.3333333333333333" },
        { "two thirds", 2.0 / 3.0, "0.6666666666666666" },
        { "a tenth", 0.1, "0.1" },
        { "sum with binary noise", 0.1 + 0.2, "0.30000000000000004" },
        { "negative", -0.002, "-0.002" },
        { "exactly 0.0001 stays plain", 0.0001, "0.0001" },
        { "just below 0.0001 goes to the exponent form", 0.000099, "9.9e-05" },
        { "5e-05 with a two-digit exponent", 0.00005, "5e-05" },
        { "negative small", -0.00005, "-5e-05" },
        { "three-digit exponent", 1e-300, "1e-300" },
        { "large whole numbers stay plain", 1440.0, "1440.0" },
        { "large with fraction", 1234.5, "1234.5" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decimalText(row.value), row.text);
    }
}

TEST(DecimalText, RandomDoublesReadBackExactly)
{
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(20260401);
    // The range reaches a little past 0 and 1 so that negative values and values just above 1 are
    // covered too.
    std::uniform_real_distribution<double> unit(-0.01, 1.01);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        double value = unit(random);
        if (i % 2 == 1) {
            // Any finite bit pattern, tiny and huge magnitudes included.
            value = std::bit_cast<double>(bits(random));
            // A random bit pattern can be an infinity or a NaN, for which no decimal text is
            // expected, so these are skipped.
            if (!std::isfinite(value))
                continue;
        }
        const std::string text = decimalText(value);
        const auto back = readDecimal(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Comparing the bits is stricter than comparing the values: 0.0 and -0.0 are equal as
        // doubles, and a lost sign would go unnoticed.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << text;
        // Only small nonzero values may use an exponent. Huge ones must be written out in full
        // digits, however long the text gets.
        if (value != 0 && std::fabs(value) < 0.0001)
            ASSERT_NE(text.find('e'), std::string::npos) << text;
        else
            ASSERT_EQ(text.find('e'), std::string::npos) << text;
    }
}

// The whole text has to be used up, so a blank in front or a letter behind gives no value. At most
// one sign is allowed, and 1e999 is refused instead of becoming infinity.
TEST(DecimalText, ReadsPlainAndExponentFormsOnly)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<double> value;
    };
    const Row rows[] = {
        { "plain", "0.25", 0.25 },
        { "integer", "1", 1.0 },
        { "exponent", "5e-05", 0.00005 },
        { "upper-case exponent", "5E-05", 0.00005 },
        { "leading plus", "+0.5", 0.5 },
        { "leading minus", "-0.5", -0.5 },
        { "double sign", "+-0.5", std::nullopt },
        { "lone plus", "+", std::nullopt },
        { "empty", "", std::nullopt },
        { "trailing garbage", "0.5x", std::nullopt },
        { "leading blank", " 0.5", std::nullopt },
        { "word", "abc", std::nullopt },
        { "out of range", "1e999", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readDecimal(row.text), row.value);
    }
}

// Integers follow the same sign rule. A decimal point is refused even when the value is whole, and
// twenty nines exceed 64 bits, so they give no value rather than a wrapped one.
TEST(DecimalText, ReadsSignedIntegers)
{
    EXPECT_EQ(quorvel::readInteger("12"), 12);
    EXPECT_EQ(quorvel::readInteger("+12"), 12);
    EXPECT_EQ(quorvel::readInteger("-0"), 0);
    EXPECT_EQ(quorvel::readInteger("-3"), -3);
    EXPECT_EQ(quorvel::readInteger("+-3"), std::nullopt);
    EXPECT_EQ(quorvel::readInteger("1.0"), std::nullopt);
    EXPECT_EQ(quorvel::readInteger("x"), std::nullopt);
    EXPECT_EQ(quorvel::readInteger("99999999999999999999"), std::nullopt);
}
