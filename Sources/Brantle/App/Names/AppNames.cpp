/*
 * Resolves a bundle identifier to something showable through the workspace it is handed. The name
 * lookup ends in the identifier itself, so an unknown application still gets a text, while the
 * icon lookup can come back empty and callers must handle that.
 */
#include "Brantle/App/Names/AppNames.h"

#include "Base/Text.h"
#include "Platform/Workspace.h"

#include <QFileInfo>
#include <QImageReader>

namespace brantle::AppNames {

std::string name(platform::Workspace& workspace, std::string_view bundleID)
{
    for (const platform::RunningApp& app : workspace.runningApplications()) {
        if (!app.bundleID || !base::text::canonicallyEqual(*app.bundleID, bundleID))
            continue;
        if (app.localizedName)
            return *app.localizedName;
        break; // a nameless first match ends the search among running applications
    }
    if (const auto installed = workspace.installedApplication(std::string(bundleID))) {
        std::string shown = installed->displayName;
        static constexpr std::string_view suffix = ".app";
        // Each search resumes where the last erasure was made, so repeats go too: "Foo.app.app"
        // becomes "Foo.app", then "Foo".
        for (auto at = shown.find(suffix); at != std::string::npos; at = shown.find(suffix, at))
            shown.erase(at, suffix.size());
        return shown;
    }
    return std::string(bundleID);
}

std::optional<QIcon> icon(platform::Workspace& workspace, std::string_view bundleID)
{
    const auto installed = workspace.installedApplication(std::string(bundleID));
    if (!installed || installed->iconName.empty())
        return std::nullopt;
    const QString iconName = QString::fromStdString(installed->iconName);
    // Only an absolute path is read as a file; anything else, even a relative path, is looked up
    // as a theme name.
    if (QFileInfo(iconName).isAbsolute()) {
        // An icon made from a path is never null, even when nothing loads from it.
        if (!QImageReader(iconName).canRead())
            return std::nullopt;
        return QIcon(iconName);
    }
    const QIcon themed = QIcon::fromTheme(iconName);
    if (themed.isNull())
        return std::nullopt;
    return themed;
}

} // namespace brantle::AppNames
