#pragma once
// The organize controller: on request it reads every window afresh, asks the
// organize planner for an area per application on the current displays, moves
// the windows into their piles in one batch (leaving alone windows in place,
// at their target or at the nearest size they took there last time) and judges
// each on the frame it had when its window manager answered (OrganizeMoves.h),
// keeps its undo record (saved in the state file) when a window moved, merged
// with the record of an earlier run not yet undone, so an undo puts back what
// the user had before the first of them, and checks 0.6 s later that they
// stayed, writing again in one batch only windows that took their place and
// were moved away since: a window its window manager refused is not written
// again. An organize or undo asked for while a check pass is under way waits
// for it to end, and says so. It steps through the windows of a pile, brings a
// pile forward, hands the piles to the overview and gathers the windows the
// planner's view model is drawn from (`homesModel` in
// Brantle/UI/Planner/OrganizerHomes.h).
//
// Made by the program with its services and settings, the window list and the
// window writes it shares with the restore controller, the state file that
// carries its undo record (kept here, saved with the restore controller's
// memory), and over the restore controller as far as the two coordinate
// (RestoreCoordination.h): whether organizing may run, and holding learning
// back while windows move; the views ask it alone. One per process, in a
// std::shared_ptr made by `create`; every timer and scan completion holds it
// weakly and does nothing once it is gone. A run's scan that comes back after
// a newer run has started is passed over, and a run under way (until its check
// pass has ended) keeps another from starting. Main thread only; the scans run
// on the window list's queue and come back on the main thread.
//
// Frames are top-left coordinates relative to the primary display, y down.
// Published properties announce their changes through `changed` (only when a
// value really changes).

#include "Brantle/App/Organize/OrganizeControls.h"
#include "Brantle/App/Restore/RestoreCoordination.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/StateFile.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowWrites.h"
#include "BrantleCore/Organize/OrganizeMoves.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "BrantleCore/Organize/OrganizeUndo.h"
#include "BrantleCore/Organize/PileCycle.h"
#include "Platform/MainLoop.h"
#include "Platform/Signal.h"
#include "QuorvelCore/PlannerTrigger.h"

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Clock;
class Pointer;
class Screens;
class WindowServer;
class Workspace;
} // namespace platform

namespace brantle {

class Backoff;
class Prefs;
class Trace;

class Organizer : public OrganizeControls, public std::enable_shared_from_this<Organizer> {
public:
    // Seconds between tries while a mouse button is held down.
    static constexpr double buttonRetry = 0.5;
    // Seconds from the moves to the pass that puts back windows that did not land.
    static constexpr double checkDelay = 0.6;
    static constexpr double timerTolerance = 0.1;

    // The properties the status menu, the planner and the settings observe.
    enum class Property : std::uint8_t { plan, lastRun, homesFacts, homesLoading };

    // Where an organize request comes from: a second press of the hot key
    // within 0.6 s opens the planner, the menu always organizes.
    enum class Source : std::uint8_t { menu, shortcut };

    struct LastRun {
        base::Date at;
        std::int64_t moved = 0; // windows the run moved (read back elsewhere)
        std::int64_t skipped = 0; // windows its plan left alone
        std::int64_t stayed = 0; // windows it tried to move that stayed where they were

        friend bool operator==(const LastRun&, const LastRun&) = default;
    };

    // One plan area with the ids of its windows on screen, front-most first.
    struct Pile {
        OrganizeArea area;
        std::vector<base::WindowId> windows;

        friend bool operator==(const Pile&, const Pile&) = default;
    };
    using Piles = std::vector<Pile>;
    // Where windows go, by id; an undo puts a maximized window back maximized.
    using Targets = std::map<base::WindowId, OrganizeUndo::Target>;

    // The services the controller uses; all outlive it.
    struct Services {
        const platform::Clock& clock;
        platform::MainLoop& loop;
        platform::Pointer& pointer;
        platform::Screens& screens;
        platform::Workspace& workspace;
        platform::WindowServer& windowServer; // the front-to-back order of the windows
        const Backoff& backoff; // applications that stopped answering
        Trace& trace;
        // The settings, changed here too (legacy pins become homes).
        Prefs& prefs;
        // The window list the restore controller drives: its latest scan, whether
        // that is fresh, its windows by id, and scans on request.
        WindowList& list;
        // Moving windows, reading a frame back and maximizing: the program's
        // one window writes, which the restore controller writes through too.
        WindowWrites& writes;
        // The state file: the undo record is loaded from it, and every change
        // of the record is handed to it to be saved.
        StateFile& stateFile;
    };

