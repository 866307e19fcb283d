#pragma once
// After the restore, the restore controller's third part: the settle checks
// that put back windows an application moves again (2, 5 and 10 s after the
// restore, and again when the displays' names or visible frames change), the
// follow-up that places windows showing up late and windows on a virtual
// desktop when it is shown, and the end of a run, when snapshots learn again.
// It keeps the learning holds (LayoutLearning::Hold) of the moves it follows,
// one for each owner: a restore's, which the run hands over and the end of its
// settle checks gives back, and the organizer's, until its moves have been
// checked. Each end gives back only its own. What it adds to
// the last report it announces; the controller publishes it.
//
// Made by the restore controller over its context (RestoreContext.h) and the
// layout learning, in a std::shared_ptr: its timers ("settle", "late",
// "space") and scans hold it weakly. Main thread only. Frames are top-left
// coordinates relative to the primary display, y down.

#include "Brantle/App/Restore/LayoutLearning.h"
#include "Brantle/App/Restore/NamedTimers.h"
#include "Brantle/App/Restore/RestoreContext.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "BrantleCore/Restore/FollowUp.h"
#include "BrantleCore/Restore/RestoreReport.h"
#include "BrantleCore/Restore/RestoreVerdict.h"
#include "Platform/Signal.h"
#include "VelmorCore/Displays/DisplaySettle.h"

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace brantle {

class AfterRestore : public std::enable_shared_from_this<AfterRestore> {
public:
    static constexpr double buttonRetry = 0.5;
    static constexpr double lateDelay = 1;
    static constexpr double lateRetry = 2;
    static constexpr double spaceDelay = 0.6;

    static std::shared_ptr<AfterRestore> create(RestoreContext& context, LayoutLearning& learning);
    AfterRestore(const AfterRestore&) = delete;
    AfterRestore& operator=(const AfterRestore&) = delete;

    // A settle check put a window back (id, where it was, its target): an undo
    // puts it back from there.
    platform::Signal<base::WindowId, const base::Rect&, const base::Rect&> putBack;
    // A window the restore judged refused was read at its target later after
    // all (id, where it was before the restore, where it landed): an undo puts
    // it back from there.
    platform::Signal<base::WindowId, const base::Rect&, const base::Rect&> landedLate;
    // The last report counts windows placed since the restore (late ones, and
    // refused ones found at their target after all).
    platform::Signal<const RestoreReport&> reportAmended;
    // A run ended: no restore waits any more, and the display change it
    // followed (if any) is over.
    platform::Signal<> runEnded;

    // Watches a restore of `key` that moved windows as judged, from `start`,
    // keeping the run's hold on learning: the follow-up opens for every window
    // of the scan, and the settle checks guard the windows that moved, and
    // count as placed a refused one they find at its target; with none to
    // guard the run ends at once.
    void watch(const std::string& key, const ScannedWindows& scan, const RestoreVerdict& verdict, base::Date start,
        LayoutLearning::Hold hold);
    // The end of a run: the hold is given back, snapshots learn again and the
    // state file is saved soon.
    void finish();
    // Ends the settle checks; their targets are not put back any more. The
    // hold stays until the run that follows ends (a display change).
    void endSettle();
    // Ends the settle checks and gives back the restore's hold: the session
    // went away, the controller paused, the restore is undone or other moves begin.
    void end();
    // The organizer moves windows: `hold` keeps learning held until `release`.
    void keep(LayoutLearning::Hold hold);
    void release();
    // The displays changed their names or visible frames only: the settle
    // checks count again, starting with one now.
    void displaysChanged();
    // A mouse button went down at a point (top-left coordinates): a window
    // dragged from there is the user's.
    void pressed(base::Point point);

    // A window was created: late windows are placed soon while the follow-up is open.
    void windowCreated();
    // Another virtual desktop is shown: its windows are placed soon.
    void spaceChanged();
    // The follow-up forgets every window but these.
    void forget(const std::set<base::WindowId>& ids);
    void endFollowUp();

private:
    AfterRestore(RestoreContext& context, LayoutLearning& learning);

    base::Date now() const { return m_context.now(); }
    template <class Action> MainTimer::Callback weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    void armOnce(std::string_view name, base::Date at, double tolerance, MainTimer::Callback action,
        NamedTimers::Earlier earlier = NamedTimers::Earlier::invalidate);

    // Adds to what the settle checks guard the windows whose restore writes
    // answered too slowly: a move that timed out, a maximize not taken.
    void guardSlowWrites(const std::string& key, const RestoreVerdict& verdict, velmor::DisplaySettle::Frames& targets,
        velmor::DisplaySettle::Frames& taken, std::set<base::WindowId>& maximized);
    void scheduleSettleCheck();
    void settleCheck(velmor::DisplaySettle::Pass pass);
    void settleCheck(velmor::DisplaySettle::Pass pass, const ScannedWindows& scan);
    // Puts back the check's windows in one batch of writes, judging each on
    // the frame it had once its window manager answered.
    void putBackWindows(const velmor::DisplaySettle::Check& check, const velmor::DisplaySettle::Frames& current,
        const ScannedWindows& scan);
    // The refused windows of the restore that `live` finds at their target
    // count as placed: traced, in the last report and noted for an undo.
    void landLate(const velmor::DisplaySettle::Frames& live, const std::set<base::WindowId>& liveMaximized);
    // Publishes the last report amended by windows placed since the restore,
    // and traces its summary again, corrected.
    void amendReport(const RestoreReport& report);
    bool settleAllowed() const;
    bool lateAllowed(base::Date at) const;
    void latePass();
    void placeLateWindows(const ScannedWindows& scan);
    void spacePass();
    void placeShown(const ScannedWindows& scan);
    // Puts a window that shows up after the restore (late, or on a desktop
    // shown again) at its target in the current configuration, maximized again
    // when the memory holds it maximized there.
    enum class Placing : std::uint8_t { inPlace, notPlaced, placed };
    Placing placeAsRemembered(const ScannedWindow& window, base::WindowId id, const base::Rect& target);

    RestoreContext& m_context;
    LayoutLearning& m_learning;
    MainTimer m_timer;
    NamedTimers m_timers;
    velmor::DisplaySettle m_settle;
    // The restore's moves judged refused that no read has found at their target yet.
    std::map<base::WindowId, RestoreVerdict::Refused> m_refused;
    FollowUp m_followUp;
    LayoutLearning::Hold m_runHold;
    LayoutLearning::Hold m_organizeHold;
    std::map<base::WindowId, base::Date> m_lateSeen;
};

} // namespace brantle
