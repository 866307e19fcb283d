/*
 * Normalises and takes apart slash-separated paths as plain bytes, and trims blanks from titles.
 * The standardised form has no trailing slash and no empty parts, which is what the containment
 * test expects of both its arguments. The functions share no state and return fresh strings.
 */
#include "VelmorCore/Stages/SuggestionsText.h"

#include "Base/Text.h"

#include <vector>

namespace velmor {

namespace {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::string PathString::standardized(std::string_view path, std::optional<std::string_view> home)
{
    // Lives outside the branch because path and the views in parts point into it until the result
    // is joined.
    std::string expanded;
    if (home && (path == "~" || path.starts_with("~/"))) {
        // Dropping only the "~" keeps the slash: "~/app" with home "/Users/me" gives
        // "/Users/me/app".
        expanded = std::string(*home) + std::string(path.substr(1));
        path = expanded;
    }
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view part = path.substr(start, end - start);
        // "/a/../../b" gives "/b", since climbing above the root is ignored. A relative "a/../b"
        // stays as it is, its ".." kept.
        if (part == "..") {
            if (!absolute)
                parts.push_back(part);
            else if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    return out;
}

std::string PathString::lastComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string PathString::deletingLastComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    if (slash == 0)
        return "/";
    // Trims again for doubled slashes: "a//b" gives "a", not "a/".
    return std::string(withoutTrailingSlashes(path.substr(0, slash)));
}

int PathString::componentCount(std::string_view path)
{
    int count = 0;
    bool inPart = false;
    for (char c : path) {
        if (c == '/') {
            inPart = false;
        } else if (!inPart) {
            inPart = true;
            ++count;
        }
    }
    return count;
}

bool PathString::isAtOrUnder(std::string_view path, std::string_view folder)
{
    // The slash test keeps "/usrdata" out of "/usr". Equal lengths are checked first, so the index
    // stays within the path. The folder must come without a trailing slash, or nothing below it
    // matches.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string trimmedBlanks(std::string_view utf8)
{
    return base::text::trimmed(utf8, base::text::Trim::whitespace);
}

icu::UnicodeString trimmedBlanks(const icu::UnicodeString& text)
{
    return base::text::toUnicode(trimmedBlanks(base::text::toUtf8(text)));
}

} // namespace velmor
