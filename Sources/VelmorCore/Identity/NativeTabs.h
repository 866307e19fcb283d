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

template <class Handle, class Hash, class Equal, class LookFunction>
NativeTabs::Result<Handle> NativeTabs::resolve(
    const std::vector<Handle>& listed, const std::vector<Tracked<Handle>>& tracked, LookFunction&& look)
{
    using Group = std::size_t; // index into `tracked`

    // Every handle is looked at once at most; absent answers are remembered too.
    std::unordered_map<Handle, std::optional<Look>, Hash, Equal> looks;
    auto seen = [&](const Handle& handle) -> const std::optional<Look>& {
        auto found = looks.find(handle);
        if (found == looks.end())
            found = looks.emplace(handle, std::optional<Look>(look(handle))).first;
        return found->second;
    };

    // When a handle occurs in two groups, the later group wins.
    std::unordered_map<Handle, Group, Hash, Equal> frontIndex;
    std::unordered_map<Handle, Group, Hash, Equal> hiddenIndex;
    for (Group g = 0; g < tracked.size(); ++g) {
        frontIndex.insert_or_assign(tracked[g].front, g);
        for (const Handle& h : tracked[g].hidden)
            hiddenIndex.insert_or_assign(h, g);
    }

    const std::unordered_set<Handle, Hash, Equal> listedSet(listed.begin(), listed.end());
    auto isListed = [&](const Handle& h) { return listedSet.contains(h); };
    std::vector<bool> claimed(tracked.size(), false);
    std::vector<std::optional<Window<Handle>>> slots(listed.size());
    std::vector<std::vector<Handle>> absorbedMembers(tracked.size());
    const Equal equal {};

    auto newWindow = [](const Handle& h, std::optional<bool> tabbed) {
        return Window<Handle> { std::nullopt, h, {}, tabbed };
    };

    // Groups whose front is still listed keep their id without a look.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const auto found = frontIndex.find(listed[i]);
        if (found == frontIndex.end())
            continue;
        const Tracked<Handle>& group = tracked[found->second];
        claimed[found->second] = true;
        slots[i] = Window<Handle> { group.id, listed[i], group.hidden, std::nullopt };
    }

    // A lost group's front is alive but no longer listed and shows no tab bar:
    // a tab switch may have put another window of the group in front.
    std::vector<Group> lost;
    for (Group g = 0; g < tracked.size(); ++g) {
        if (claimed[g] || isListed(tracked[g].front))
            continue;
        const std::optional<Look>& front = seen(tracked[g].front);
        if (front && !front->minimized && front->tabs == 0)
            lost.push_back(g);
    }
    auto takeOver = [&](Group g, const Handle& h, std::vector<Handle> hidden) {
        claimed[g] = true;
        std::erase(lost, g);
        hidden.push_back(tracked[g].front);
        return Window<Handle> { tracked[g].id, h, std::move(hidden), true };
    };

    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (slots[i])
            continue;
        const Handle& h = listed[i];
        if (const auto found = hiddenIndex.find(h); found != hiddenIndex.end()) {
            const Group g = found->second;
            if (isListed(tracked[g].front)) {
                // A minimized hidden tab is still part of its group, not a window of its own.
                const std::optional<Look>& l = seen(h);
                if (l && l->minimized)
                    absorbedMembers[g].push_back(h);
                else
                    slots[i] = newWindow(h, std::nullopt);
            } else if (claimed[g]) {
                slots[i] = newWindow(h, std::nullopt);
            } else {
                std::vector<Handle> hidden;
                for (const Handle& other : tracked[g].hidden)
                    if (!equal(other, h))
                        hidden.push_back(other);
                slots[i] = takeOver(g, h, std::move(hidden));
            }
            continue;
        }
        const std::optional<Look>& l = seen(h);
        if (l && l->isTabGroup()) {
            if (const auto p = pickLost(lost, *l, tracked, seen)) {
                slots[i] = takeOver(*p, h, tracked[*p].hidden);
                continue;
            }
        }
        slots[i] = newWindow(h, l ? std::optional<bool>(l->tabs >= 2) : std::nullopt);
    }

    Result<Handle> result;
    for (auto& slot : slots)
        if (slot)
            result.windows.push_back(std::move(*slot));

    auto contains = [&](const std::vector<Handle>& list, const Handle& h) {
        return std::any_of(list.begin(), list.end(), [&](const Handle& x) { return equal(x, h); });
    };
    for (Group g = 0; g < tracked.size(); ++g) {
        if (absorbedMembers[g].empty())
            continue;
        const auto owner = std::find_if(result.windows.begin(), result.windows.end(),
            [&](const Window<Handle>& w) { return w.id == tracked[g].id; });
        if (owner == result.windows.end())
            continue;
        for (const Handle& member : absorbedMembers[g])
            if (!contains(owner->hidden, member))
                owner->hidden.push_back(member);
    }

    // No window is hidden behind another.
    std::unordered_set<Handle, Hash, Equal> fronts;
    for (const Window<Handle>& w : result.windows)
        fronts.insert(w.front);
    for (Window<Handle>& w : result.windows)
        std::erase_if(w.hidden, [&](const Handle& h) { return fronts.contains(h); });

    for (Group g = 0; g < tracked.size(); ++g) {
        if (claimed[g])
            continue;
        const std::optional<Look>& front = seen(tracked[g].front);
        if (!front)
            continue; // gone
        if (front->tabs != 0 || front->minimized) {
            result.kept.push_back(tracked[g].id);
            continue;
        }
        // A live tab-less front with the same frame as a listed tab group has been
        // merged into that group.
        const auto into = std::find_if(result.windows.begin(), result.windows.end(), [&](const Window<Handle>& w) {
            if (w.id == tracked[g].id)
                return false;
            const std::optional<Look>& l = seen(w.front);
            return l && l->isTabGroup() && sameFrame(l->frame, front->frame);
        });
        if (into == result.windows.end()) {
            result.kept.push_back(tracked[g].id);
        } else {
            into->hidden.push_back(tracked[g].front);
            result.absorbed.push_back(tracked[g].id);
        }
    }
    return result;
}

} // namespace velmor
