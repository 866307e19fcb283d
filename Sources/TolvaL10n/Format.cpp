/*
 * Expands a format in one pass from left to right. Ordinary bytes are copied, and at a percent
 * sign placeholderAt decides whether a known form follows; formatText then picks the argument and
 * written turns it into text. Inserted arguments are not scanned again, so a percent sign inside
 * one stays as it is.
 */
#include "TolvaL10n/Format.h"

#include "Base/Text.h"

#include <unicode/numberformatter.h>

#include <optional>

namespace tolva {

namespace {

enum class Conversion { text, integer };

struct Placeholder {
    std::optional<std::size_t> position; // 1-based
    Conversion conversion = Conversion::text;
    // Covers position, modifier and conversion letter: 5 for "%1$lld".
    std::size_t length = 0; // characters after the "%"
};

// The placeholder that starts after a "%", or none when the characters there
// are not one we know.
std::optional<Placeholder> placeholderAt(std::string_view rest)
{
    Placeholder p;
    std::size_t i = 0;
    std::size_t number = 0;
    // Stopping after six digits keeps the number from overflowing; a seventh digit then fails the
    // test for "$".
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 6)
        number = number * 10 + static_cast<std::size_t>(rest[i++] - '0');
    if (i > 0) {
        // Position 0 is refused because formatText subtracts one from it, which would wrap around.
        if (i >= rest.size() || rest[i] != '$' || number == 0)
            return std::nullopt; // a width or precision: not a form we use
        p.position = number;
        ++i;
    }
    // The two-letter modifiers must come first: if "l" were tried before "ll", "lld" would leave
    // "ld" and be rejected. The modifier is only skipped, as the argument knows its own integer
    // type.
    for (std::string_view modifier : { "ll", "hh", "l", "h", "q", "z", "j", "t" }) {
        if (rest.substr(i, modifier.size()) == modifier) {
            i += modifier.size();
            break;
        }
    }
    if (i >= rest.size())
        return std::nullopt;
    switch (rest[i]) {
    case '@':
        p.conversion = Conversion::text;
        break;
    case 'd':
    case 'i':
    case 'u':
        p.conversion = Conversion::integer;
        break;
    default:
        return std::nullopt;
    }
    p.length = i + 1;
    return p;
}

// Takes integers only; std::get would throw on a text.
std::string localizedInteger(const FormatArgument& argument, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter = icu::number::NumberFormatter::withLocale(locale);
    icu::number::FormattedNumber formatted;
    if (const auto* signedValue = std::get_if<std::int64_t>(&argument.value())) {
        formatted = formatter.formatInt(*signedValue, status);
    } else {
        // formatInt takes a signed 64-bit value, so larger numbers reach ICU as decimal digits.
        const std::string digits = std::to_string(std::get<std::uint64_t>(argument.value()));
        formatted
            = formatter.formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
    }
    const icu::UnicodeString text = formatted.toString(status);
    // ICU calls pass an earlier failure along in status, so one check covers them all. A failure
    // falls back to plain digits.
    if (U_FAILURE(status)) {
        if (const auto* signedValue = std::get_if<std::int64_t>(&argument.value()))
            return std::to_string(*signedValue);
        return std::to_string(std::get<std::uint64_t>(argument.value()));
    }
    return base::text::toUtf8(text);
}

std::string written(const FormatArgument& argument, Conversion conversion, const icu::Locale& locale)
{
    if (const auto* text = std::get_if<std::string>(&argument.value()))
        return *text;
    if (conversion == Conversion::integer)
        return localizedInteger(argument, locale);
    if (const auto* signedValue = std::get_if<std::int64_t>(&argument.value()))
        return std::to_string(*signedValue);
    return std::to_string(std::get<std::uint64_t>(argument.value()));
}

} // namespace

std::string formatText(std::string_view format, std::span<const FormatArgument> arguments, const icu::Locale& locale)
{
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const auto placeholder = placeholderAt(format.substr(i + 1));
        // Only the percent sign is copied here; what follows is read as ordinary text, as in "100%
        // done".
        if (!placeholder) {
            out += '%';
            ++i;
            continue;
        }
        // A positional placeholder does not move the counter: "%2$@ %@ %@" takes the arguments at
        // indexes 1, 0 and 1.
        const std::size_t index = placeholder->position ? *placeholder->position - 1 : next++;
        if (index < arguments.size())
            out += written(arguments[index], placeholder->conversion, locale);
        i += 1 + placeholder->length;
    }
    return out;
}

} // namespace tolva
