#pragma once
// What the program knows of itself: its identifier, the version
// texts set when it was built, where its resources (translations) may lie, and
// the user's preferred languages. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Bundle {
public:
    virtual ~Bundle() = default;

    // A reverse-DNS identifier, the same for every build.
    virtual const std::string& identifier() const = 0;
    // An information text by key ("CFBundleShortVersionString",
    // "CFBundleVersion", "BrantleBuild"); none when the build did not set it.
    virtual std::optional<std::string> infoString(std::string_view key) const = 0;
    // Folders that may hold the translations ("<code>.lproj" folders), most
    // specific first; a folder in the list need not exist.
    virtual std::vector<std::filesystem::path> resourceFolders() const = 0;
    // The user's languages, most preferred first, as language codes ("de-CH").
    virtual std::vector<std::string> preferredLanguages() const = 0;
};

} // namespace platform
