// The display-change dry run and the restore plan alike: what the simulation
// reports for an unplug is what the restore controller then does over the same
// desktop.

#include "RestorerFixture.h"

#include "Brantle/App/Launch/Simulate.h"
#include "Brantle/Windows/TraceText.h"

#include <map>

namespace restorer_test {
namespace {

// A display left of the built-in one, top edges aligned (top-left x -1920).
Display side()
{
    return Display::make(3, Rect(-1920, -180, 1920, 1080), "Side");
}

class RestoreRunDryRunTest : public RestorerTest {
protected:
    // The dry run over this desktop and the state file the controller wrote.
    std::vector<std::string> dryRun()
    {
        const platform::Platform p = desktop.platform();
        return brantle::Simulate::run("",
            { p.clock, p.loop, p.scanQueue, p.trust, p.workspace, p.screens, p.windowServer, ax, backoff, trace, prefs,
                brantle::RestoreStore(statePath()) });
    }
};

// The window lines of the unplug-tidy section: bundle identifier to the frame
// written there.
std::map<std::string, std::string> tidyTargets(const std::vector<std::string>& report)
{
    std::map<std::string, std::string> targets;
    bool inSection = false;
    for (const std::string& line : report) {
        if (line.starts_with("unplug tidy (dry run): ")) {
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        if (!line.starts_with("  "))
            break;
        // "  <id> <bundle> -> (x, y, width, height) <label>"
        const std::size_t bundle = line.find(' ', 2) + 1;
        const std::size_t arrow = line.find(" -> ");
        const std::size_t frameEnd = line.find(')', arrow);
        if (bundle == 0 || arrow == std::string::npos || frameEnd == std::string::npos || bundle > arrow)
            continue;
        targets.emplace(line.substr(bundle, arrow - bundle), line.substr(arrow + 4, frameEnd + 1 - arrow - 4));
    }
    return targets;
}

// Regression: the dry run planned the unplug without the step that keeps the
// windows of a display that stays where they were, so for the left monitor's
// undock it listed only the tidied window, while the restore also put back the
// built-in display's windows that X11 had shifted.
TEST_F(RestoreRunDryRunTest, TheDryRunOfUnpluggingTheLeftDisplayReportsWhatTheRestoreThenDoes)
{
    desktop.setDisplays({ builtIn(), side() });
    struct Placed {
        const char* bundleID;
        SimWindowId id;
    };
    const std::vector<Placed> windows {
        { "com.example.mail", window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 }) },
        { "com.example.notes", window(app(502, "com.example.notes"), "Draft", { 500, 300, 700, 500 }) },
        { "com.example.report", window(app(503, "com.example.report"), "Report", { -1800, 100, 900, 700 }) },
    };
    startAndLearn();
    ASSERT_TRUE(std::filesystem::exists(statePath()));

    const std::vector<std::string> report = dryRun();
    const std::map<std::string, std::string> predicted = tidyTargets(report);
    ASSERT_FALSE(predicted.empty()) << "no window lines in the unplug-tidy section";

    // X11 moves the root origin 1,920 to the right and the window manager
    // keeps the windows' root coordinates: relative to the primary the
    // built-in display's windows shift by as much, the gone display's window
    // lands on the primary.
    desktop.setDisplays({ builtIn() });
    desktop.moveWindow(windows[0].id, frame(windows[0].id).offsetBy(1920, 0));
    desktop.moveWindow(windows[1].id, frame(windows[1].id).offsetBy(1920, 0));
    desktop.moveWindow(windows[2].id, Rect(120, 100, 900, 700));
    std::map<std::string, Rect> before;
    for (const Placed& placed : windows)
        before.emplace(placed.bundleID, frame(placed.id));
    desktop.advance(15);

    std::map<std::string, std::string> restored;
    for (const Placed& placed : windows)
        if (frame(placed.id) != before.at(placed.bundleID))
            restored.emplace(placed.bundleID, brantle::TraceText::rect(frame(placed.id)));
    EXPECT_EQ(predicted, restored) << "the dry run's unplug-tidy window lines against the windows the restore moved";
}

} // namespace
} // namespace restorer_test
