#pragma once
// What the planner draws: the attached displays, the areas the next organize
// run would fill, the halves and quarters an application can be dropped on, and
// the applications with their window counts. A plain value, built anew for
// every redraw by `build` from what the organize controller knows, and never
// changed by the views: they write homes through their homes binding.
//
// Frames are screen points, top-left origin, y down (the display setup's
// frame). Display indices index `displays`; `build` never makes an area or a
// target with an index outside it.

#include "Base/Rect.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "BrantleCore/Restore/Exclusions.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/HomeArea.h"
#include "QuorvelCore/HomeRect.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

struct HomesModel {
    static constexpr double standardGap = 8;

    struct Display {
        std::string name;
        base::Rect frame;
        quorvel::HomeDisplay identity;
        // Without panels and docks; the frame when none was given.
        base::Rect visible;
        std::optional<quorvel::HomeGrid> grid;

        Display(std::string name, base::Rect frame, quorvel::HomeDisplay identity,
            std::optional<base::Rect> visible = std::nullopt, std::optional<quorvel::HomeGrid> grid = std::nullopt);

        // Taller than wide.
        bool portrait() const { return frame.height() > frame.width(); }

        friend bool operator==(const Display&, const Display&) = default;
    };

    struct Area {
        int display = 0;
        base::Rect frame;
        std::vector<std::string> apps; // bundle identifiers, pile order
        std::int64_t windows = 0; // how many windows the plan puts here
        bool pinned = false; // taken by a home or pin
        bool shared = false; // collects the applications without an area of their own
        quorvel::HomeArea home; // where the area lies on its display

        friend bool operator==(const Area&, const Area&) = default;
    };

    struct Target {
        int display = 0;
        base::Rect frame;
        quorvel::HomeArea home;
        bool big = false; // a half rather than a quarter

        friend bool operator==(const Target&, const Target&) = default;
    };

    struct App {
        std::string id;
        std::int64_t windows = 0;

        friend bool operator==(const App&, const App&) = default;
    };

    // A rect home bound to a shown display.
    struct SizedHome {
        int display = 0;
        quorvel::HomeRect rect;

        friend bool operator==(const SizedHome&, const SizedHome&) = default;
    };

    std::vector<Display> displays; // display setup order: primary first, then left to right
    std::vector<Area> areas; // plan order
    std::vector<Target> targets; // per display its halves, then their quarters
    std::vector<App> apps; // applications with windows; in no particular order
    double gap = standardGap; // points between areas

    // The index of the display a home names, when it is shown: the same UUID
    // when both have one, else the same name and size.
    std::optional<int> displayIndex(const quorvel::AppHome& home) const;
    // The display an application's size chips refer to: its home's display when
    // shown, else the display of the first area holding it, else 0.
    int sizeDisplay(std::string_view app, const quorvel::AppHomes& homes) const;
    // The application's rect home on a shown display; none otherwise.
    std::optional<SizedHome> size(std::string_view app, const quorvel::AppHomes& homes) const;
    // The applications as the planner lists them: `apps` by window count, most
    // first, equal counts by name; then the applications that only have a home,
    // by name, with 0 windows. Names compare by the planner's locale,
    // case-insensitively.
    std::vector<App> listedApps(const quorvel::AppHomes& homes) const;

    // The model of a plan: `plan` the areas the organize planner made for
    // `windows` on the visible frames of `setup`'s displays. Every window counts
    // for its application (minimized, full-screen and other-desktop ones too);
    // applications in either list are not listed. Areas whose display index is
    // outside the setup are left out.
    static HomesModel build(const DisplaySetup& setup, const std::vector<OrganizeArea>& plan,
        const std::vector<OrganizeWindow>& windows, const Exclusions& organizeExcluded, const Exclusions& exclusions);

    friend bool operator==(const HomesModel&, const HomesModel&) = default;
};

std::ostream& operator<<(std::ostream& os, const HomesModel::Area& a);
std::ostream& operator<<(std::ostream& os, const HomesModel::App& a);

} // namespace brantle
