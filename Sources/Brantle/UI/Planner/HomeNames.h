#pragma once
// The texts that name applications, homes, areas and sizes in the planner, and
// application icons. Names and icons come from the installed workspace and are
// kept in two process-wide caches that are never emptied (asking the desktop
// for every row of every redraw would be slow); a failed icon lookup is not
// kept and is asked again next time. Every text goes through the planner's
// text hooks (OrganizeUIText.h).
//
// The program installs its workspace once at launch; without one an
// application is named by its bundle identifier and has no icon, and nothing
// is cached. Main thread only; the caches are not locked.

#include "Brantle/UI/Planner/HomesModel.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/HomeArea.h"
#include "QuorvelCore/HomePreset.h"
#include "QuorvelCore/HomeRect.h"

#include <QIcon>

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Workspace;
}

namespace brantle::HomeNames {

using Orientation = quorvel::HomePreset::Orientation;

// Makes `workspace` the source of names and icons while this object lives.
class Installation {
public:
    explicit Installation(platform::Workspace& workspace);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    platform::Workspace* m_previous;
};

// The application's display name; its bundle identifier when none is found.
std::string app(std::string_view bundleID);
// The application's icon; none when it is not installed or has none.
std::optional<QIcon> icon(std::string_view bundleID);

// A rect home's size ("1/2 wide, 1/3 high", "Columns 2 to 3").
std::string size(const quorvel::HomeRect& rect, const std::optional<quorvel::HomeGrid>& grid);
// An area on a display of that orientation ("left half", "top right quarter").
std::string area(const quorvel::HomeArea& area, Orientation orientation, const std::optional<quorvel::HomeGrid>& grid);
// Where a home lies: the display's name, then ", " and the area when it has one;
// "<name> (not connected)" when its display is not shown.
std::string home(const quorvel::AppHome& home, const HomesModel& model);
// An area's title: the names of its applications joined by " + ", or
// "Everything else (N apps)" for the shared area.
std::string title(const HomesModel::Area& area);

// The orientation of a shown display.
inline Orientation orientation(const HomesModel::Display& display)
{
    return display.portrait() ? Orientation::portrait : Orientation::landscape;
}

} // namespace brantle::HomeNames