    static std::shared_ptr<Organizer> create(Services services, std::shared_ptr<RestoreCoordination> restorer);
    Organizer(const Organizer&) = delete;
    Organizer& operator=(const Organizer&) = delete;

    // The planner window is to open.
    platform::Signal<> plannerRequested;
    platform::Signal<Property> changed;

    // Published properties.
    // The plan of the last organize run; none at start and after an undo.
    const std::optional<OrganizePlan>& plan() const { return m_plan; }
    // The last run's time and counts, as the status menu shows them; a run
    // that moved nothing while the undo can still put back an earlier run
    // leaves that run's, which is what the undo undoes.
    const std::optional<LastRun>& lastRun() const { return m_lastRun; }
    // The windows the planner's model is built from (none until a refresh, and
    // while organizing is not possible).
    const std::optional<std::vector<OrganizeWindow>>& homesFacts() const { return m_homesFacts; }
    // A refresh waits for its scan.
    bool homesLoading() const { return m_homesLoading; }

    // What the views ask of it: whether organizing may run now, the windows of
    // the latest scan (reading them starts no scan) and the settings it
    // organizes by.
    bool canOrganize() const { return m_restorer->canOrganize(); }
    const ScannedWindows& latestWindows() const { return m_services.list.latest; }
    const Prefs& prefs() const { return m_services.prefs; }
    // The displays attached now, read afresh from the platform.
    DisplaySetup currentSetup() const { return DisplaySetup::current(m_services.screens); }

    // MARK: Organize runs and undo

    // The organize command: opens the planner or organizes.
    void requestOrganize(Source source);
    // Opens the planner while organizing may run: traced, the planner's facts
    // renewed and `plannerRequested` announced.
    void openPlanner() override;
    // Starts an organize run (after a fresh scan). During a run's check pass
    // it waits for the pass to end; while a run reads its windows it does nothing.
    void organize();
    // Puts the windows back where the last run found them, then calls `then`
    // (after the check pass). Windows of an application that is not answering
    // stay in the undo record for a later undo. During a run's check pass it
    // waits for the pass to end. When that cannot happen now
    // `then` is called at once; a newer run starting during its scan drops it
    // without a call.
    void undo(std::function<void()> then = {}) override;
    // Organizing is possible and the stored undo record is for these displays.
    bool canUndo() const override;
    // When the stored undo record was made; none without one.
    std::optional<base::Date> undoDate() const override;
    // The organize hot key: a request from the shortcut.
    void organizeFromShortcut() override { requestOrganize(Source::shortcut); }

    // The plan of `facts` on `setup`'s displays with the current settings.
    OrganizePlan layout(const std::vector<OrganizeWindow>& facts, const DisplaySetup& setup) const;

    // MARK: Piles

    // Brings the next (or previous) window of the front application's pile, or
    // of the pile under the mouse, to the front.
    void cycle(PileCycle::Direction direction) override;
    // Brings the pile of plan area `area` forward, stacked in pile order.
    void bring(std::int64_t area);
    // Brings the window of the latest scan with this id to the front, while
    // organizing may run; nothing for a window the scan does not hold.
    void bringToFront(base::WindowId id);
    // Calls `done` with the piles, from a recent scan (at once when one is
    // under 1 s old) or after a new one.
    void freshPiles(std::function<void(Piles)> done);
    // Every area of the pile plan for `scan`, in plan order, with its members.
    Piles withMembers(const ScannedWindows& scan) const;
    // The ids of the windows on screen whose application has the area, by
    // front-to-back order, then id.
    static std::vector<base::WindowId> members(const OrganizeArea& area, const std::vector<OrganizeWindow>& facts);

    // MARK: The planner's facts

    // Renews `homesFacts` (the latest scan at once when there is one, then a
    // recent or new one).
    void refreshHomes();

private:
    Organizer(Services services, std::shared_ptr<RestoreCoordination> restorer);

    base::Date now() const { return m_services.clock.now(); }
    template <class Message> void trace(Message&& message) { m_services.trace.log(std::forward<Message>(message)); }
    template <class Action> MainTimer::Callback weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    // Asks the window list for a scan and continues with it on the main thread
    // while the controller lives.
    template <class Action> void scan(WindowList::Force force, Action action);
    // The list's latest scan when it is under 1 s old and none runs, else a new unforced scan.
    template <class Action> void recentScan(Action action);
    bool mouseButtonDown() const;
    // The scan's windows for the planner, in the window server's front-to-back order now.
    std::vector<OrganizeWindow> organizeFacts(const ScannedWindows& scan) const;

