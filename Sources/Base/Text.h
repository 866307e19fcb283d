#pragma once
// Unicode text helpers over UTF-8 std::string, backed by ICU.
//
// Texts are equal when they are canonically equivalent (a composed and a
// decomposed accent are the same text): compare and hash them through
// `canonicallyEqual` and `canonicalHash`, never with ==. Lower-casing is the
// Unicode default mapping of the root locale, independent of the user's
// language. Elsewhere invalid UTF-8 reads as U+FFFD.

#include <unicode/unistr.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace base::text {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& s);

// Normalization Form C. Bytes that are not valid UTF-8 are returned unchanged,
// so such texts compare and hash by their bytes.
std::string nfc(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);
std::size_t canonicalHash(std::string_view utf8);

// Equal after full Unicode case folding of the composed forms ("Mail" and
// "MAIL", "Straße" and "STRASSE").
bool equalIgnoringCase(std::string_view a, std::string_view b);

std::string lowercased(std::string_view utf8);
icu::UnicodeString lowercased(const icu::UnicodeString& s);
inline std::string lowercased(const char* utf8)
{
    return lowercased(std::string_view(utf8));
}

// Splits at runs of Unicode White_Space (line breaks included), drops empty
// pieces and joins them with one blank.
std::string collapseWhitespace(std::string_view utf8);
icu::UnicodeString collapseWhitespace(const icu::UnicodeString& s);
inline std::string collapseWhitespace(const char* utf8)
{
    return collapseWhitespace(std::string_view(utf8));
}

// Which characters `trimmed` removes from both ends of a text.
enum class Trim {
    whitespace, // tab and the Unicode space separators (Zs); line breaks stay
    whitespaceAndNewlines, // the above, line breaks (U+000A to U+000D, U+0085) and the line and paragraph separators
    spacesAndTabs, // U+0020 and U+0009 only
};
// The text without leading and trailing characters of `set`. Bytes that are not
// valid UTF-8 are never removed.
std::string trimmed(std::string_view utf8, Trim set);

bool isWhiteSpace(char32_t c);
// Unicode Alphabetic.
bool isAlphabetic(char32_t c);
// Any Unicode numeric type (decimal, digit or numeric: a vulgar fraction counts).
bool isNumeric(char32_t c);

// The user-perceived characters of a text: its extended grapheme clusters, so
// that a letter with a combining mark is one character. Class a character by
// its first code point.
std::vector<icu::UnicodeString> characters(const icu::UnicodeString& s);

// Three-way comparison in reading order: the root locale's collation with
// letter case ignored (accents still count). Negative, zero or positive.
int compareIgnoringCase(const icu::UnicodeString& a, const icu::UnicodeString& b);

// The code units of `s`, valid while `s` lives unchanged.
std::u16string_view units(const icu::UnicodeString& s);
// A read-only string over `units` for ICU calls: no copy, valid while they are.
icu::UnicodeString aliasing(std::u16string_view units);

// Splits at every occurrence of `separator` (exact code units). An empty text
// gives one empty piece. The views look into `text`: nothing is copied, which
// matters for long texts.
std::vector<std::u16string_view> split(std::u16string_view text, std::u16string_view separator);
std::vector<icu::UnicodeString> split(const icu::UnicodeString& text, const icu::UnicodeString& separator);
icu::UnicodeString join(const std::vector<std::u16string_view>& pieces, std::u16string_view separator);
icu::UnicodeString join(const std::vector<icu::UnicodeString>& pieces, const icu::UnicodeString& separator);

// A compiled regular expression in ICU syntax with default options
// (case-sensitive; "$" also matches before a final line break). Immutable and
// safe to share between threads: each call makes its own matcher.
class Regex {
public:
    // `pattern` must be valid; an invalid pattern is a programming error and aborts.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Every match replaced with `replacement` (taken literally).
    icu::UnicodeString replaceAll(const icu::UnicodeString& text, const icu::UnicodeString& replacement = {}) const;
    std::string replaceAll(std::string_view text, std::string_view replacement = {}) const;
    // The first match only replaced with `replacement` (taken literally).
    icu::UnicodeString replaceFirst(const icu::UnicodeString& text, const icu::UnicodeString& replacement = {}) const;
    // True when the pattern matches somewhere in the text.
    bool find(const icu::UnicodeString& text) const;
    bool find(std::string_view text) const;
    // The first match followed by its capture groups (a group that took no part
    // is empty); none when nothing matches.
    std::optional<std::vector<icu::UnicodeString>> firstMatch(const icu::UnicodeString& text) const;

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
};

} // namespace base::text
