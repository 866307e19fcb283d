// What a window's title and paths say about its project: names, folders and
// whether a browser shows a chat or mail site.

#include "VelmorCore/Stages/Suggestions.h"

#include "Base/Text.h"
#include "VelmorCore/Stages/SuggestionsText.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace velmor {

namespace text = base::text;
using icu::UnicodeString;

namespace {

UnicodeString u(std::string_view utf8)
{
    return text::toUnicode(utf8);
}

// The first code point decides for the whole character, so a letter followed by combining marks
// still counts as a letter. char32At joins a surrogate pair that charAt would split.
char32_t firstCodePoint(const UnicodeString& character)
{
    return static_cast<char32_t>(character.char32At(0));
}

bool isLetterOrNumber(const UnicodeString& character)
{
    const char32_t c = firstCodePoint(character);
    return text::isAlphabetic(c) || text::isNumeric(c);
}

// A file name with a short extension, such as "notes.txt".
const text::Regex& fileNamePattern()
{
    // Anchored at both ends and closed to spaces and slashes: "notes.txt" matches, "my notes.txt"
    // and "a/notes.txt" do not.
    static const text::Regex pattern(R"(^[^\s/]+\.[A-Za-z0-9]{1,6}$)");
    return pattern;
}

// Empty pieces are dropped, so a run of spaces separates two words just as one space does.
std::vector<std::string> splitAtSpaces(const UnicodeString& s)
{
    std::vector<std::string> words;
    for (const UnicodeString& piece : text::split(s, u" "))
        if (!piece.isEmpty())
            words.push_back(text::toUtf8(piece));
    return words;
}

UnicodeString withoutSuffix(const UnicodeString& s, const UnicodeString& suffix)
{
    return s.endsWith(suffix) ? UnicodeString(s, 0, s.length() - suffix.length()) : s;
}

} // namespace

// Composing to NFC first gives a name the same key whether its accents arrive composed or as
// separate marks. A name of punctuation alone gives an empty string.
std::string StageSuggester::normalize(std::string_view name)
{
    const UnicodeString lower = text::lowercased(u(text::nfc(name)));
    UnicodeString out;
    for (const UnicodeString& character : text::characters(lower))
        if (isLetterOrNumber(character))
            out.append(character);
    return text::toUtf8(out);
}

std::vector<std::string> StageSuggester::segments(std::string_view title)
{
    // Most separators need a blank on both sides, so "my-app" stays whole. The colon needs one
    // only after it, so "host: app" is cut and "12:30" is not.
    static const std::array<UnicodeString, 6> separators { u" \u2014 ", u" \u2013 ", u" - ", u" | ", u" \u00B7 ",
        u": " };
    std::vector<UnicodeString> pieces { u(title) };
    // Each separator cuts the pieces left by the ones before it, and the pieces stay in title
    // order: "main.cpp - app | Zed" ends as "main.cpp", "app", "Zed".
    for (const UnicodeString& separator : separators) {
        std::vector<UnicodeString> cut;
        for (const UnicodeString& piece : pieces)
            for (UnicodeString& part : text::split(piece, separator))
                cut.push_back(std::move(part));
        pieces = std::move(cut);
    }
    std::vector<std::string> out;
    for (const UnicodeString& piece : pieces) {
        const UnicodeString trimmed = trimmedBlanks(piece);
        if (!trimmed.isEmpty())
            out.push_back(text::toUtf8(trimmed));
    }
    return out;
}

std::vector<std::string> StageSuggester::pathTokens(std::string_view title, std::string_view home)
{
    auto isCut = [](char16_t c) {
        // The colon is a cut so that a prompt gives up its folder: with home "/Users/me",
        // "me@host:~/app" yields "/Users/me/app".
        return c == u' ' || c == u'\u2014' || c == u'\u2013' || c == u'|' || c == u'(' || c == u')' || c == u':'
            || c == u'\t' || c == u'"';
    };
    const UnicodeString t = u(title);
    std::vector<std::string> paths;
    int32_t start = 0;
    // The index runs one past the last character, so the end of the title closes the final piece
    // like a cut does.
    for (int32_t i = 0; i <= t.length(); ++i) {
        if (i < t.length() && !isCut(t.charAt(i)))
            continue;
        UnicodeString piece = trimmedBlanks(UnicodeString(t, start, i - start));
        start = i + 1;
        // Trailing slashes go first so that "~/" is caught by the home test below. The length test
        // leaves a lone "/" intact, and the size test at the end drops it.
        while (piece.endsWith(u"/") && piece.length() >= 2)
            piece.truncate(piece.length() - 1);
        if (piece == u"~")
            continue;
        std::string token = text::toUtf8(piece);
        if (token.starts_with("~/"))
            token = std::string(home) + token.substr(1);
        if (token.starts_with('/') && token.size() > 1)
            paths.push_back(PathString::standardized(token));
    }
    return paths;
}

