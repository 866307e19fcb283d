#pragma once
// Doubles as short decimal text for the stored area descriptors. The writer
// gives the shortest decimal that reads back as the same double, keeps ".0" on
// whole numbers and uses the exponent form (two-digit exponent at least) for
// nonzero magnitudes below 0.0001; the reader takes what the writer writes.

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// 0.5 -> "0.5", 1 -> "1.0", 0.0001 -> "0.0001", 0.00005 -> "5e-05".
std::string decimalText(double value);

// A plain or exponent-form decimal with an optional sign ("+" too), taking the
// whole text; none for anything else, including numbers out of double range.
std::optional<double> readDecimal(std::string_view text);

// A decimal integer with an optional "+" or "-" sign, taking the whole text;
// none when it does not read or does not fit.
std::optional<long long> readInteger(std::string_view text);

} // namespace quorvel
