/*
 * Gathers the facts about the program once, at construction, and answers from that copy
 * afterwards; only the languages are asked of Qt at each call. The default constructor finds the
 * running executable, fromBuild joins its path with the build's constants, and translationFolders
 * puts the candidate folders in order.
 */
#include "Platform/Qt/QtBundle.h"

#include "BrantleBuild/BuildInfo.h"

#include <QLocale>

namespace platform::qt {

namespace fs = std::filesystem;

std::vector<fs::path> QtBundle::translationFolders(const std::optional<fs::path>& program, const fs::path& buildTree,
    const fs::path& fromProgram, const fs::path& buildTreeFolder, const fs::path& installedFolder)
{
    std::vector<fs::path> folders;
    if (program) {
        const fs::path folder = program->parent_path();
        folders.push_back((folder / fromProgram).lexically_normal());
        // A program run from the build tree takes the build's own translations
        // before any older installed ones.
        const auto relative = folder.lexically_relative(buildTree);
        // The comparison is by path text alone. For the tree /b, a program in /b/bin gives "bin"
        // and counts as inside, while one in /usr/bin gives "../usr/bin" and does not.
        if (!relative.empty() && *relative.begin() != "..")
            folders.push_back(buildTreeFolder);
    }
    folders.push_back(installedFolder);
    return folders;
}

QtBundle::Facts QtBundle::fromBuild(const std::optional<fs::path>& program)
{
    Facts facts;
    facts.identifier = brantle::build::identifier;
    facts.info.emplace("CFBundleShortVersionString", brantle::build::version);
    // Tests the first character, so an empty text leaves the key out and infoString answers none.
    if (*brantle::build::commit)
        facts.info.emplace("CFBundleVersion", brantle::build::commit);
    facts.resourceFolders = translationFolders(program, brantle::build::buildFolder,
        brantle::build::l10nFromProgramFolder, brantle::build::l10nBuildFolder, brantle::build::l10nInstallFolder);
    return facts;
}

QtBundle::QtBundle()
    : QtBundle([] {
        std::error_code ec;
        // With an error code the call does not throw for a failed lookup; the program is then
        // unknown and only the installed folder is tried.
        const fs::path program = fs::read_symlink("/proc/self/exe", ec);
        return fromBuild(ec ? std::nullopt : std::optional(program));
    }())
{
}

QtBundle::QtBundle(Facts facts)
    : m_facts(std::move(facts))
{
}

std::optional<std::string> QtBundle::infoString(std::string_view key) const
{
    const auto it = m_facts.info.find(key);
    if (it == m_facts.info.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> QtBundle::preferredLanguages() const
{
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages.push_back(language.toStdString());
    return languages;
}

} // namespace platform::qt
