/*
 * Converts, normalises, compares, trims, splits and searches text, with UTF-8 at the outside and
 * ICU's UTF-16 strings inside. Most UTF-8 overloads convert, call the UTF-16 one and convert back,
 * while trimming walks the bytes directly. Equality and hashing both go through the same normal
 * form, which is what lets them serve one hash table. ASCII takes shortcuts that must give the
 * same answers as the full Unicode path. The shared ICU objects are created once, and the program
 * aborts if one of them cannot be had.
 */
#include "Base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace base::text {

namespace {

// ICU owns this instance and shares it, so it is handed out by reference and must not be deleted.
const icu::Normalizer2& nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || n == nullptr)
        std::abort(); // ICU data missing: nothing text-related can work
    return *n;
}

// ASCII text is valid UTF-8 and already composed, which lets callers skip ICU. The cast matters
// where char is signed: bytes from 0x80 up would be negative and pass the test.
bool isAscii(std::string_view s)
{
    return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Titles are mostly ASCII; the property lookup is the slow path.
bool isAsciiWhiteSpace(char32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Advances `i` past the code point there; true when it is white space.
bool nextIsWhiteSpace(const char16_t* units, int32_t& i, int32_t length)
{
    UChar32 c;
    // Joins a surrogate pair into one code point, so `i` may move by two units.
    U16_NEXT(units, i, length, c);
    return c < 0x80 ? isAsciiWhiteSpace(static_cast<char32_t>(c)) : isWhiteSpace(static_cast<char32_t>(c));
}

bool isValidUtf8(std::string_view s)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT reports an ill-formed sequence as a negative code point.
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

icu::UnicodeString toUnicode(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string nfc(std::string_view utf8)
{
    // Text that is not valid UTF-8 stays as it is, so that two different byte
    // strings never become one text through replacement characters.
    if (isAscii(utf8) || !isValidUtf8(utf8))
        return std::string(utf8);
    const icu::UnicodeString u = toUnicode(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2& n = nfcNormalizer();
    // Text that is already composed skips the rewriting; being valid UTF-8, it converts back to
    // the same bytes.
    if (n.isNormalized(u, status) && U_SUCCESS(status))
        return toUtf8(u);
    // ICU calls return at once when given a failed status, so a failed check above must be cleared
    // before normalising.
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = n.normalize(u, status);
    return U_SUCCESS(status) ? toUtf8(normalized) : toUtf8(u);
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // Two different ASCII texts are never equivalent, but one ASCII side is not enough to decide:
    // the Kelvin sign U+212A normalises to a plain K.
    if (isAscii(a) && isAscii(b))
        return false;
    return nfc(a) == nfc(b);
}

// Equal texts must hash equally. ASCII is its own normal form, and the standard guarantees that a
// string and a string_view with the same content hash alike, so both branches agree.
std::size_t canonicalHash(std::string_view utf8)
{
    if (isAscii(utf8))
        return std::hash<std::string_view> {}(utf8);
    return std::hash<std::string> {}(nfc(utf8));
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // Composing comes first because case folding alone does not join a letter and its combining
    // accent; the two spellings of é would compare as different.
    return toUnicode(nfc(a)).caseCompare(toUnicode(nfc(b)), U_FOLD_CASE_DEFAULT) == 0;
}

icu::UnicodeString lowercased(const icu::UnicodeString& s)
{
    icu::UnicodeString copy(s);
    copy.toLower(icu::Locale::getRoot());
    return copy;
}

std::string lowercased(std::string_view utf8)
{
    return toUtf8(lowercased(toUnicode(utf8)));
}

namespace {

// Blank and tab belong to each set and are settled first. The tab needs this, since Unicode
// classes it as a control character and not as a space separator.
bool trims(UChar32 c, Trim set)
{
    if (c == u' ' || c == u'\t')
        return true;
    switch (set) {
    case Trim::spacesAndTabs:
        return false;
    case Trim::whitespace:
        return u_charType(c) == U_SPACE_SEPARATOR;
    // Line feed to carriage return and U+0085 are control characters too, so the category test
    // misses them and they are listed by value.
    case Trim::whitespaceAndNewlines: {
        const int8_t type = u_charType(c);
        return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR
            || (c >= 0x0A && c <= 0x0D) || c == 0x85;
    }
    }
    return false;
}

} // namespace

// Scans inwards from both ends by whole code points, so the cut never splits one. For two blanks,
// "a b" and one blank, start stops at 2 and end at 5, which keeps three bytes.
std::string trimmed(std::string_view utf8, Trim set)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !trims(c, set))
            break;
        start = next;
    }
    int32_t end = length;
    // When everything was trimmed, start equals length, this loop does not run and the result is
    // empty.
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Passing `start` as the lower limit keeps the backward step out of the part already
        // trimmed.
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !trims(c, set))
            break;
        end = previous;
    }
    return std::string(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// The ASCII shortcut must stay in line with the White_Space property: below 0x80 that is tab to
// carriage return and the blank.
bool isWhiteSpace(char32_t c)
{
    if (c < 0x80)
        return isAsciiWhiteSpace(c);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool isAlphabetic(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool isNumeric(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

icu::UnicodeString collapseWhitespace(const icu::UnicodeString& s)
{
    // Whole words are appended at once: a title can be long.
    icu::UnicodeString out;
    // The buffer need not end in a NUL, so the length bounds each read.
    const char16_t* units = s.getBuffer();
    const int32_t length = s.length();
    int32_t i = 0;
    while (i < length) {
        int32_t wordStart = i;
        while (i < length) {
            // Probes with a copy, so that `i` still stands on the first character of the word when
            // the run of white space ends.
            int32_t next = i;
            if (!nextIsWhiteSpace(units, next, length))
                break;
            i = wordStart = next;
        }
        int32_t wordEnd = i;
        // The helper steps past the white space that stops it, so `wordEnd` keeps the position
        // before it. In "a  b" the first word ends with wordEnd 1 and i 2, and the next round
        // skips the second blank.
        while (i < length && !nextIsWhiteSpace(units, i, length))
            wordEnd = i;
        // Trailing white space leaves an empty word, which must not add a separator.
        if (wordEnd > wordStart) {
            if (!out.isEmpty())
                out.append(static_cast<char16_t>(u' '));
            out.append(s, wordStart, wordEnd - wordStart);
        }
    }
    return out;
}

std::string collapseWhitespace(std::string_view utf8)
{
    return toUtf8(collapseWhitespace(toUnicode(utf8)));
}

std::vector<icu::UnicodeString> characters(const icu::UnicodeString& s)
{
    std::vector<icu::UnicodeString> out;
    // Printable ASCII without a carriage return: every code unit is a character.
    const bool plain
        = std::all_of(s.getBuffer(), s.getBuffer() + s.length(), [](char16_t c) { return c < 0x80 && c != u'\r'; });
    // A carriage return rules out this path because CR LF is a single grapheme cluster, which
    // would be torn in two here.
    if (plain) {
        out.reserve(static_cast<std::size_t>(s.length()));
        for (int32_t i = 0; i < s.length(); ++i)
            out.emplace_back(s.charAt(i));
        return out;
    }
    // A break iterator holds its text: each call works on its own clone.
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it)
            std::abort(); // ICU data missing
        return it;
    }();
    const std::unique_ptr<icu::BreakIterator> it(prototype->clone());
    it->setText(s);
    int32_t start = it->first();
    // Neighbouring boundaries enclose one character: e, U+0301, x has boundaries 0, 2 and 3,
    // giving two pieces.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.emplace_back(s, start, end - start);
    return out;
}

// Zero means equal in this order, not identical: "a" and "A" compare as zero.
int compareIgnoringCase(const icu::UnicodeString& a, const icu::UnicodeString& b)
{
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !c)
            std::abort(); // ICU data missing
        // Case is a tertiary difference and accents a secondary one, so this strength drops the
        // first and keeps the second.
        c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(a, b, status);
    // The fallback orders by code units, where letter case does count.
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::u16string_view units(const icu::UnicodeString& s)
{
    return std::u16string_view(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

icu::UnicodeString aliasing(std::u16string_view units)
{
    // The false tells ICU that no NUL follows the units, as a view may end in the middle of a
    // longer text.
    return icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size()));
}

std::vector<std::u16string_view> split(std::u16string_view text, std::u16string_view separator)
{
    std::vector<std::u16string_view> pieces;
    // An empty separator would match without moving forward, and the loop below would never end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    // ICU's search: several times faster than the standard one on char16_t.
    const auto length = static_cast<int32_t>(separator.size());
    while (true) {
        const UChar* at = u_strFindFirst(text.data(), static_cast<int32_t>(text.size()), separator.data(), length);
        // The rest is always added, even when empty, so n separators give n + 1 pieces: "a,,b,"
        // split at commas gives "a", "", "b" and "".
        if (at == nullptr) {
            pieces.push_back(text);
            return pieces;
        }
        const auto offset = static_cast<std::size_t>(at - text.data());
        pieces.push_back(text.substr(0, offset));
        text.remove_prefix(offset + separator.size());
    }
}

// Each piece is copied, so unlike the views the result may outlive `text`.
std::vector<icu::UnicodeString> split(const icu::UnicodeString& text, const icu::UnicodeString& separator)
{
    std::vector<icu::UnicodeString> pieces;
    for (std::u16string_view piece : split(units(text), units(separator)))
        pieces.emplace_back(piece.data(), static_cast<int32_t>(piece.size()));
    return pieces;
}

icu::UnicodeString join(const std::vector<std::u16string_view>& pieces, std::u16string_view separator)
{
    std::size_t length = 0;
    // Counts one separator more than is used; as a capacity, a little too much does no harm.
    for (std::u16string_view piece : pieces)
        length += piece.size() + separator.size();
    // Zero repeats of the fill character make an empty string with room for `length` units, so
    // appending need not grow it.
    icu::UnicodeString out(static_cast<int32_t>(length), 0, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out.append(separator.data(), static_cast<int32_t>(separator.size()));
        out.append(pieces[i].data(), static_cast<int32_t>(pieces[i].size()));
    }
    return out;
}

icu::UnicodeString join(const std::vector<icu::UnicodeString>& pieces, const icu::UnicodeString& separator)
{
    std::vector<std::u16string_view> views;
    for (const icu::UnicodeString& piece : pieces)
        views.push_back(units(piece));
    return join(views, units(separator));
}

Regex::Regex(std::string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    m_pattern.reset(icu::RegexPattern::compile(toUnicode(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !m_pattern)
        std::abort();
}

// Defined here because the header only declares RegexPattern, and the unique_ptr needs the full
// type to delete it.
Regex::~Regex() = default;

// Copies the gaps between matches itself, since ICU's own replacement would give "$" and "\" a
// meaning. With digits replaced by "-", "a1b22" adds "a-" from the match at 1 to 2 and "b-" from 3
// to 5. The matcher refers to `text`, which must stay unchanged meanwhile.
icu::UnicodeString Regex::replaceAll(const icu::UnicodeString& text, const icu::UnicodeString& replacement) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString out;
    int32_t last = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t s = matcher->start(status);
        const int32_t e = matcher->end(status);
        out.append(text, last, s - last);
        out.append(replacement);
        last = e;
    }
    // Adds what follows the last match. Without a match, or when matching fails midway, the
    // remainder is kept as it was.
    out.append(text, last, text.length() - last);
    return out;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    return toUtf8(replaceAll(toUnicode(text), toUnicode(replacement)));
}

bool Regex::find(const icu::UnicodeString& text) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
    if (U_FAILURE(status))
        return false;
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

bool Regex::find(std::string_view text) const
{
    return find(toUnicode(text));
}

icu::UnicodeString Regex::replaceFirst(const icu::UnicodeString& text, const icu::UnicodeString& replacement) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
    // The status is tested again because the search itself can fail; the text then comes back
    // unchanged.
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return text;
    const int32_t s = matcher->start(status);
    const int32_t e = matcher->end(status);
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString out(text, 0, s);
    out.append(replacement);
    out.append(text, e, text.length() - e);
    return out;
}

std::optional<std::vector<icu::UnicodeString>> Regex::firstMatch(const icu::UnicodeString& text) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    std::vector<icu::UnicodeString> groups;
    // groupCount leaves out group 0, the whole match, hence <=: a pattern with two groups gives
    // three entries.
    for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
        const int32_t s = matcher->start(g, status);
        const int32_t e = matcher->end(g, status);
        if (U_FAILURE(status))
            return std::nullopt;
        // ICU gives start -1 for a group that took no part; in the result it looks the same as a
        // group that matched nothing.
        groups.push_back(s < 0 ? icu::UnicodeString() : icu::UnicodeString(text, s, e - s));
    }
    return groups;
}

} // namespace base::text
