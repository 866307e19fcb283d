#pragma once
// The stage product's working model: the ordered stages, the active stage, the
// application rules, which live window belongs to which stage (with its last
// frame and signature and the order of focus), and per stage the saved windows
// waiting for a live window to come back (`pending`, most recently remembered
// first). Built from the state file's record and turned back into one by
// `snapshot`.
//
// A plain value and pure logic: it never touches a window. Operations that
// change what should be on screen return a plan (`SwitchPlan`,
// `VisibilityChange`, `ReconcileResult`) that the owner carries out. Window ids
// are the owner's ids of live windows; the book only stores and compares them.
// Frames are top-left-origin screen points. Results never depend on the
// iteration order of a hash: maps are ordered by window id or stage id.
//
// Invariants kept by every operation: at least one stage; the active stage id
// names one; every rule names one; `focusOrder` holds assigned windows, each once.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "VelmorCore/Identity/WindowSignature.h"
#include "VelmorCore/Stages/Stage.h"
#include "VelmorCore/Stages/StateFile.h"
#include "VelmorCore/Stages/Sync.h"
#include "VelmorCore/Stages/Uuid.h"

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor {

class StageBook {
public:
    using WindowId = base::WindowId;

    // Saved windows a stage keeps waiting at the most (`remember`) and writes at
    // the most into the record (`snapshot`).
    static constexpr std::size_t maxPending = 60;
    // Lowest match score a pending entry needs: at the first reconciliation and
    // for recently launched applications, and otherwise.
    static constexpr int looseMatch = 40;
    static constexpr int strictMatch = 100;

    struct SwitchPlan {
        std::vector<WindowId> hide;
        std::vector<WindowId> show;
        std::optional<WindowId> focus;

        friend bool operator==(const SwitchPlan&, const SwitchPlan&) = default;
    };

    enum class VisibilityChange { none, hide, show };

    struct ReconcileResult {
        // Every window this pass placed, with its stage.
        std::map<WindowId, Uuid> assigned;
        // The placed windows whose stage is not active, in placing order.
        std::vector<WindowId> hide;
        // Previously assigned windows that are gone, ascending.
        std::vector<WindowId> removed;

        friend bool operator==(const ReconcileResult&, const ReconcileResult&) = default;
    };

    // The stages, active stage and valid rules of the record (the starter
    // stages when it has none); saved windows become pending entries. The
    // display memory stays with the owner.
    explicit StageBook(const PersistedState& state);

    const std::vector<Stage>& stages() const { return m_stages; }
    const Uuid& activeStageID() const { return m_activeStageID; }
    const std::vector<AppRule>& rules() const { return m_rules; }
    const std::map<WindowId, Uuid>& assignment() const { return m_assignment; }
    const std::map<Uuid, std::vector<SavedWindow>>& pending() const { return m_pending; }
    const std::map<WindowId, WindowSignature>& signatures() const { return m_signatures; }
    // Least recently focused first.
    const std::vector<WindowId>& focusOrder() const { return m_focusOrder; }
    // The owner records here the current frames of assigned windows, so that a
    // window that goes away is remembered with its place.
    std::map<WindowId, base::Rect>& frames() { return m_frames; }
    const std::map<WindowId, base::Rect>& frames() const { return m_frames; }

    const Stage& activeStage() const;
    const Stage* stage(const Uuid& id) const;
    std::optional<std::size_t> index(const Uuid& id) const;
    std::optional<Uuid> stageID(WindowId window) const;
    bool isOnScreen(WindowId window) const;
    // The stage's windows, most recently focused first; never-focused ones
    // after them by ascending id.
    std::vector<WindowId> windows(const Uuid& stageID) const;
    const AppRule* rule(std::string_view bundleID) const;
    // The stage `step` places after the given one, wrapping both ways; the
    // active stage for an unknown id.
    Uuid neighbor(const Uuid& of, long step) const;

    // Appends a stage with a unique name ("Work 2" beside "Work"), the next
    // colour and a symbol the others do not use where possible; returns its id.
    Uuid addStage(std::string_view name);
    // Moves the stage's windows and pending entries to the stage that is then
    // active and deletes its rules. None for the last stage or an unknown id.
    std::optional<SwitchPlan> removeStage(const Uuid& id);
    // Names, symbols and wallpapers are trimmed of white space and line breaks;
    // an empty name or symbol is refused, an empty wallpaper clears it.
    void rename(const Uuid& id, std::string_view name);
    void setColor(StageColor color, const Uuid& id);
    void setSymbol(std::string_view symbol, const Uuid& id);
    void setWallpaper(std::optional<std::string_view> path, const Uuid& id);
    void setLayout(std::optional<std::string> layoutID, const Uuid& id);
    // To `index`, clamped into the list.
    void moveStage(const Uuid& id, long index);

    // None when the stage is already active or unknown.
    std::optional<SwitchPlan> switchTo(const Uuid& id);
    VisibilityChange assign(WindowId window, const Uuid& stageID);
    // Ignored for a window that has no stage.
    void noteFocus(WindowId window);
    // Replaces the application's rule; none (or an unknown stage) only removes it.
    void setRule(std::string_view bundleID, const std::optional<Uuid>& stageID);

    // Forgets gone windows into their stages' pending lists and places new ones:
    // by rule, by a matching pending entry, else (at the first pass) by a
    // pending entry of the same application, else in the active stage.
    ReconcileResult reconcile(
        const std::map<WindowId, WindowSignature>& live, const std::set<std::string>& recentlyLaunched);

    std::vector<StageIdentity> identities() const;
    // Makes the stages agree with another device's list without losing local
    // windows; returns the ids of the local stages it dropped.
    std::vector<Uuid> mergeSynced(const std::vector<StageIdentity>& identities);
    // The rules for existing stages, the first per application.
    void replaceRules(const std::vector<AppRule>& rules);
    // The record to save: every stage's live windows (focus order) then its
    // pending entries, at most `maxPending`; version 2, an empty display memory.
    PersistedState snapshot() const;

private:
    // Whether a pending entry of the same application matches without a title.
    using AppOnly = WindowSignature::AppOnly;

    Stage* mutableStage(const Uuid& id);
    bool hasStage(const Uuid& id) const { return stage(id) != nullptr; }
    void place(WindowId window, const WindowSignature& signature, const Uuid& stageID, ReconcileResult& result);
    void remember(SavedWindow saved, const Uuid& stageID);
    std::optional<std::pair<Uuid, SavedWindow>> takePending(
        const WindowSignature& signature, AppOnly appOnly, int minScore);
    void reassignStageID(const Uuid& from, const Uuid& to);
    void dropRulesWithoutStage();

    std::vector<Stage> m_stages;
    Uuid m_activeStageID;
    std::vector<AppRule> m_rules;
    std::map<WindowId, Uuid> m_assignment;
    std::map<WindowId, base::Rect> m_frames;
    std::map<Uuid, std::vector<SavedWindow>> m_pending;
    std::map<WindowId, WindowSignature> m_signatures;
    std::vector<WindowId> m_focusOrder;
    // Until the first reconciliation, matches are looser and an application
    // alone can place a window.
    bool m_launchReconcileDone = false;
};

void PrintTo(StageBook::VisibilityChange change, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const StageBook::SwitchPlan& plan);
std::ostream& operator<<(std::ostream& os, const StageBook::ReconcileResult& result);

} // namespace velmor