// With home "/Users/me", "me@host: ~/app — zsh — 80x24" gives the path "/Users/me/app" and the
// name "zsh". Shell names are kept here; isGenericName is what recognises them.
StageSuggester::TerminalSignals StageSuggester::terminalSignals(
    std::string_view title, std::string_view home, std::string_view /*username*/)
{
    static const text::Regex trailingParenthesis(R"(\s*\([^)]*\)$)");
    static const text::Regex terminalSize(R"(^\d+\s*[x\x{00D7}]\s*\d+$)");
    TerminalSignals signals;
    signals.paths = pathTokens(title, home);
    for (const std::string& segment : segments(title)) {
        const UnicodeString piece = trimmedBlanks(trailingParenthesis.replaceFirst(u(segment)));
        // Pieces that start like a path are left to pathTokens, and a piece with "@" is taken for
        // a user and host rather than a name.
        if (piece.startsWith(u"~") || piece.startsWith(u"/") || piece.indexOf(u'@') >= 0)
            continue;
        if (terminalSize.find(piece))
            continue;
        // More than two words reads as a command line: "npm run dev" is dropped, "npm test" is
        // kept.
        if (piece.indexOf(u' ') >= 0 && splitAtSpaces(piece).size() > 2)
            continue;
        signals.names.push_back(text::toUtf8(piece));
    }
    return signals;
}

StageSuggester::BrowserSignals StageSuggester::browserSignals(std::string_view title)
{
    static const std::array<UnicodeString, 9> browserSuffixes { u" - Google Chrome", u" - Brave", u" - Microsoft Edge",
        u" - Chromium", u" \u2014 Mozilla Firefox", u" - Mozilla Firefox", u" - Opera", u" - Vivaldi",
        u" \u2014 Zen Browser" };
    static const std::array<std::string_view, 5> commsWords { "gmail", "slack", "whatsapp", "outlook", "messenger" };
    static const text::Regex repository(R"([A-Za-z0-9_.-]+/([A-Za-z0-9_.-]+))");

    // The browser's own name has to go before the title is cut, because the last part is read as
    // the site: "Inbox - Gmail - Google Chrome" must end in "Gmail".
    UnicodeString shortened = u(title);
    for (const UnicodeString& suffix : browserSuffixes)
        shortened = withoutSuffix(shortened, suffix);
    const std::vector<std::string> parts = segments(text::toUtf8(shortened));

    BrowserSignals signals;
    const std::string site = parts.empty() ? std::string() : text::lowercased(parts.back());
    // The last part counts when it equals a listed site or starts with one and a space. The
    // shorter word list is tried against each part, so "Slack | general" counts although its last
    // part is "general".
    signals.isComms = commsSites().contains(site)
        || std::ranges::any_of(commsSites(), [&](const std::string& s) { return site.starts_with(s + " "); })
        || std::ranges::any_of(parts, [](const std::string& part) {
               return std::ranges::find(commsWords, text::lowercased(part)) != commsWords.end();
           });

    if (const auto match = repository.firstMatch(shortened)) {
        const UnicodeString& matched = match->front();
        // A match such as "github.com/velm" is a host and a path rather than an owner and a
        // repository, so it gives no name. "velm/app" gives "app".
        if (matched.indexOf(u".com/") < 0) {
            std::vector<UnicodeString> pieces = text::split(matched, u"/");
            std::erase_if(pieces, [](const UnicodeString& p) { return p.isEmpty(); });
            if (!pieces.empty())
                signals.names.push_back(text::toUtf8(pieces.back()));
        }
    }
    // A page titled with a file name keeps it as a name, whereas editorNames drops such parts.
    for (const std::string& part : parts)
        if (fileNamePattern().find(u(part)))
            signals.names.push_back(part);
    return signals;
}

