#pragma once
// A restore controller over a simulated desktop, with its own state folder and
// trace log, and helpers that speak the domain: displays, applications,
// windows, the controller's trace lines. The scan queue runs whenever the loop
// is idle, so a scan completes at the moment it was asked for unless a test
// holds the queue.

// Before any Qt header: a core header names a variable `slots`, Qt's keyword.
#include "Brantle/App/Restore/Restorer.h"

#include "Brantle/App/Restore/RestorePrompt.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/Trace.h"
#include "BrantleCore/Restore/SnapshotGuard.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Sim/SimDesktop.h"
#include "Platform/Sim/SimLoop.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace restorer_test {

using base::ProcessId;
using base::Rect;
using platform::sim::Display;
using platform::sim::SimWindowId;

// The built-in display, 1440 x 900, and an external one to its right with the
// same top edge, 1920 x 1080 (top-left x 1440, y 0).
inline Display builtIn()
{
    return Display::make(1, Rect(0, 0, 1440, 900), "Built-in Display");
}
inline Display dell()
{
    return Display::make(2, Rect(1440, -180, 1920, 1080), "DELL U2720Q");
}
// The sibling product's bundle identifier, as the tests that pause for it build the controller with.
inline const std::string mirelle = "com.example.mirelle";
inline const std::string builtInKey = "5137A5E0-0000-4000-8000-000000000001@0,0,1440x900";
inline const std::string bothKey
    = "5137A5E0-0000-4000-8000-000000000001@0,0,1440x900|5137A5E0-0000-4000-8000-000000000002@1440,0,1920x1080";

inline bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The restore prompt as a test scripts it: `answering` hears each question
// and answers it when it likes; left empty, no question is ever answered.
class ScriptedRestorePrompt final : public brantle::RestorePrompt {
public:
    void ask(int moves, const std::string& setupName, Answer answer) override
    {
        ++asked;
        if (answering)
            answering(moves, setupName, std::move(answer));
    }
    std::function<void(int moves, const std::string& setupName, Answer answer)> answering;
    int asked = 0;
};

