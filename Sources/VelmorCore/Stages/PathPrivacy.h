#pragma once
// Hides user names in texts meant for logs and reports: every home folder
// written as "/Users/" and an account name becomes "~". Only that home layout
// is recognised.

#include <string>
#include <string_view>

namespace velmor {

struct PathPrivacy {
    // ICU syntax; every match anywhere in the text is replaced.
    static constexpr std::string_view homePattern = R"(/Users/[^/\s]+)";

    static std::string abbreviate(std::string_view text);
};

} // namespace velmor