// "● main.cpp — app (Workspace) — Visual Studio Code" gives only "app": the product name is
// skipped, the open file is dropped and the workspace suffix is cut off.
std::vector<std::string> StageSuggester::editorNames(std::string_view title, std::string_view /*bundleID*/)
{
    static const std::array<std::string_view, 8> productNames { "visual studio code", "cursor", "windsurf", "zed",
        "xcode", "nova", "bbedit", "sublime text" };
    static const std::array<UnicodeString, 3> projectSuffixes { u" (Workspace)", u".xcodeproj", u".xcworkspace" };
    static const text::Regex trailingBrackets(R"(\s*\[[^\]]*\]$)");
    static const UnicodeString unsavedMarker(u"\u25CF ");

    std::vector<std::string> names;
    for (const std::string& segment : segments(title)) {
        if (std::ranges::find(productNames, text::lowercased(segment)) != productNames.end())
            continue;
        UnicodeString cleaned = u(segment);
        for (const UnicodeString& suffix : projectSuffixes)
            cleaned = withoutSuffix(cleaned, suffix);
        cleaned = trailingBrackets.replaceFirst(cleaned);
        // The marker must go before the file test below, whose pattern allows no spaces: "●
        // main.cpp" would otherwise pass as a project name.
        if (cleaned.startsWith(unsavedMarker))
            cleaned.remove(0, unsavedMarker.length());
        cleaned = trimmedBlanks(cleaned);
        if (fileNamePattern().find(cleaned) || cleaned.startsWith(u"/") || cleaned.startsWith(u"~"))
            continue;
        names.push_back(text::toUtf8(cleaned));
    }
    return names;
}

bool StageSuggester::isMeaningful(std::string_view path, std::string_view home)
{
    static const std::array<std::string_view, 11> systemFolders { "/System", "/Library", "/Applications", "/private",
        "/tmp", "/var", "/usr", "/bin", "/opt", "/cores", "/dev" };
    const std::string p = PathString::standardized(path, home);
    // The home folder is compared as given, so it must already be in standardised form, without a
    // trailing slash.
    if (p == "/" || p == home || !p.starts_with('/'))
        return false;
    // Rejects folders above the home folder, such as "/Users" for "/Users/me". The added slash
    // keeps "/Users/m" from matching.
    if (home.starts_with(p + "/"))
        return false;
    // Only the last component is judged: "/Users/me/Projects" is rejected,
    // "/Users/me/Projects/app" goes on to the later tests.
    if (containerNames().contains(text::nfc(text::lowercased(PathString::lastComponent(p)))))
        return false;
    for (std::string_view folder : systemFolders)
        if (PathString::isAtOrUnder(p, folder))
            return false;
    // Cloud drives are mounted inside the home library, so folders below those two places stay
    // eligible while the rest of the library is rejected.
    const std::string library = std::string(home) + "/Library";
    if (PathString::isAtOrUnder(p, library) && p.find("/Mobile Documents/") == std::string::npos
        && p.find("/CloudStorage/") == std::string::npos)
        return false;
    // "/Volumes/Disk" has two components and is a bare volume; "/Volumes/Disk/app" has three and
    // passes.
    if (p.starts_with("/Volumes/") && PathString::componentCount(p) <= 2)
        return false;
    return p.find("/.Trash") == std::string::npos;
}

bool StageSuggester::isGenericName(std::string_view name, std::string_view username)
{
    // The tables hold lower-case names, and the user name below gets the same folding, so the
    // comparisons ignore case and the way accents are composed.
    const std::string n = text::nfc(text::lowercased(trimmedBlanks(name)));
    const UnicodeString un = u(n);
    const std::vector<UnicodeString> characters = text::characters(un);
    // Counts characters rather than bytes, so a single letter that takes several bytes is generic
    // too, as is an empty name.
    if (characters.size() <= 1)
        return true;
    if (n == text::nfc(text::lowercased(username)))
        return true;
    if (shellAndNoiseNames().contains(n) || containerNames().contains(n) || genericLeaves().contains(n))
        return true;
    // Numbers, punctuation and blanks alone name nothing: "2024-01" is generic, "v2" is not.
    const bool noWords = std::ranges::all_of(characters, [](const UnicodeString& character) {
        const char32_t c = firstCodePoint(character);
        return text::isNumeric(c) || u_ispunct(static_cast<UChar32>(c)) || text::isWhiteSpace(c);
    });
    if (noWords)
        return true;
    // Five words or more read as a sentence rather than a name.
    return splitAtSpaces(un).size() >= 5;
}

} // namespace velmor
