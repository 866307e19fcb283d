#pragma once
// Reconciles an application's listed windows with the native tab groups tracked
// at the previous scan, so that a tab switch keeps the group's window id instead
// of looking like one window closing and another opening. Pure and stateless;
// generic over the window handle (any value with a hash and an equality). Frames
// are screen points, top-left origin, y down.

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmor {

struct NativeTabs {
    // What is seen of one window handle now.
    struct Look {
        std::optional<base::Rect> frame; // none when it could not be read
        std::int64_t tabs = 0; // tabs in the window's tab bar; 0 without a tab bar
        bool minimized = false;

        bool isTabGroup() const { return tabs > 1; }

        friend bool operator==(const Look&, const Look&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Look& look);
    };

    // A tab group as the caller tracked it before this call.
    template <class Handle> struct Tracked {
        base::WindowId id {};
        Handle front; // the window that represented the group (the listed one)
        std::vector<Handle> hidden {}; // the group's other tabs, not listed
        bool tabbed = false; // last seen with a tab bar

        friend bool operator==(const Tracked&, const Tracked&) = default;
    };

    // One window (or tab group) of the result.
    template <class Handle> struct Window {
        std::optional<base::WindowId> id {}; // the tracked id it continues; none for a new window
        Handle front;
        std::vector<Handle> hidden {};
        std::optional<bool> tabbed {}; // none when this call did not establish it

        friend bool operator==(const Window&, const Window&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Window& w)
        {
            os << "{";
            if (w.id)
                os << *w.id;
            else
                os << "new";
            os << ", " << w.front << ", [";
            for (std::size_t i = 0; i < w.hidden.size(); ++i)
                os << (i ? ", " : "") << w.hidden[i];
            os << "], tabbed ";
            if (w.tabbed)
                os << (*w.tabbed ? "true" : "false");
            else
                os << "unknown";
            return os << "}";
        }
    };

    template <class Handle> struct Result {
        std::vector<Window<Handle>> windows {}; // in the order their fronts are listed
        std::vector<base::WindowId> kept {}; // tracked order
        std::vector<base::WindowId> absorbed {}; // tracked order

        friend bool operator==(const Result&, const Result&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Result& r)
        {
            os << "windows [";
            for (std::size_t i = 0; i < r.windows.size(); ++i)
                os << (i ? ", " : "") << r.windows[i];
            os << "] kept [";
            for (std::size_t i = 0; i < r.kept.size(); ++i)
                os << (i ? ", " : "") << r.kept[i];
            os << "] absorbed [";
            for (std::size_t i = 0; i < r.absorbed.size(); ++i)
                os << (i ? ", " : "") << r.absorbed[i];
            return os << "]";
        }
    };

    // Both present and min x, min y, width and height each within 1 point
    // (exactly 1 passes; a NaN difference fails).
    static bool sameFrame(const std::optional<base::Rect>& a, const std::optional<base::Rect>& b);

    // `look` maps a handle to its optional Look (none: the window no longer
    // exists). It stands for several slow reads of another application's window,
    // so it is called at most once per distinct handle, and only where a decision
    // needs it: a group whose front is still listed is settled without one.
    template <class Handle, class Hash = std::hash<Handle>, class Equal = std::equal_to<Handle>, class LookFunction>
    static Result<Handle> resolve(
        const std::vector<Handle>& listed, const std::vector<Tracked<Handle>>& tracked, LookFunction&& look);

private:
    template <class Handle, class Seen>
    static std::optional<std::size_t> pickLost(const std::vector<std::size_t>& candidates, const Look& forLook,
        const std::vector<Tracked<Handle>>& tracked, Seen& seen);

    // One call of `resolve`, in named steps over shared state.
    template <class Handle, class Hash, class Equal, class LookFunction> class Resolution;
};

template <class Handle, class Seen>
std::optional<std::size_t> NativeTabs::pickLost(const std::vector<std::size_t>& candidates, const Look& forLook,
    const std::vector<Tracked<Handle>>& tracked, Seen& seen)
{
    for (std::size_t c : candidates) {
        const std::optional<Look>& front = seen(tracked[c].front);
        if (sameFrame(front ? front->frame : std::nullopt, forLook.frame))
            return c;
    }
    std::optional<std::size_t> onlyTabbed;
    std::size_t tabbedCount = 0;
    for (std::size_t c : candidates) {
        if (tracked[c].tabbed) {
            ++tabbedCount;
            onlyTabbed = c;
        }
    }
    return tabbedCount == 1 ? onlyTabbed : std::nullopt;
}

template <class Handle, class Hash, class Equal, class LookFunction> class NativeTabs::Resolution {
public:
    using Group = std::size_t; // index into `tracked`

    Resolution(const std::vector<Handle>& listed, const std::vector<Tracked<Handle>>& tracked, LookFunction& look)
        : m_listed(listed)
        , m_tracked(tracked)
        , m_look(look)
        , m_listedSet(listed.begin(), listed.end())
        , m_claimed(tracked.size(), false)
        , m_slots(listed.size())
        , m_absorbedMembers(tracked.size())
    {
        // When a handle occurs in two groups, the later group wins.
        for (Group g = 0; g < tracked.size(); ++g) {
            m_frontIndex.insert_or_assign(tracked[g].front, g);
            for (const Handle& h : tracked[g].hidden)
                m_hiddenIndex.insert_or_assign(h, g);
        }
    }

    Result<Handle> run()
    {
        keepListedFronts();
        findLostGroups();
        placeListed();
        Result<Handle> result;
        for (auto& slot : m_slots)
            if (slot)
                result.windows.push_back(std::move(*slot));
        addAbsorbedMembers(result);
        dropHiddenFronts(result);
        settleUnclaimed(result);
        return result;
    }

private:
    // Every handle is looked at once at most; absent answers are remembered too.
    const std::optional<Look>& seen(const Handle& handle)
    {
        auto found = m_looks.find(handle);
        if (found == m_looks.end())
            found = m_looks.emplace(handle, std::optional<Look>(m_look(handle))).first;
        return found->second;
    }

    bool isListed(const Handle& h) const { return m_listedSet.contains(h); }

    static Window<Handle> newWindow(const Handle& h, std::optional<bool> tabbed)
    {
        return Window<Handle> { std::nullopt, h, {}, tabbed };
    }

    // Groups whose front is still listed keep their id without a look.
    void keepListedFronts()
    {
        for (std::size_t i = 0; i < m_listed.size(); ++i) {
            const auto found = m_frontIndex.find(m_listed[i]);
            if (found == m_frontIndex.end())
                continue;
            const Tracked<Handle>& group = m_tracked[found->second];
            m_claimed[found->second] = true;
            m_slots[i] = Window<Handle> { group.id, m_listed[i], group.hidden, std::nullopt };
        }
    }

    // A lost group's front is alive but no longer listed and shows no tab bar:
    // a tab switch may have put another window of the group in front.
    void findLostGroups()
    {
        for (Group g = 0; g < m_tracked.size(); ++g) {
            if (m_claimed[g] || isListed(m_tracked[g].front))
                continue;
            const std::optional<Look>& front = seen(m_tracked[g].front);
            if (front && !front->minimized && front->tabs == 0)
                m_lost.push_back(g);
        }
    }

    Window<Handle> takeOver(Group g, const Handle& h, std::vector<Handle> hidden)
    {
        m_claimed[g] = true;
        std::erase(m_lost, g);
        hidden.push_back(m_tracked[g].front);
        return Window<Handle> { m_tracked[g].id, h, std::move(hidden), true };
    }

    // Every listed handle not yet placed: a hidden tab of a tracked group, a tab
    // group that continues a lost one, or a new window.
    void placeListed()
    {
        const Equal equal {};
        for (std::size_t i = 0; i < m_listed.size(); ++i) {
            if (m_slots[i])
                continue;
            const Handle& h = m_listed[i];
            if (const auto found = m_hiddenIndex.find(h); found != m_hiddenIndex.end()) {
                const Group g = found->second;
                if (isListed(m_tracked[g].front)) {
                    // A minimized hidden tab is still part of its group, not a window of its own.
                    const std::optional<Look>& l = seen(h);
                    if (l && l->minimized)
                        m_absorbedMembers[g].push_back(h);
                    else
                        m_slots[i] = newWindow(h, std::nullopt);
                } else if (m_claimed[g]) {
                    m_slots[i] = newWindow(h, std::nullopt);
                } else {
                    std::vector<Handle> hidden;
                    for (const Handle& other : m_tracked[g].hidden)
                        if (!equal(other, h))
                            hidden.push_back(other);
                    m_slots[i] = takeOver(g, h, std::move(hidden));
                }
                continue;
            }
            const std::optional<Look>& l = seen(h);
            if (l && l->isTabGroup()) {
                if (const auto p = pickLost(m_lost, *l, m_tracked, *this)) {
                    m_slots[i] = takeOver(*p, h, m_tracked[*p].hidden);
                    continue;
                }
            }
            m_slots[i] = newWindow(h, l ? std::optional<bool>(l->tabs >= 2) : std::nullopt);
        }
    }

    // Minimized hidden tabs go back behind their group's window.
    void addAbsorbedMembers(Result<Handle>& result) const
    {
        const Equal equal {};
        auto contains = [&](const std::vector<Handle>& list, const Handle& h) {
            return std::any_of(list.begin(), list.end(), [&](const Handle& x) { return equal(x, h); });
        };
        for (Group g = 0; g < m_tracked.size(); ++g) {
            if (m_absorbedMembers[g].empty())
                continue;
            const auto owner = std::find_if(result.windows.begin(), result.windows.end(),
                [&](const Window<Handle>& w) { return w.id == m_tracked[g].id; });
            if (owner == result.windows.end())
                continue;
            for (const Handle& member : m_absorbedMembers[g])
                if (!contains(owner->hidden, member))
                    owner->hidden.push_back(member);
        }
    }

    // No window is hidden behind another.
    static void dropHiddenFronts(Result<Handle>& result)
    {
        std::unordered_set<Handle, Hash, Equal> fronts;
        for (const Window<Handle>& w : result.windows)
            fronts.insert(w.front);
        for (Window<Handle>& w : result.windows)
            std::erase_if(w.hidden, [&](const Handle& h) { return fronts.contains(h); });
    }

    // Groups nothing continued: gone, kept for later, or merged into a listed tab group.
    void settleUnclaimed(Result<Handle>& result)
    {
        for (Group g = 0; g < m_tracked.size(); ++g) {
            if (m_claimed[g])
                continue;
            const std::optional<Look>& front = seen(m_tracked[g].front);
            if (!front)
                continue; // gone
            if (front->tabs != 0 || front->minimized) {
                result.kept.push_back(m_tracked[g].id);
                continue;
            }
            // A live tab-less front with the same frame as a listed tab group has been
            // merged into that group.
            const auto into = std::find_if(result.windows.begin(), result.windows.end(), [&](const Window<Handle>& w) {
                if (w.id == m_tracked[g].id)
                    return false;
                const std::optional<Look>& l = seen(w.front);
                return l && l->isTabGroup() && sameFrame(l->frame, front->frame);
            });
            if (into == result.windows.end()) {
                result.kept.push_back(m_tracked[g].id);
            } else {
                into->hidden.push_back(m_tracked[g].front);
                result.absorbed.push_back(m_tracked[g].id);
            }
        }
    }

    const std::vector<Handle>& m_listed;
    const std::vector<Tracked<Handle>>& m_tracked;
    LookFunction& m_look;
    std::unordered_map<Handle, std::optional<Look>, Hash, Equal> m_looks;
    std::unordered_map<Handle, Group, Hash, Equal> m_frontIndex;
    std::unordered_map<Handle, Group, Hash, Equal> m_hiddenIndex;
    const std::unordered_set<Handle, Hash, Equal> m_listedSet;
    std::vector<bool> m_claimed;
    std::vector<std::optional<Window<Handle>>> m_slots;
    std::vector<std::vector<Handle>> m_absorbedMembers;
    std::vector<Group> m_lost;

public:
    // For `pickLost`, which asks for looks as a function.
    const std::optional<Look>& operator()(const Handle& handle) { return seen(handle); }
};

template <class Handle, class Hash, class Equal, class LookFunction>
NativeTabs::Result<Handle> NativeTabs::resolve(
    const std::vector<Handle>& listed, const std::vector<Tracked<Handle>>& tracked, LookFunction&& look)
{
    return Resolution<Handle, Hash, Equal, std::remove_reference_t<LookFunction>>(listed, tracked, look).run();
}

} // namespace velmor
