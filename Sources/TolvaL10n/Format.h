#pragma once
// printf-style formatting of localized texts. A format holds "%@" for a text
// argument and "%lld" (also "%d", "%ld", "%i", "%u" and their length forms) for
// an integer, each optionally positional ("%2$@", "%1$lld") so a translation can
// reorder its arguments; "%%" is a percent sign. Positional and plain
// placeholders may be mixed: plain ones take the arguments in order, counting
// only plain ones.
//
// Integers are written by the locale's number rules: its digits and its
// grouping ("1,234" in English, "1.234" in German). An integer given for "%@" is
// written with plain ASCII digits; a text given for an integer placeholder is
// written as it is. A placeholder without an argument writes nothing, and
// anything after "%" that is not one of the forms above is copied as it
// stands: formatting never fails.

#include <unicode/locid.h>

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tolva {

class FormatArgument {
public:
    FormatArgument(std::string text)
        : m_value(std::move(text))
    {
    }
    FormatArgument(std::string_view text)
        : m_value(std::string(text))
    {
    }
    FormatArgument(const char* text)
        : m_value(std::string(text))
    {
    }
    template <std::integral Int>
    requires(!std::same_as<Int, bool> && !std::same_as<Int, char>) FormatArgument(Int value)
    {
        if (std::in_range<std::int64_t>(value))
            m_value = static_cast<std::int64_t>(value);
        else
            m_value = static_cast<std::uint64_t>(value);
    }

    const std::variant<std::int64_t, std::uint64_t, std::string>& value() const { return m_value; }

private:
    std::variant<std::int64_t, std::uint64_t, std::string> m_value;
};

std::string formatText(std::string_view format, std::span<const FormatArgument> arguments, const icu::Locale& locale);

} // namespace tolva
