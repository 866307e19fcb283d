#pragma once
// A restore run, the restore controller's second part: a fresh or recent scan,
// the plan (`DisplayChangePlan::make` and the restore planner), the restore
// mode's choice to restore, ask or do nothing, the prompt, applying the plan
// (moves judged by `RestoreVerdict`), the report, and undoing the last restore.
// It keeps the setup a display change left, until a restore plans from it, and
// the windows it minimized for a gone display, until it shows them again. It
// takes the hold on learning when it applies a plan and hands it to what
// follows the restore. The report and whether the restore can be undone it
// announces; the controller publishes them.
//
// Made by the restore controller over its context (RestoreContext.h), the
// layout learning, what follows the restore and the restore prompt, in a
// std::shared_ptr: its timer ("run"), its scans and the prompt's answer hold
// it weakly. Only the latest run acts. Main thread only. Frames are top-left
// coordinates relative to the primary display, y down.

#include "Brantle/App/Restore/AfterRestore.h"
#include "Brantle/App/Restore/LayoutLearning.h"
#include "Brantle/App/Restore/NamedTimers.h"
#include "Brantle/App/Restore/RestoreContext.h"
#include "Brantle/App/Restore/RestorePrompt.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "BrantleCore/Restore/GoneMinimized.h"
#include "BrantleCore/Restore/RestorePlanner.h"
#include "BrantleCore/Restore/RestoreReport.h"
#include "BrantleCore/Restore/RestoreTrigger.h"
#include "BrantleCore/Restore/RestoreUndo.h"
#include "BrantleCore/Restore/RestoreVerdict.h"
#include "BrantleCore/Restore/UnplugTidy.h"
#include "BrantleCore/Scan/WindowFacts.h"
#include "Platform/Signal.h"

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brantle {

class RestoreRun : public std::enable_shared_from_this<RestoreRun> {
public:
    // Seconds between tries while a mouse button is held down.
    static constexpr double buttonRetry = 0.5;

    // One restore plan.
    struct Plan {
        std::string key; // the current setup's configuration key
        std::string from; // the key of the setup planned from
        ScannedWindows scan;
        std::map<base::WindowId, base::Rect> targets;
        std::vector<std::pair<WindowFacts, RestoreDecision>> decisions; // ascending window id
        std::optional<UnplugTidyPlan> tidy; // only when the configuration changed
        std::set<base::WindowId> unminimize; // minimized while their display was gone, and it is back

        // Planned changes: moves, windows to minimize for a gone display and
        // windows to show again (a window shown again and moved counts twice).
        int moves() const;
    };

    static std::shared_ptr<RestoreRun> create(
        RestoreContext& context, LayoutLearning& learning, AfterRestore& after, RestorePrompt& prompt);
    RestoreRun(const RestoreRun&) = delete;
    RestoreRun& operator=(const RestoreRun&) = delete;

    // The report of the latest restore (none once it is undone), and whether
    // it can be undone.
    platform::Signal<const std::optional<RestoreReport>&> reported;
    platform::Signal<bool> undoable;

    // When the latest run started; none before the first.
    std::optional<base::Date> lastRun() const { return m_lastRun; }
    // The display setup the windows came from before a display change, kept
    // until a restore plans from it.
    const std::optional<DisplaySetup>& restoreFrom() const { return m_restoreFrom; }
    // The displays begin to change away from `setup`: the next restore plans
    // from it (from the first setup, when changes follow one another).
    void displaysChanging(const DisplaySetup& setup);
    // A display change ended without a restore (a pause ignored its request).
    void displayChangeDropped();

    // Runs a restore for the trigger now (nothing while paused; later while a
    // mouse button is down), from the setup the windows came from.
    void run(RestoreTrigger trigger);
    // Puts the windows the last restore moved back where they were; nothing
    // while paused or when there is nothing to undo.
    void undoLastRestore();

private:
    RestoreRun(RestoreContext& context, LayoutLearning& learning, AfterRestore& after, RestorePrompt& prompt);

    base::Date now() const { return m_context.now(); }
    template <class Action> MainTimer::Callback weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }

    void makePlan(RestoreTrigger trigger, const DisplaySetup& from, std::function<void(Plan)> completion);
    Plan plan(RestoreTrigger trigger, const DisplaySetup& from, const ScannedWindows& scan);
    void continueRun(RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, Plan plan);
    void decide(Plan plan, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id);
    // What a plan put to the prompt leaves behind when it is declined.
    struct Declined {
        std::string key; // the configuration the plan was for
        std::map<base::WindowId, base::Rect> moving; // the windows it would have moved, where they were
    };
    static std::map<base::WindowId, base::Rect> movingFrames(const Plan& plan);
    void answered(
        bool restore, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, const Declined& declined);

    void apply(const Plan& plan, RestoreTrigger trigger);
    // Shows the windows whose display came back.
    void showAgain(const Plan& plan);
    // Sends every planned move at once: the windows whose write went through,
    // each with the frame it had when its answer came, and those that closed
    // meanwhile.
    std::map<base::WindowId, AXWindow::FrameResult> sendMoves(const Plan& plan);
    // Maximizes again what the memory holds maximized and gathers what the judging needs.
    RestoreVerdict::Moves land(const Plan& plan, const std::map<base::WindowId, AXWindow::FrameResult>& sent);
    // Keeps the verdict's undo notes, traces its moves and counts it into the report.
    void record(const RestoreVerdict& verdict, RestoreReport& report);
    // Minimizes the windows of a gone display, when the user chose so, and keeps the tidy.
    void minimizeForGoneDisplay(const Plan& plan, RestoreReport& report);
    // The windows of the scan minimized for a gone display that is back in `key`.
    std::set<base::WindowId> dueToShow(const ScannedWindows& scan, const std::string& key);
    void undone(const ScannedWindows& scan);

    RestoreContext& m_context;
    LayoutLearning& m_learning;
    AfterRestore& m_after;
    RestorePrompt& m_prompt;
    MainTimer m_timer;
    NamedTimers m_timers;
    RestoreUndo m_undo;
    std::optional<DisplaySetup> m_restoreFrom;
    GoneMinimized m_goneMinimized;
    platform::Connection m_putBack;
    platform::Connection m_landedLate;
    std::optional<base::Date> m_lastRun;
    std::uint64_t m_runID = 0;
};

} // namespace brantle
