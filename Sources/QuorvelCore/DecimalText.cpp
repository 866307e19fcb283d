#include "QuorvelCore/DecimalText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvel {

namespace {

// Below this magnitude a number is written in exponent form.
constexpr double exponentBelow = 0.0001;

std::string_view withoutPlus(std::string_view text)
{
    // One "+" is accepted; the digits after it may not carry a sign of their own.
    if (text.size() > 1 && text.front() == '+' && text[1] != '+' && text[1] != '-')
        return text.substr(1);
    return text;
}

} // namespace

std::string decimalText(double value)
{
    char buffer[512];
    // The default mode of to_chars chooses whichever form is shorter, which
    // would write 0.0001 as "1e-04": pick the form here instead.
    const bool exponent = value != 0 && std::isfinite(value) && std::fabs(value) < exponentBelow;
    const auto format = exponent ? std::chars_format::scientific : std::chars_format::fixed;
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (error != std::errc())
        return "nan";
    std::string text(buffer, end);
    if (!exponent && std::isfinite(value) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::optional<double> readDecimal(std::string_view text)
{
    text = withoutPlus(text);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<long long> readInteger(std::string_view text)
{
    text = withoutPlus(text);
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace quorvel
