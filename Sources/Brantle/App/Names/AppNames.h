#pragma once
// Names and icons of applications by bundle identifier, for menus, the settings
// tabs, the overview and the restore report. Every call asks the platform
// afresh; nothing is cached. Main thread (icons need the GUI application).

#include <QIcon>

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Workspace;
}

namespace brantle::AppNames {

// The first running application with that identifier gives its name when it
// has one; else the installed application's name, without ".app" anywhere;
// else the identifier itself.
std::string name(platform::Workspace& workspace, std::string_view bundleID);

// The installed application's icon: its icon file, or its icon-theme name
// looked up in the current theme. None when the application is not installed
// or has no icon that loads. Running applications are not consulted.
std::optional<QIcon> icon(platform::Workspace& workspace, std::string_view bundleID);

} // namespace brantle::AppNames
