#pragma once
// The display-change simulation, a diagnostic dry run of the restore engine:
// from the remembered layouts, the settings and one scan of the current
// windows it reports what a manual restore would do now, what tidying the
// windows of an unplugged display would do, what a change to another
// remembered display configuration would do and how many windows would come
// back exactly home afterwards. It never moves a window and never writes the
// state file: the planning works on copies of the remembered layouts. (The
// program's start runs it over files that only read, and with no trace log, so
// it leaves the files of a copy that runs beside it as they are.)
//
// The report is built here from values (pure), so every branch is tested
// without a desktop; the program gathers the values and writes the lines to
// standard error. Frames are top-left screen points.

#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "BrantleCore/Restore/RestorePlanner.h"
#include "BrantleCore/Restore/UnplugTidy.h"
#include "QuorvelCore/AppHomes.h"
#include "VelmorCore/Displays/DisplayMapping.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include "BrantleCore/State/RestoreStore.h"

#include "Base/Date.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Clock;
class MainLoop;
class Screens;
class SerialQueue;
class Trust;
class WindowServer;
class Workspace;
} // namespace platform

namespace brantle {
class AX;
class Backoff;
class Prefs;
class Trace;
} // namespace brantle

namespace brantle::Simulate {

using Decisions = std::vector<std::pair<WindowFacts, RestoreDecision>>;
using Lines = std::vector<std::string>;

// Height of the band left out at the top of a remembered display's visible frame.
constexpr double menuBand = 33;

// What the report is built from once window access is granted.
struct Facts {
    velmor::DisplayMemory memory; // from the state file
    DisplaySetup setup; // the current displays
    std::set<std::string> exclusions; // never moved by a restore
    ScannedWindows scan;
    std::vector<OrganizeWindow> organizeWindows; // the scan for the organize planner
    GoneDisplayChoice goneDisplay = GoneDisplayChoice::tidy;
    std::function<OrganizeSettings(const std::vector<quorvel::HomeDisplay>&)> organizeSettings;
    base::Date now;
};

// The whole report, ending with "SIMULATE OK". `read` is called only when
// access is granted.
std::vector<std::string> report(bool trusted, const std::vector<std::string>& runningBundleIDs,
    const std::string& target, const std::function<Facts()>& read);

// The displays of a configuration key for the display-change planner, the one
// at the origin first, then by left edge; none for a key that does not parse.
std::optional<std::vector<velmor::DisplayMapping::Display>> displays(std::string_view key);
// "move to (…)", "skipped (…)", "in place" or "untouched".
std::string describe(const RestoreDecision& decision);
// The moves among the decisions.
int count(const Decisions& decisions);
// One area line of the unplug-tidy section: "  area half:first on display 0
// (8.0, 33.0, 948.0, 1039.0): com.a, com.b, 2 windows (shared) (home)".
std::string areaLine(const OrganizeArea& area);
// The unplug-tidy section. `memory` is the section's own copy.
std::vector<std::string> tidyPlan(
    const Facts& facts, const velmor::DisplayMemory::LiveWindows& live, velmor::DisplayMemory memory);

// What the program reads the report from; all outlive the call.
struct Services {
    const platform::Clock& clock;
    platform::MainLoop& loop;
    platform::SerialQueue& scanQueue;
    platform::Trust& trust;
    platform::Workspace& workspace;
    platform::Screens& screens;
    platform::WindowServer& windowServer;
    AX& ax;
    Backoff& backoff;
    Trace& trace;
    Prefs& prefs;
    RestoreStore store; // read, never written
    // The scan's windows for the organize planner, with their front-to-back
    // order; when empty, `organizeFacts` over the window server's order now.
    std::function<std::vector<OrganizeWindow>(const ScannedWindows&)> organizeFacts = {};
    // The application ids Brantle's own windows carry (its desktop id, its
    // window class): left out of the report, whichever copy's they are. The
    // copy that runs never moves its own windows, and the dry run beside it
    // would otherwise list them and plan to tidy them.
    std::vector<std::string> ours = {};
};

// The report over the desktop: one blocking scan on a window list of its own.
// Main thread.
std::vector<std::string> run(const std::string& target, const Services& services);

} // namespace brantle::Simulate
