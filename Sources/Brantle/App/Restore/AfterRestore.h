#pragma once
// After the restore, the restore controller's third part: the settle checks
// that put back windows an application moves again (2, 5 and 10 s after the
// restore, and again when the displays' names or visible frames change), the
// follow-up that places windows showing up late and windows on a virtual
// desktop when it is shown, the windows minimized while their display was gone,
// and the end of a run, when snapshots learn again.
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
#include "BrantleCore/Restore/GoneMinimized.h"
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
#include <vector>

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

    const velmor::DisplaySettle& settle() const { return m_settle; }
    const FollowUp& followUp() const { return m_followUp; }
    const GoneMinimized& goneMinimized() const { return m_goneMinimized; }
    const NamedTimers& timers() const { return m_timers; }

    // Watches a restore of `key` that moved windows as judged, from `start`:
    // the follow-up opens for every window of the scan, and the settle checks
    // guard the windows that moved, and count as placed a refused one they
    // find at its target; with none to guard the run ends at once.
    void watch(const std::string& key, const ScannedWindows& scan, const RestoreVerdict& verdict, base::Date start);
    // The end of a run: snapshots learn again and the state file is saved soon.
    void finish();
    // Ends the settle checks; their targets are not put back any more.
    void endSettle();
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

    // The windows of the scan minimized for a gone display that is back in `key`.
    std::set<base::WindowId> dueToShow(const ScannedWindows& scan, const std::string& key);
    // These windows were shown again, or at least tried.
    void shownAgain(const std::set<base::WindowId>& ids);
    // These windows were minimized for a gone display, and wait for the configuration `from`.
    void waitForDisplay(const std::vector<base::WindowId>& ids, const std::string& from);

    // Whether the memory of `key` holds the window maximized at `target`.
    bool rememberedMaximized(base::WindowId id, const std::string& key, const base::Rect& target) const;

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
    GoneMinimized m_goneMinimized;
    std::map<base::WindowId, base::Date> m_lateSeen;
};

} // namespace brantle
