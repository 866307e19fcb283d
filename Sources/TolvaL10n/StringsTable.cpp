/*
 * Turns the bytes of a strings file into a map of keys to values. decodeText first brings every
 * accepted encoding to UTF-8, so Parser deals with one encoding only. Parser then walks the text
 * once, and its first error ends the work. StringsTable::parse fills a table only after the whole
 * text has been accepted, and read merely supplies the bytes from disk.
 */
#include "TolvaL10n/StringsTable.h"

#include "Base/Text.h"

#include <unicode/unistr.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace tolva {

namespace {

// The file's text as UTF-8, whatever encoding its byte-order mark names.
base::Result<std::string> decodeText(std::string_view bytes)
{
    // substr shortens the range to what is there, so input shorter than a mark simply does not
    // match.
    const auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        const bool bigEndian = bytes[0] == '\xFE';
        const std::string_view units = bytes.substr(2);
        if (units.size() % 2 != 0)
            return base::Error { "UTF-16 text with an odd number of bytes" };
        icu::UnicodeString text;
        for (std::size_t i = 0; i < units.size(); i += 2) {
            // The casts to unsigned char matter where char is signed: a byte such as 0xE9 would
            // otherwise turn negative and spoil the other half of the unit. In big-endian order
            // the bytes 00 41 give 0x0041, in little-endian order 41 00 do.
            const auto first = static_cast<unsigned char>(units[i]);
            const auto second = static_cast<unsigned char>(units[i + 1]);
            text.append(static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first)));
        }
        return base::text::toUtf8(text); // lone surrogates become U+FFFD
    }
    if (startsWith("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // The round trip through UTF-16 is where invalid bytes are replaced; returning the bytes
    // directly would let them into the table.
    return base::text::toUtf8(base::text::toUnicode(bytes));
}

// A recursive-descent reader over a view, so the text must outlive it. The strings it returns are
// copies. m_at is the next unread byte and only moves forward.
class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    // Each turn reads one entry: key, equals sign, value, semicolon, with space or comments
    // allowed before each part. The text may end only where a key could start, so an empty file
    // gives an empty map, while a missing last semicolon is an error.
    base::Result<std::unordered_map<std::string, std::string>> run()
    {
        std::unordered_map<std::string, std::string> entries;
        for (;;) {
            if (!skipSpaceAndComments())
                return failure("a comment is not closed");
            if (atEnd())
                return entries;
            auto key = quoted();
            if (!key)
                return failure(key.error());
            if (!skipSpaceAndComments())
                return failure("a comment is not closed");
            if (!consume('='))
                return failure("expected = after a key");
            if (!skipSpaceAndComments())
                return failure("a comment is not closed");
            auto value = quoted();
            if (!value)
                return failure(value.error());
            if (!skipSpaceAndComments())
                return failure("a comment is not closed");
            if (!consume(';'))
                return failure("expected ; after a value");
            // insert_or_assign lets a later duplicate win; insert would keep the first.
            entries.insert_or_assign(std::move(key).value(), std::move(value).value());
        }
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // Gives a NUL past the end, so callers can look ahead without a bounds check.
    char peek(std::size_t ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0'; }

    bool consume(char c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // Counts the newlines before m_at, which is done only on failure and spares the parser from
    // tracking lines. Something left unclosed is reported at the end of the text, not where it was
    // opened.
    base::Error failure(const std::string& what) const
    {
        std::size_t line = 1;
        for (std::size_t i = 0; i < m_at && i < m_text.size(); ++i)
            line += m_text[i] == '\n' ? 1 : 0;
        return base::Error { "line " + std::to_string(line) + ": " + what };
    }

    // False for a block comment without its end.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_at;
            } else if (c == '/' && peek(1) == '/') {
                while (!atEnd() && peek() != '\n')
                    ++m_at;
            } else if (c == '/' && peek(1) == '*') {
                const std::size_t end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos) {
                    m_at = m_text.size();
                    return false;
                }
                m_at = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // Reads four hexadecimal digits as one UTF-16 unit, each digit shifting the earlier ones up by
    // four bits: "00e9" gives 0x00E9. m_at advances only when all four are valid.
    std::optional<char16_t> hexUnit()
    {
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at + static_cast<std::size_t>(i)];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            unit = static_cast<char16_t>(unit << 4 | digit);
        }
        m_at += 4;
        return unit;
    }

    // Reads from the opening quote through the closing one and returns what lies between, with
    // escapes resolved and line breaks kept. Going byte by byte is fine for UTF-8, because no byte
    // of a multi-byte character equals a quote or a backslash.
    base::Result<std::string> quoted()
    {
        if (!consume('"'))
            return base::Error { "expected a quoted text" };
        std::string out;
        // \U escapes collect here first, so that a surrogate pair given as two
        // escapes becomes one character.
        icu::UnicodeString units;
        // Must run before anything else is appended to out, and once more at the closing quote;
        // otherwise escaped characters would land in the wrong place or be lost.
        const auto flushUnits = [&] {
            if (!units.isEmpty()) {
                out += base::text::toUtf8(units);
                units.remove();
            }
        };
        for (;;) {
            if (atEnd())
                return base::Error { "a quoted text is not closed" };
            const char c = m_text[m_at++];
            if (c == '"')
                break;
            if (c != '\\') {
                flushUnits();
                out += c;
                continue;
            }
            if (atEnd())
                return base::Error { "a quoted text is not closed" };
            const char escaped = m_text[m_at++];
            if (escaped == 'U' || escaped == 'u') {
                const auto unit = hexUnit();
                if (!unit)
                    return base::Error { "\\U needs four hexadecimal digits" };
                units.append(*unit);
                continue;
            }
            flushUnits();
            switch (escaped) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default: // \" \\ \' and any other character stand for themselves
                out += escaped;
                break;
            }
        }
        flushUnits();
        return out;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

base::Result<StringsTable> StringsTable::parse(std::string_view bytes)
{
    const auto text = decodeText(bytes);
    if (!text)
        return base::Error { text.error() };
    auto entries = Parser(*text).run();
    if (!entries)
        return base::Error { entries.error() };
    StringsTable table;
    table.m_entries = std::move(entries).value();
    return table;
}

base::Result<StringsTable> StringsTable::read(const std::filesystem::path& file)
{
    // Binary mode hands over the bytes as stored, which UTF-16 text and its byte-order mark need.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return base::Error { "cannot open " + file.string() };
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return base::Error { "cannot read " + file.string() };
    return parse(bytes);
}

// An absent key gives no value, which callers can tell from a translation that is empty. The key
// is copied because the map is searched by std::string.
std::optional<std::string> StringsTable::value(std::string_view key) const
{
    const auto it = m_entries.find(std::string(key));
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

} // namespace tolva
