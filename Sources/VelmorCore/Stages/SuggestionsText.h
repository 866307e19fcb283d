#pragma once
// Path strings and blank trimming as the stage suggester reads titles and
// document paths: pure text operations that never touch the file system.
// Paths are '/'-separated UTF-8 and compared as bytes, the way the file system
// names them.

#include <unicode/unistr.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

struct PathString {
    // The path with a leading "~" (alone or before "/") replaced by `home` when
    // one is given, empty and "." components dropped, ".." resolved against the
    // parent in absolute paths (kept in relative ones), and no trailing slash.
    // "/" stays "/"; an absolute path that climbs above the root ends at "/".
    static std::string standardized(std::string_view path, std::optional<std::string_view> home = std::nullopt);
    // The last component, trailing slashes ignored: "/a/b/" gives "b", "/" gives
    // "/", "" gives "".
    static std::string lastComponent(std::string_view path);
    // The path without its last component: "/a/b" gives "/a", "/a" and "/" give
    // "/", a relative "a" gives "".
    static std::string deletingLastComponent(std::string_view path);
    // The number of non-empty parts between slashes.
    static int componentCount(std::string_view path);
    // `path` equals `folder` or lies below it (starts with `folder` and "/").
    static bool isAtOrUnder(std::string_view path, std::string_view folder);
};

// The text without white space (the tab and Unicode space separators, not
// line breaks) at either end.
icu::UnicodeString trimmedBlanks(const icu::UnicodeString& text);
std::string trimmedBlanks(std::string_view utf8);

} // namespace velmor