    template <class T> void publish(T& field, T value, Property property)
    {
        if (field == value)
            return;
        field = std::move(value);
        changed.emit(property);
    }

    // The moves of an organize run or an undo, where each landed, and what
    // they came to; the check pass looks at them again.
    struct Pass {
        Targets targets;
        std::map<base::WindowId, OrganizeMoves::Move> moves;
        OrganizeMoves judged;
    };
    // What an organize run says of itself: its line, its count and its undo
    // record, made once every window it wrote to has been judged.
    struct Summary {
        base::Date at;
        std::string config;
        std::vector<OrganizeUndo::Entry> entries; // where the run found its windows
        std::vector<OrganizeUndo::LiveWindow> live; // the windows it read, for an earlier undo record
        std::int64_t areas = 0;
        std::int64_t displays = 0;
        std::int64_t leftAlone = 0;
    };
    // An organize or undo asked for during a check pass, carried out once it ends.
    struct Waiting {
        enum class Kind : std::uint8_t { organize, undo };
        Kind kind = Kind::organize;
        std::function<void()> then; // the undo's completion
    };

    void run(const ScannedWindows& scan, const DisplaySetup& setup);
    // Moves the windows of `targets` found in `scan` at once (none: nothing
    // happens), maximizes those whose target says so, and judges each on the
    // frame it had when its window manager answered.
    Pass moveWindows(const Targets& targets, const ScannedWindows& scan);
    // The run's line, count and undo record, from what its moves came to.
    void summarize(const Summary& summary, const OrganizeMoves& judged);
    void traceSkipped(const OrganizeMoves& judged);
    // The check pass for `pass` after `checkDelay`, then `done`; with no
    // targets the run ends and `done` is called at once. A run whose windows
    // all answered has said what it did (no `summary`); one with windows that
    // stayed where they were says it once the check pass has looked at them
    // again.
    void checkLater(Pass pass, std::optional<Summary> summary, std::function<void()> done);
    void checkPass(Pass pass, const std::optional<Summary>& summary, const ScannedWindows& scan,
        const std::function<void()>& done);
    // The run is over: calls `done`, then carries out the request that waited for it.
    void endRun(const std::function<void()>& done);
    // Replaces the undo record (none: everything was put back) and hands it to the state file.
    void keepUndo(std::optional<OrganizeUndo> record);
    // Keeps `request` until the check pass under way ends; a request waiting
    // already gives way to it (an undo's completion is called).
    void waitForCheck(Waiting request);
    // The published plan, else one made for this call from `facts` and the current displays.
    OrganizePlan pilePlan(const std::vector<OrganizeWindow>& facts) const;
    // The mouse in top-left coordinates.
    base::Point mousePoint() const;

    Services m_services;
    std::shared_ptr<RestoreCoordination> m_restorer;
    MainTimer m_timer;

    std::optional<OrganizePlan> m_plan;
    std::optional<LastRun> m_lastRun;
    bool m_busy = false; // an organize or undo run is under way, until its check pass has ended
    bool m_checking = false; // from a run's moves to the end of its check pass
    std::optional<Waiting> m_waiting;
    std::map<std::size_t, PileCycle> m_cycles; // rotation state per plan area; emptied by every run and every undo
    // The undo record of the last run that moved windows, saved in the state
    // file; none when there is nothing to undo.
    std::optional<OrganizeUndo> m_undo;
    // Windows the last runs left at the nearest size their applications allow.
    OrganizeMoves::SettledWindows m_settled;
    bool m_undoFromThisRun = false; // the undo record was made by this process, so its ids still hold
    platform::TimerRef m_check;
    std::uint64_t m_generation = 0; // started organize and undo runs
    std::optional<std::vector<OrganizeWindow>> m_homesFacts;
    bool m_homesLoading = false;
    quorvel::PlannerTrigger m_trigger;
};

template <class Action> void Organizer::scan(WindowList::Force force, Action action)
{
    m_services.list.refresh(force, WindowList::ScanRequest {},
        [weak = weak_from_this(), action = std::move(action)](const ScannedWindows& windows) {
            if (const std::shared_ptr<Organizer> self = weak.lock())
                action(*self, windows);
        });
}

template <class Action> void Organizer::recentScan(Action action)
{
    const WindowList& list = m_services.list;
    if (list.gate.isFresh(now(), ScanGate::freshFor)) {
        action(*this, list.latest);
        return;
    }
    scan(WindowList::Force::no, std::move(action));
}

void PrintTo(Organizer::Property property, std::ostream* os);
void PrintTo(Organizer::Source source, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const Organizer::LastRun& run);

} // namespace brantle
