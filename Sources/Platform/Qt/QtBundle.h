#pragma once
// What the program knows of itself (`platform::Bundle`) on Linux. The identifier and
// the version texts come from the build: the project version as
// "CFBundleShortVersionString", the source commit as "CFBundleVersion" (absent
// when the source was not a git checkout). The translations are looked for
// next to the program (../share/brantle/l10n), in the build tree when the
// program runs from there, and in the install prefix. The user's languages are
// Qt's user-interface languages. Any thread.

#include "Platform/Bundle.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::qt {

class QtBundle final : public Bundle {
public:
    struct Facts {
        std::string identifier;
        std::map<std::string, std::string, std::less<>> info;
        std::vector<std::filesystem::path> resourceFolders;
    };

    // This build's facts, for the program at `program` (its own path).
    static Facts fromBuild(const std::optional<std::filesystem::path>& program);
    // The translation folders to try for a program at `program`, most specific first.
    static std::vector<std::filesystem::path> translationFolders(const std::optional<std::filesystem::path>& program,
        const std::filesystem::path& buildTree, const std::filesystem::path& fromProgram,
        const std::filesystem::path& buildTreeFolder, const std::filesystem::path& installedFolder);

    // Over this build and this process's own program.
    QtBundle();
    explicit QtBundle(Facts facts);

    const std::string& identifier() const override { return m_facts.identifier; }
    std::optional<std::string> infoString(std::string_view key) const override;
    std::vector<std::filesystem::path> resourceFolders() const override { return m_facts.resourceFolders; }
    std::vector<std::string> preferredLanguages() const override;

private:
    Facts m_facts;
};

} // namespace platform::qt
