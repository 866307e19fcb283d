#include "VelmorCore/Identity/BrowserSuffix.h"

#include "Base/Text.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace velmor {

namespace {

// Every character the rule looks at (white space, dashes, line terminators and
// the ASCII names) is a single UTF-16 code unit, so the scan works on code
// units; a surrogate is simply none of them.
bool isSpace(char16_t c)
{
    return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : base::text::isWhiteSpace(c);
}
bool isDash(char16_t c)
{
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}
// What "." does not match and what "$" may stand before.
bool isLineTerminator(char16_t c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

constexpr std::array<std::u16string_view, 5> browserNames { u"Google Chrome", u"Chromium", u"Brave", u"Microsoft Edge",
    u"Mozilla Firefox" };

// One pass over a title. Each run of white space is walked a bounded number of
// times, and whether ".*" can reach the end is known from the last line
// terminators, so the whole search is linear.
class Scan {
public:
    explicit Scan(std::u16string_view text)
        : m_text(text)
    {
    }

    // Where the suffix starts and ends, when the rule matches.
    std::optional<std::pair<std::size_t, std::size_t>> find() const
    {
        const std::size_t length = m_text.size();
        for (std::size_t start = 0; start < length;) {
            if (!isSpace(m_text[start])) {
                ++start;
                continue;
            }
            // A run of white space before a dash: every start inside the run
            // continues alike, so the first one decides for all of them.
            const std::size_t dash = spaceEnd(start);
            if (dash < length && isDash(m_text[dash])) {
                if (const auto end = endAfterDash(dash))
                    return std::pair(start, *end);
            }
            start = dash;
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t npos = std::u16string_view::npos;

    std::size_t spaceEnd(std::size_t at) const
    {
        while (at < m_text.size() && isSpace(m_text[at]))
            ++at;
        return at;
    }

    std::size_t lastTerminatorBefore(std::size_t at) const
    {
        while (at-- > 0)
            if (isLineTerminator(m_text[at]))
                return at;
        return npos;
    }

    // The last line terminator before each place where "$" can hold: the end,
    // one unit and two units before it. Found once, when first needed.
    const std::array<std::size_t, 3>& lastTerminatorsBeforeEnds() const
    {
        if (!m_lastTerminators) {
            std::array<std::size_t, 3> found {};
            for (std::size_t back = 0; back < found.size(); ++back)
                found[back] = back <= m_text.size() ? lastTerminatorBefore(m_text.size() - back) : npos;
            m_lastTerminators = found;
        }
        return *m_lastTerminators;
    }

    // "\s+" after the dash at `dash`, a browser name, then "(\s+[-–—]\s+.*)?$":
    // where the match ends, trying the choices in the expression's order.
    std::optional<std::size_t> endAfterDash(std::size_t dash) const
    {
        const std::size_t name = spaceEnd(dash + 1);
        if (name == dash + 1)
            return std::nullopt;
        for (std::u16string_view candidate : browserNames) {
            if (!m_text.substr(name).starts_with(candidate))
                continue;
            const std::size_t afterName = name + candidate.size();
            if (const auto end = endOfTail(afterName))
                return end;
            if (endsLine(afterName))
                return afterName;
            return std::nullopt;
        }
        return std::nullopt;
    }

    // The optional group "\s+[-–—]\s+.*" and then "$", from `at`.
    std::optional<std::size_t> endOfTail(std::size_t at) const
    {
        const std::size_t length = m_text.size();
        const std::size_t dash = spaceEnd(at);
        if (dash == at || dash == length || !isDash(m_text[dash]))
            return std::nullopt;
        // "\s+" gives back one unit at a time; from each of its ends ".*" runs up
        // to the next line terminator and gives back one unit at a time too.
        const std::array<std::size_t, 3>& lastTerminators = lastTerminatorsBeforeEnds();
        for (std::size_t dotStart = spaceEnd(dash + 1); dotStart >= dash + 2; --dotStart) {
            for (std::size_t back = 0; back < lastTerminators.size() && back <= length; ++back) {
                const std::size_t end = length - back;
                const std::size_t terminator = lastTerminators[back];
                const bool reachable = end >= dotStart && (terminator == npos || terminator < dotStart);
                if (reachable && endsLine(end))
                    return end;
            }
        }
        return std::nullopt;
    }

    // "$" with default options: the end of the text, or just before a final
    // line terminator (a final CR LF counts as one).
    bool endsLine(std::size_t at) const
    {
        const std::size_t length = m_text.size();
        if (at == length)
            return true;
        if (at + 1 == length && isLineTerminator(m_text[at]))
            return !(m_text[at] == u'\n' && at > 0 && m_text[at - 1] == u'\r');
        return at + 2 == length && m_text[at] == u'\r' && m_text[at + 1] == u'\n';
    }

    std::u16string_view m_text;
    mutable std::optional<std::array<std::size_t, 3>> m_lastTerminators;
};

} // namespace

icu::UnicodeString withoutBrowserSuffix(icu::UnicodeString title)
{
    if (const auto suffix = Scan(base::text::units(title)).find())
        title.remove(static_cast<int32_t>(suffix->first), static_cast<int32_t>(suffix->second - suffix->first));
    return title;
}

} // namespace velmor
