/*
 * Holds the stage list and the window assignment and answers, for each change, what the owner has
 * to show, hide or focus. Lookups go through stage(), which scans the list; index(), hasStage()
 * and mutableStage() build on it. Visibility is never stored: a window is on screen when its
 * assigned stage equals the active id, so switchTo and assign work out their answers by comparing
 * the state before and after the change. windows() orders a stage's windows by the shared focus
 * list, and both switchTo and removeStage rely on that order.
 */
#include "VelmorCore/Stages/StageBook.h"

#include "Base/Text.h"

#include <algorithm>

namespace velmor {

namespace text = base::text;

StageBook::StageBook(const PersistedState& state)
    : m_stages(state.stages.empty() ? PersistedState::starter().stages : state.stages)
{
    // The stage list is complete at this point, so an active id or a rule that names no stage in
    // it can be caught: the id gives way to the first stage, the rule is dropped.
    m_activeStageID = hasStage(state.activeStageID) ? state.activeStageID : m_stages.front().id;
    for (const AppRule& rule : state.rules) {
        if (hasStage(rule.stageID))
            m_rules.push_back(rule);
    }
    // In the working model a stage's windows live only in the assignment and
    // the pending lists.
    for (Stage& stage : m_stages) {
        if (!stage.savedWindows.empty())
            m_pending[stage.id] = std::move(stage.savedWindows);
        // Moving from a vector leaves its content unspecified, so it is cleared explicitly.
        stage.savedWindows.clear();
    }
}

const Stage& StageBook::activeStage() const
{
    // Dereferenced without a check, which rests on the active id naming an existing stage at all
    // times.
    return *stage(m_activeStageID);
}

const Stage* StageBook::stage(const Uuid& id) const
{
    const auto it = std::find_if(m_stages.begin(), m_stages.end(), [&](const Stage& s) { return s.id == id; });
    return it == m_stages.end() ? nullptr : &*it;
}

Stage* StageBook::mutableStage(const Uuid& id)
{
    return const_cast<Stage*>(std::as_const(*this).stage(id));
}

std::optional<std::size_t> StageBook::index(const Uuid& id) const
{
    const Stage* found = stage(id);
    // The pointer from stage() points into the vector's contiguous storage, so the subtraction
    // gives the position.
    return found ? std::optional(static_cast<std::size_t>(found - m_stages.data())) : std::nullopt;
}

std::optional<Uuid> StageBook::stageID(WindowId window) const
{
    const auto it = m_assignment.find(window);
    return it == m_assignment.end() ? std::nullopt : std::optional(it->second);
}

bool StageBook::isOnScreen(WindowId window) const
{
    // A window without a stage yields an empty optional, which equals no id, and so counts as not
    // on screen.
    return stageID(window) == m_activeStageID;
}

std::vector<StageBook::WindowId> StageBook::windows(const Uuid& stageID) const
{
    // The rank is the position in the focus list, where later means more recent; -1 marks a window
    // never focused. With focus order 7, 3 and windows 3, 5, 7, 9 in the stage, the ranks are 1,
    // -1, 0, -1 and the result is 3, 7, 5, 9.
    std::map<WindowId, long> rank;
    for (std::size_t i = 0; i < m_focusOrder.size(); ++i)
        rank[m_focusOrder[i]] = static_cast<long>(i);
    std::vector<std::pair<long, WindowId>> ranked;
    for (const auto& [window, stage] : m_assignment) {
        if (stage == stageID) {
            const auto it = rank.find(window);
            ranked.emplace_back(it == rank.end() ? -1 : it->second, window);
        }
    }
    // Most recently focused first; the never-focused by ascending id.
    std::sort(ranked.begin(), ranked.end(),
        [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    std::vector<WindowId> result;
    for (const auto& [r, window] : ranked)
        result.push_back(window);
    return result;
}

const AppRule* StageBook::rule(std::string_view bundleID) const
{
    const auto it = std::find_if(
        m_rules.begin(), m_rules.end(), [&](const AppRule& r) { return text::canonicallyEqual(r.bundleID, bundleID); });
    return it == m_rules.end() ? nullptr : &*it;
}

Uuid StageBook::neighbor(const Uuid& of, long step) const
{
    const auto i = index(of);
    if (!i)
        return m_activeStageID;
    const long n = static_cast<long>(m_stages.size());
    // In C++ the remainder takes the sign of the dividend, hence the added n and the second
    // remainder. With 4 stages, index 1 and step -6: -6 % 4 is -2, the sum is -1, plus 4 is 3.
    // Reducing the step first also keeps a huge step from overflowing the sum.
    const long target = ((static_cast<long>(*i) + step % n) % n + n) % n;
    return m_stages[static_cast<std::size_t>(target)].id;
}

Uuid StageBook::addStage(std::string_view name)
{
    const auto taken = [&](std::string_view candidate) {
        return std::any_of(m_stages.begin(), m_stages.end(),
            [&](const Stage& s) { return text::canonicallyEqual(s.name, candidate); });
    };
    std::string unique(name);
    // The number is appended to the given name, not to the last attempt: with "Work" and "Work 2"
    // taken, the next try is "Work 3".
    for (int number = 2; taken(unique); ++number)
        unique = std::string(name) + " " + std::to_string(number);

    std::vector<StageColor> colors;
    std::vector<std::string> symbols;
    for (const Stage& s : m_stages) {
        colors.push_back(s.color);
        symbols.push_back(s.symbol);
    }
    // Computed in its own statement because the next one moves `unique` away, and the order in
    // which arguments are evaluated is not fixed.
    std::string symbol = StageSymbols::suggested(unique, symbols);
    Stage added(Uuid::random(), std::move(unique), std::nullopt, {}, StageColor::next(colors), std::move(symbol));
    m_stages.push_back(std::move(added));
    return m_stages.back().id;
}

std::optional<StageBook::SwitchPlan> StageBook::removeStage(const Uuid& id)
{
    const auto at = index(id);
    if (m_stages.size() <= 1 || !at)
        return std::nullopt;

    // Collected before anything changes, since the switch below alters the active stage and the
    // loop after it rewrites the assignment.
    const std::vector<WindowId> moving = windows(id);
    SwitchPlan plan;
    // The successor is the stage before the removed one, or the second when the first goes. Only
    // `show` and `focus` are taken over from the switch; its `hide` lists the windows that are
    // about to join the successor.
    if (id == m_activeStageID) {
        // The removed stage's windows stay on screen: nothing to hide.
        const Uuid next = m_stages[*at == 0 ? 1 : *at - 1].id;
        if (auto switched = switchTo(next)) {
            plan.show = std::move(switched->show);
            plan.focus = switched->focus;
        }
    } else {
        // These windows were hidden with their stage and now land in the active one, so they have
        // to appear. The focus is left alone.
        plan.show = moving;
    }
    for (WindowId window : moving)
        m_assignment[window] = m_activeStageID;

    if (const auto it = m_pending.find(id); it != m_pending.end()) {
        // Adding a key to a std::map leaves its iterators valid, so `it` can still be read after
        // this. The moved entries go behind the active stage's own, which therefore win ties in
        // matching.
        std::vector<SavedWindow>& into = m_pending[m_activeStageID];
        into.insert(into.end(), it->second.begin(), it->second.end());
        m_pending.erase(id);
    }
    std::erase_if(m_rules, [&](const AppRule& r) { return r.stageID == id; });
    m_stages.erase(m_stages.begin() + static_cast<std::ptrdiff_t>(*at));
    return plan;
}

void StageBook::rename(const Uuid& id, std::string_view name)
{
    std::string trimmed = text::trimmed(name, text::Trim::whitespaceAndNewlines);
    Stage* s = mutableStage(id);
    if (s && !trimmed.empty())
        s->name = std::move(trimmed);
}

void StageBook::setColor(StageColor color, const Uuid& id)
{
    if (Stage* s = mutableStage(id))
        s->color = color;
}

void StageBook::setSymbol(std::string_view symbol, const Uuid& id)
{
    std::string trimmed = text::trimmed(symbol, text::Trim::whitespaceAndNewlines);
    Stage* s = mutableStage(id);
    if (s && !trimmed.empty())
        s->symbol = std::move(trimmed);
}

void StageBook::setWallpaper(std::optional<std::string_view> path, const Uuid& id)
{
    Stage* s = mutableStage(id);
    if (!s)
        return;
    std::string trimmed = path ? text::trimmed(*path, text::Trim::whitespaceAndNewlines) : std::string();
    // No path and a blank path both end as an empty string here and clear the wallpaper.
    s->wallpaper = trimmed.empty() ? std::nullopt : std::optional(std::move(trimmed));
}

void StageBook::setLayout(std::optional<std::string> layoutID, const Uuid& id)
{
    if (Stage* s = mutableStage(id))
        s->layoutID = std::move(layoutID);
}

void StageBook::moveStage(const Uuid& id, long index)
{
    const auto at = this->index(id);
    if (!at)
        return;
    Stage moving = std::move(m_stages[*at]);
    m_stages.erase(m_stages.begin() + static_cast<std::ptrdiff_t>(*at));
    // Clamped after the removal, so `index` is the final position. Moving the first of A, B, C, D
    // to 2 gives B, C, A, D; any index of 3 or more puts it last.
    const long to = std::clamp(index, 0L, static_cast<long>(m_stages.size()));
    m_stages.insert(m_stages.begin() + to, std::move(moving));
}

std::optional<StageBook::SwitchPlan> StageBook::switchTo(const Uuid& id)
{
    if (id == m_activeStageID || !hasStage(id))
        return std::nullopt;
    // Both lists are taken while the old stage is still active; after the next statement the first
    // would name the new stage's windows.
    SwitchPlan plan { windows(m_activeStageID), windows(id), std::nullopt };
    m_activeStageID = id;
    // The first window shown is the most recently focused one, or the lowest id if none of them
    // ever had focus.
    if (!plan.show.empty())
        plan.focus = plan.show.front();
    return plan;
}

StageBook::VisibilityChange StageBook::assign(WindowId window, const Uuid& stageID)
{
    if (!hasStage(stageID))
        return VisibilityChange::none;
    // Read before the assignment is overwritten. Only a change in visibility is reported: from the
    // active stage to another gives `hide`, between two inactive stages gives `none`.
    const bool wasVisible = isOnScreen(window);
    m_assignment[window] = stageID;
    const bool isVisible = stageID == m_activeStageID;
    if (wasVisible == isVisible)
        return VisibilityChange::none;
    return isVisible ? VisibilityChange::show : VisibilityChange::hide;
}

void StageBook::noteFocus(WindowId window)
{
    if (!m_assignment.contains(window))
        return;
    // The old position goes first, so a window stands in the list once.
    std::erase(m_focusOrder, window);
    m_focusOrder.push_back(window);
}

void StageBook::setRule(std::string_view bundleID, const std::optional<Uuid>& stageID)
{
    // Removing first leaves one rule per application; a replaced rule moves to the end of the
    // list.
    std::erase_if(m_rules, [&](const AppRule& r) { return text::canonicallyEqual(r.bundleID, bundleID); });
    if (stageID && hasStage(*stageID))
        m_rules.push_back(AppRule { std::string(bundleID), *stageID });
}

void PrintTo(StageBook::VisibilityChange change, std::ostream* os)
{
    switch (change) {
    case StageBook::VisibilityChange::none:
        *os << "none";
        return;
    case StageBook::VisibilityChange::hide:
        *os << "hide";
        return;
    case StageBook::VisibilityChange::show:
        *os << "show";
        return;
    }
}

namespace {

// Has to stand above the two printers below, which stream window lists through it.
std::ostream& operator<<(std::ostream& os, const std::vector<base::WindowId>& windows)
{
    os << "[";
    for (std::size_t i = 0; i < windows.size(); ++i)
        os << (i ? ", " : "") << base::raw(windows[i]);
    return os << "]";
}

} // namespace

std::ostream& operator<<(std::ostream& os, const StageBook::SwitchPlan& plan)
{
    os << "SwitchPlan(hide " << plan.hide << ", show " << plan.show << ", focus ";
    if (plan.focus)
        os << base::raw(*plan.focus);
    else
        os << "none";
    return os << ")";
}

std::ostream& operator<<(std::ostream& os, const StageBook::ReconcileResult& result)
{
    os << "ReconcileResult(assigned {";
    for (const auto& [window, stage] : result.assigned)
        os << " " << base::raw(window) << ": " << stage;
    return os << " }, hide " << result.hide << ", removed " << result.removed << ")";
}

} // namespace velmor
