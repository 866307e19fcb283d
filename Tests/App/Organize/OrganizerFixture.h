#pragma once
// The organize controller over a restore controller on a simulated desktop,
// with the planner already seen (so a request organizes) and helpers that
// speak the domain: applications with windows, the plan's areas, who is in
// front.

#include "App/Restore/RestorerFixture.h"

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/App/Restore/RestoreCoordination.h"
#include "BrantleCore/State/RestoreStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace organizer_test {

using namespace restorer_test;
using brantle::OrganizePlan;
using brantle::Organizer;
using Direction = brantle::PileCycle::Direction;

// Within `slack` points in x, y, width and height.
inline bool near(const Rect& a, const Rect& b, double slack = 2)
{
    return std::abs(a.minX() - b.minX()) <= slack && std::abs(a.minY() - b.minY()) <= slack
        && std::abs(a.width() - b.width()) <= slack && std::abs(a.height() - b.height()) <= slack;
}

// The restore controller as the organizer sees it: passes everything on, and
// says whether the organizer holds learning back now (from its holdLearning to
// its releaseLearning).
class HoldingCoordination final : public brantle::RestoreCoordination {
public:
    explicit HoldingCoordination(std::shared_ptr<brantle::RestoreCoordination> restorer)
        : m_restorer(std::move(restorer))
    {
    }
    bool canOrganize() const override { return m_restorer->canOrganize(); }
    void holdLearning() override
    {
        holding = true;
        m_restorer->holdLearning();
    }
    void releaseLearning() override
    {
        holding = false;
        m_restorer->releaseLearning();
    }

    bool holding = false;

private:
    std::shared_ptr<brantle::RestoreCoordination> m_restorer;
};

class OrganizerWorld : public RestorerWorld {
public:
    explicit OrganizerWorld(std::vector<Display> displays = { builtIn() })
        : RestorerWorld(std::move(displays))
    {
        prefs.setPlannerSeen(true);
    }
    ~OrganizerWorld() { organizer.reset(); }

    // Starts the restore controller, lets it learn the windows and makes the organizer.
    Organizer& startOrganizer()
    {
        startAndLearn();
        makeOrganizer();
        return *organizer;
    }
    void makeOrganizer()
    {
        const platform::Platform platform = desktop.platform();
        const auto coordination = std::make_shared<HoldingCoordination>(restorer);
        m_coordination = coordination;
        organizer
            = Organizer::create({ platform.clock, platform.loop, platform.pointer, platform.screens, platform.workspace,
                                    platform.windowServer, backoff, trace, prefs, *list, *writes, *stateFile },
                coordination);
        m_planner = organizer->plannerRequested.connect([this] { ++plannerShown; });
    }

    // Quits the program once its undo record is saved and starts it again;
    // `meanwhile` runs while it is not running.
    void restartProgram(const std::function<void()>& meanwhile = {})
    {
        desktop.advance(5);
        organizer.reset();
        restorer.reset();
        if (meanwhile)
            meanwhile();
        make();
        restorer->start();
        desktop.advance(10);
        makeOrganizer();
    }

    // The simulated window behind a scanner id of the latest scan.
    std::optional<SimWindowId> simWindow(base::WindowId id)
    {
        const brantle::ScannedWindow* scanned = restorer->list().find(id);
        return scanned ? desktop.windowOf(scanned->window.element()) : std::nullopt;
    }
    base::WindowId idOf(SimWindowId window) { return base::WindowId { scanId(window) }; }

    // Where the last run's plan put each simulated window.
    std::map<SimWindowId, Rect> planned()
    {
        std::map<SimWindowId, Rect> targets;
        if (!organizer->plan())
            return targets;
        for (const auto& [id, target] : organizer->plan()->targets)
            if (const auto window = simWindow(id))
                targets.emplace(*window, target);
        return targets;
    }

    // The front-most of `windows` in the stacking order.
    std::optional<SimWindowId> frontOf(const std::vector<SimWindowId>& windows) const
    {
        for (SimWindowId id : desktop.stackingOrder())
            if (std::find(windows.begin(), windows.end(), id) != windows.end())
                return id;
        return std::nullopt;
    }

    // Organizes from the menu and lets the run end (check pass included).
    void organizeAndSettle()
    {
        organizer->requestOrganize(Organizer::Source::menu);
        desktop.runUntilIdle();
        desktop.advance(Organizer::checkDelay + 0.2);
    }

    // Whether a run's check pass is armed on the loop: the one-shot timer due
    // within the check delay from now.
    bool checkPassArmed()
    {
        const base::Date now = desktop.now();
        const std::vector<platform::sim::SimLoop::ArmedTimer> timers = desktop.loop().armedTimers();
        return std::any_of(timers.begin(), timers.end(), [&](const platform::sim::SimLoop::ArmedTimer& timer) {
            return !timer.every && timer.tolerance == Organizer::timerTolerance && timer.fireDate > now
                && timer.fireDate <= now + Organizer::checkDelay;
        });
    }

    // The organize undo record as the state file holds it once the program
    // saves (as it does when it ends).
    std::optional<brantle::OrganizeUndo> savedUndo()
    {
        EXPECT_TRUE(restorer->saveState());
        return brantle::RestoreStore(statePath()).load().state.organizeUndo;
    }

    // Whether an organize request is carried out now, the last run over: the
    // run says what it did (by the end of its own check pass), without
    // waiting for an earlier check pass or being passed over. It organizes.
    bool startsARun()
    {
        markTrace();
        organizer->requestOrganize(Organizer::Source::menu);
        desktop.runUntilIdle();
        desktop.advance(Organizer::checkDelay + 0.2);
        const std::vector<std::string> lines = tracedSince();
        return !lines.empty() && lines.front().starts_with("auto-organize: ")
            && lines.front().find(" areas on ") != std::string::npos;
    }

    // Whether the organizer holds the restore controller's learning back now.
    bool holdsLearning() const
    {
        const std::shared_ptr<HoldingCoordination> coordination = m_coordination.lock();
        return coordination && coordination->holding;
    }

    std::shared_ptr<Organizer> organizer;
    int plannerShown = 0;

private:
    platform::Connection m_planner;
    std::weak_ptr<HoldingCoordination> m_coordination; // the organizer holds it
};

class OrganizerTest : public ::testing::Test, public OrganizerWorld { };

// Mail with two windows and Notes with one, all off any organized place.
struct MailAndNotes {
    ProcessId mail {};
    ProcessId notes {};
    SimWindowId inbox {};
    SimWindowId sent {};
    SimWindowId todo {};
    std::map<SimWindowId, Rect> before;

    explicit MailAndNotes(OrganizerWorld& world)
    {
        mail = world.app(501, "com.example.mail");
        notes = world.app(502, "com.example.notes");
        inbox = world.window(mail, "Inbox", { 100, 100, 500, 400 });
        sent = world.window(mail, "Sent", { 700, 300, 600, 500 });
        todo = world.window(notes, "Todo", { 50, 400, 300, 300 });
        for (SimWindowId id : { inbox, sent, todo })
            before.emplace(id, world.frame(id));
    }
};

} // namespace organizer_test