// One desktop with its controller; a test builds one per row where rows need
// a world of their own.
class RestorerWorld {
public:
    explicit RestorerWorld(std::vector<Display> displays = { builtIn() })
        : desktop(std::move(displays))
    {
        desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::withLoop);
    }
    ~RestorerWorld() { restorer.reset(); }
    RestorerWorld(const RestorerWorld&) = delete;
    RestorerWorld& operator=(const RestorerWorld&) = delete;

    // Makes and starts the controller over the state file of the test's folder.
    brantle::Restorer& start(std::set<std::string> siblingBundleIDs = {})
    {
        make(std::move(siblingBundleIDs));
        restorer->start();
        return *restorer;
    }
    void make(std::set<std::string> siblingBundleIDs = {})
    {
        brantle::Restorer::Services services
            = brantle::Restorer::Services::over(desktop.platform(), ax, backoff, trace, prefs);
        services.siblingBundleIDs = std::move(siblingBundleIDs);
        list = services.list;
        writes = services.writes;
        restorer = brantle::Restorer::create(services, loadState(brantle::RestoreStore(statePath())), prompt);
    }
    // The state file for the next controller, loaded afresh from `store`: the
    // controller before it goes first (the file outlives the controllers).
    brantle::StateFile& loadState(brantle::RestoreStore store)
    {
        restorer.reset();
        stateFile = std::make_unique<brantle::StateFile>(std::move(store));
        return *stateFile;
    }
    // Starts the controller and lets it learn the windows as they are.
    brantle::Restorer& startAndLearn()
    {
        start();
        desktop.advance(10);
        return *restorer;
    }

    // Moves windows while the session is locked, so that the moves are not
    // learned: a restore asked for right after puts them back.
    void moveWhileLocked(const std::vector<std::pair<SimWindowId, Rect>>& moves)
    {
        desktop.lock();
        desktop.runUntilIdle();
        for (const auto& [id, to] : moves)
            desktop.moveWindow(id, to);
        desktop.unlock();
        desktop.runUntilIdle();
    }

    // Mail's Inbox at (100, 100), 800 x 600, learned there, then moved to `to`
    // while locked: a restore asked for right after puts it back.
    SimWindowId learnedInboxMovedTo(const Rect& to)
    {
        const SimWindowId inbox = window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
        startAndLearn();
        moveWhileLocked({ { inbox, to } });
        return inbox;
    }

    ProcessId app(std::int32_t pid, const std::string& bundleID)
    {
        const ProcessId id { pid };
        desktop.addApp({ id, bundleID, bundleID });
        return id;
    }
    SimWindowId window(ProcessId pid, const std::string& title, Rect frame)
    {
        return desktop.addWindow(pid, { .title = title, .frame = frame });
    }
    Rect frame(SimWindowId id) const { return desktop.window(id).frame; }

    // Whether the controller pauses, as the status menu sees it: the sibling
    // product runs or access is missing.
    bool paused() const { return restorer->mirelleRunning() || !restorer->trusted(); }
    // Whether a timer repeating every `seconds` is armed on the loop.
    bool armedEvery(double seconds)
    {
        const std::vector<platform::sim::SimLoop::ArmedTimer> timers = desktop.loop().armedTimers();
        return std::any_of(timers.begin(), timers.end(),
            [seconds](const platform::sim::SimLoop::ArmedTimer& timer) { return timer.every == seconds; });
    }
    // Whether a settle check is armed for `seconds` after a restore that
    // ended at `restored` (its checks come 2, 5 and 10 s after it started, a
    // moment before: its writes take a little time).
    bool settleCheckArmed(base::Date restored, double seconds = 2)
    {
        const std::vector<platform::sim::SimLoop::ArmedTimer> timers = desktop.loop().armedTimers();
        return std::any_of(timers.begin(), timers.end(), [&](const platform::sim::SimLoop::ArmedTimer& timer) {
            return !timer.every && timer.tolerance == 0.1 && std::abs(timer.fireDate - (restored + seconds)) < 0.05;
        });
    }

    // The layout learning, through its face.
    brantle::LayoutLearning& learning() { return restorer->learning(); }

    // The display memory as the controller writes it to the state file now
    // (as it does when the program ends).
    velmor::DisplayMemory savedMemory()
    {
        EXPECT_TRUE(restorer->saveState());
        return brantle::RestoreStore(statePath()).load().state.memory;
    }
    // Where the state file remembers the window (by its title) in the configuration `key`.
    std::optional<Rect> remembered(SimWindowId id, const std::string& key = builtInKey)
    {
        const std::string title = desktop.window(id).title;
        const velmor::DisplayMemory memory = savedMemory();
        for (const velmor::DisplayMemory::Entry& entry : memory.entries(key))
            if (entry.signature.title == title)
                return entry.frame;
        return std::nullopt;
    }
    // Seconds from a move to its snapshot being kept: the snapshot waits for
    // the frames to rest, then commits.
    static constexpr double learnedWithin = brantle::SnapshotGuard::commitDelay + 3;
    // Whether learning takes a move made now: the window, moved to `to`, is
    // remembered there (in the configuration `key`) once a snapshot of it
    // could be kept.
    bool learnsMove(SimWindowId id, const Rect& to, const std::string& key = builtInKey)
    {
        desktop.moveWindow(id, to);
        desktop.advance(learnedWithin);
        return remembered(id, key) == to;
    }
    // The scanner's id of a simulated window, as the controller's traces write it.
    std::uint64_t scanId(SimWindowId id)
    {
        for (const auto& [scanned, window] : restorer->list().latest)
            if (window.window.element() == desktop.element(id))
                return base::raw(scanned);
        ADD_FAILURE() << "window " << id << " was not scanned";
        return 0;
    }

    std::filesystem::path statePath() const { return folder.path() / "state.json"; }

    // The controller's trace messages (without time stamps), leaving out the
    // window list's own scan lines; `since` drops the lines already read.
    std::vector<std::string> traced()
    {
        std::vector<std::string> messages;
        std::istringstream lines(TemporaryFolder::read(trace.url()));
        std::string line;
        while (std::getline(lines, line)) {
            const std::string message = traceMessage(line);
            if (message.starts_with("scan: ") || message.starts_with("baseline: ")
                || message.starts_with("last 10 min "))
                continue;
            messages.push_back(message);
        }
        return messages;
    }
    std::vector<std::string> tracedSince()
    {
        std::vector<std::string> all = traced();
        std::vector<std::string> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(m_read, all.size())), all.end());
        m_read = all.size();
        return fresh;
    }
    // Forgets the lines traced so far.
    void markTrace() { m_read = traced().size(); }
    // The window list's scan lines so far.
    std::size_t scanCount()
    {
        std::istringstream lines(TemporaryFolder::read(trace.url()));
        std::string line;
        std::size_t count = 0;
        while (std::getline(lines, line))
            if (traceMessage(line).starts_with("scan: "))
                ++count;
        return count;
    }

    TemporaryFolder folder;
    platform::sim::SimDesktop desktop;
    brantle::AX ax { desktop.platform().accessibility, desktop.clock() };
    brantle::Backoff backoff { desktop.clock() };
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    brantle::Prefs prefs { desktop.defaults(), desktop.loginItems(), trace, brantle::Prefs::Run::normal, {} };
    ScriptedRestorePrompt prompt;
    std::shared_ptr<brantle::WindowList> list; // the controller's, made with it
    std::shared_ptr<brantle::WindowWrites> writes; // the same
    std::unique_ptr<brantle::StateFile> stateFile; // loaded for the controller when it is made
    std::shared_ptr<brantle::Restorer> restorer;

private:
    std::size_t m_read = 0;
};

class RestorerTest : public ::testing::Test, public RestorerWorld { };

// Mail's Inbox at (100, 100), 800 x 600, on the built-in display.
class RestoredInboxTest : public RestorerTest {
protected:
    void SetUp() override
    {
        mail = app(501, "com.example.mail");
        inbox = window(mail, "Inbox", { 100, 100, 800, 600 });
    }

    // Learns Inbox where it is, then moves it 300 points right while locked.
    void inboxMovedWhileLocked()
    {
        startAndLearn();
        moveWhileLocked({ { inbox, { 400, 100, 800, 600 } } });
    }
    std::string id(SimWindowId window) { return std::to_string(scanId(window)); }

    ProcessId mail {};
    SimWindowId inbox {};
};

// How many of the lines start with `prefix`.
inline std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

} // namespace restorer_test
