/*
 * Exercises the matching of currently listed windows with the tab groups tracked earlier, where
 * one group has a front window and a list of hidden tabs. The resolver receives the listed
 * handles, the tracked groups and a callback that looks at a window. It returns the listed windows
 * with the group each one carries, then the ids of unlisted groups to keep, then the ids of groups
 * absorbed into another. Handles are single letters here, and the fixture counts the looks, since
 * a look may reach into another application.
 */
#include "VelmorCore/Identity/NativeTabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using base::Rect;
using base::WindowId;
using velmor::NativeTabs;

namespace {

using Look = NativeTabs::Look;
using Tracked = NativeTabs::Tracked<char>;
using Window = NativeTabs::Window<char>;
using Result = NativeTabs::Result<char>;

const Rect home { 100, 100, 800, 600 };
// Differs from the other frame by far more than the one-point tolerance, so a group placed here
// cannot match by frame by accident.
const Rect elsewhere { 400, 300, 500, 400 };

Look plain(Rect frame = home)
{
    return Look { frame, 0, false };
}
// Only a count above 1 makes a window tabbed; a tab bar with a single tab is treated like none.
Look tabBar(std::int64_t tabs, Rect frame = home)
{
    return Look { frame, tabs, false };
}
Look minimized(Rect frame = home)
{
    return Look { frame, 0, true };
}

// Each letter of the hidden text becomes one handle, so group(7, 'A', "BC") is group 7 with A in
// front and B and C hidden.
Tracked group(std::uint64_t id, char front, std::string hidden, bool tabbed = false)
{
    return Tracked { WindowId { id }, front, { hidden.begin(), hidden.end() }, tabbed };
}

// The tab state stays unset where the front is still listed, even when the group was tracked as
// tabbed. It is set when another window takes the group over.
Window kept(std::uint64_t id, char front, std::string hidden, std::optional<bool> tabbed = std::nullopt)
{
    return Window { WindowId { id }, front, { hidden.begin(), hidden.end() }, tabbed };
}

// Has no id because no tracked group was found for the window.
Window fresh(char front, std::optional<bool> tabbed = std::nullopt)
{
    return Window { std::nullopt, front, {}, tabbed };
}

std::vector<WindowId> ids(std::initializer_list<std::uint64_t> raw)
{
    std::vector<WindowId> out;
    for (auto r : raw)
        out.push_back(WindowId { r });
    return out;
}

// The windows that exist now, and how often each handle was looked at.
struct Screen {
    std::map<char, Look> alive;
    std::map<char, int> asked;

    Result resolve(const std::string& listed, const std::vector<Tracked>& tracked)
    {
        return NativeTabs::resolve(
            std::vector<char>(listed.begin(), listed.end()), tracked, [this](char h) -> std::optional<Look> {
                // Counted before the search, so looks at windows that no longer exist are counted
                // too.
                ++asked[h];
                const auto found = alive.find(h);
                // No value tells the resolver that the window is gone, which is different from a
                // window without tabs.
                return found == alive.end() ? std::nullopt : std::optional<Look>(found->second);
            });
    }
};

} // namespace

TEST(NativeTabs, WithoutTrackedGroupsEveryListedWindowIsNew)
{
    Screen screen { { { 'A', tabBar(3) }, { 'B', plain() }, { 'C', tabBar(1) } }, {} };
    // D is listed but gone by the time it is looked at: its tab state stays unknown.
    const Result result = screen.resolve("ABCD", {});
    EXPECT_EQ(result, (Result { { fresh('A', true), fresh('B', false), fresh('C', false), fresh('D') }, {}, {} }));
}

TEST(NativeTabs, NothingListedKeepsTheGroupsThatStillExist)
{
    Screen screen { { { 'A', plain() }, { 'C', tabBar(2) } }, {} };
    // B is not alive, so group 2 is in neither id list. With nothing listed, A is kept although it
    // is neither minimized nor tabbed.
    const Result result = screen.resolve("", { group(1, 'A', "X"), group(2, 'B', ""), group(3, 'C', "") });
    EXPECT_EQ(result, (Result { {}, ids({ 1, 3 }), {} }));
}

TEST(NativeTabs, ReconcilesTabGroupsWithTheListedWindows)
{
    struct Row {
        const char* name;
        std::map<char, Look> alive;
        std::string listed;
        std::vector<Tracked> tracked;
        Result expected;
    };
    // A listed front keeps its group, and a listed hidden tab takes over a group whose front is
    // not listed. The old front then goes to the end of the hidden list: front A with "BC" becomes
    // front B with "CA". A tabbed window that is still unmatched looks among the lost groups,
    // first by frame, then for one tracked as tabbed. That flag decides only when a single lost
    // group has it; with two or none the window becomes a new group, as a guess could attach the
    // wrong id.
    const Row rows[] = {
        { "tab switch: the newly selected tab carries the group",
            { { 'A', plain() }, { 'B', tabBar(3) }, { 'C', plain() } }, "B", { group(7, 'A', "BC") },
            { { kept(7, 'B', "CA", true) }, {}, {} } },
        { "front still listed: kept whatever its tab bar shows now", { { 'A', plain() } }, "A",
            { group(7, 'A', "B", true) }, { { kept(7, 'A', "B") }, {}, {} } },
        { "tab pulled out: it leaves the hidden list as a front of its own", { { 'A', plain() }, { 'B', plain() } },
            "AB", { group(7, 'A', "B") }, { { kept(7, 'A', ""), fresh('B') }, {}, {} } },
        { "minimized hidden tab listed: still part of its group", { { 'A', plain() }, { 'B', minimized() } }, "AB",
            { group(7, 'A', "B") }, { { kept(7, 'A', "B") }, {}, {} } },
        { "two hidden tabs listed while the front is not: the first takes the group",
            { { 'A', plain() }, { 'B', tabBar(2) }, { 'C', plain() } }, "BC", { group(7, 'A', "BC") },
            { { kept(7, 'B', "A", true), fresh('C') }, {}, {} } },
        { "lost group found by frame", { { 'A', plain(home) }, { 'X', tabBar(3, home.offsetBy(1, -1)) } }, "X",
            { group(3, 'A', "") }, { { kept(3, 'X', "A", true) }, {}, {} } },
        { "lost group found by its flag when no frame matches",
            { { 'A', plain(elsewhere) }, { 'B', plain(elsewhere) }, { 'X', tabBar(2) } }, "X",
            { group(1, 'A', ""), group(2, 'B', "Q", true) }, { { kept(2, 'X', "QB", true) }, ids({ 1 }), {} } },
        { "two tabbed lost groups and no frame: a new tab group",
            { { 'A', plain(elsewhere) }, { 'B', plain(elsewhere) }, { 'X', tabBar(2) } }, "X",
            { group(1, 'A', "", true), group(2, 'B', "", true) }, { { fresh('X', true) }, ids({ 1, 2 }), {} } },
        { "no tabbed lost group and no frame: a new tab group",
            { { 'A', plain(elsewhere) }, { 'B', plain(elsewhere) }, { 'X', tabBar(2) } }, "X",
            { group(1, 'A', ""), group(2, 'B', "") }, { { fresh('X', true) }, ids({ 1, 2 }), {} } },
        { "a window without a tab bar never takes a lost group", { { 'A', plain() }, { 'X', tabBar(1) } }, "X",
            { group(1, 'A', "", true) }, { { fresh('X', false) }, ids({ 1 }), {} } },
        { "unlisted fronts that are minimized or show a tab bar are kept; a gone one is dropped",
            { { 'A', minimized() }, { 'B', tabBar(2) } }, "",
            { group(1, 'A', ""), group(2, 'B', ""), group(3, 'C', "") }, { {}, ids({ 1, 2 }), {} } },
        { "an unlisted front merged into a listed tab group of the same frame is absorbed",
            { { 'A', plain(home.offsetBy(1, 1)) }, { 'B', tabBar(2) } }, "B", { group(2, 'B', ""), group(5, 'A', "") },
            { { kept(2, 'B', "A") }, {}, ids({ 5 }) } },
        { "an unlisted front 1.01 points off a listed tab group is kept",
            { { 'A', plain(home.offsetBy(1.01, 0)) }, { 'B', tabBar(2) } }, "B",
            { group(2, 'B', ""), group(5, 'A', "") }, { { kept(2, 'B', "") }, ids({ 5 }), {} } },
        { "a handle in two groups belongs to the later one",
            { { 'A', plain(elsewhere) }, { 'B', plain() }, { 'C', tabBar(2) } }, "C",
            { group(1, 'A', "C"), group(2, 'B', "C") }, { { kept(2, 'C', "B", true) }, ids({ 1 }), {} } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen { row.alive, {} };
        // The whole result is compared, so a group wrongly kept or absorbed fails a row even when
        // the windows are right.
        EXPECT_EQ(screen.resolve(row.listed, row.tracked), row.expected);
    }
}

TEST(NativeTabs, LooksAtEachHandleOnceAndOnlyWhenNeeded)
{
    // Fronts still listed are settled without reading another application's window.
    Screen settled { { { 'A', tabBar(2) }, { 'B', plain() } }, {} };
    settled.resolve("AB", { group(1, 'A', "C"), group(2, 'B', "") });
    // Any look would have created an entry, so an empty map proves that none took place, not even
    // for the hidden C.
    EXPECT_TRUE(settled.asked.empty());

    // Lost groups, a pick among them and the final absorption search all need
    // the same fronts: each is still read once.
    Screen busy { { { 'A', plain(elsewhere) }, { 'B', plain(elsewhere) }, { 'D', plain(home) }, { 'X', tabBar(2) },
                      { 'Y', tabBar(3) } },
        {} };
    // X and Y both sit at the home frame. X comes first and takes group 3, whose front D has that
    // frame. Y finds no frame left and takes group 2, the only remaining one flagged as tabbed. A
    // still exists, so group 1 is kept, while E is gone and group 4 is dropped.
    const Result result
        = busy.resolve("XY", { group(1, 'A', ""), group(2, 'B', "", true), group(3, 'D', ""), group(4, 'E', "") });
    EXPECT_EQ(result, (Result { { kept(3, 'X', "D", true), kept(2, 'Y', "B", true) }, ids({ 1 }), {} }));
    for (const auto& [handle, count] : busy.asked) {
        SCOPED_TRACE(std::string(1, handle));
        EXPECT_EQ(count, 1);
    }
    // The six are the two listed windows and the four tracked fronts, including E, which does not
    // exist but has to be looked at to learn that.
    EXPECT_EQ(busy.asked.size(), 6u);
}

namespace {

// Two references to one window compare and hash alike although they are
// distinct values, as the platform's window elements do.
struct Element {
    char window;
    // Takes no part in hash or equality, so it shows which of two equal references ended up in the
    // result.
    int copy;
};
struct ElementHash {
    // Has to use the window alone: elements that compare equal must hash alike, or a lookup with
    // another reference would miss.
    std::size_t operator()(const Element& e) const { return std::hash<char> {}(e.window); }
};
struct ElementEqual {
    bool operator()(const Element& a, const Element& b) const { return a.window == b.window; }
};

} // namespace

TEST(NativeTabs, UsesTheHandlesOwnHashAndEquality)
{
    using ElementTracked = NativeTabs::Tracked<Element>;
    std::map<char, int> asked;
    auto look = [&](const Element& e) -> std::optional<Look> {
        ++asked[e.window];
        return e.window == 'B' ? tabBar(2) : plain();
    };
    // The tracked front A and the listed A are different references to one window.
    const std::vector<ElementTracked> tracked { { WindowId { 7 }, Element { 'A', 1 }, { Element { 'B', 1 } }, false },
        { WindowId { 8 }, Element { 'C', 1 }, { Element { 'D', 1 } }, false } };
    // Hash and equality are passed explicitly because Element defines neither itself.
    const auto result = NativeTabs::resolve<Element, ElementHash, ElementEqual>(
        { Element { 'A', 2 }, Element { 'D', 2 } }, tracked, look);
    ASSERT_EQ(result.windows.size(), 2u);
    EXPECT_EQ(result.windows[0].id, WindowId { 7 });
    // The listed reference, copy 2, replaces the tracked one, copy 1, as the front of the group.
    EXPECT_EQ(result.windows[0].front.copy, 2);
    ASSERT_EQ(result.windows[0].hidden.size(), 1u);
    EXPECT_EQ(result.windows[0].hidden[0].window, 'B');
    // D takes its group over; the group's other handles are compared with the same equality.
    EXPECT_EQ(result.windows[1].id, WindowId { 8 });
    ASSERT_EQ(result.windows[1].hidden.size(), 1u);
    EXPECT_EQ(result.windows[1].hidden[0].window, 'C');
    // Only C, the tracked front that is no longer listed, is looked at. A, B and D are settled by
    // comparing handles.
    EXPECT_EQ(asked, (std::map<char, int> { { 'C', 1 } }));
}

TEST(NativeTabs, SameFrameAllowsOnePointInEveryEdge)
{
    struct Row {
        const char* name;
        std::optional<Rect> a, b;
        bool same;
    };
    // The tolerance applies to x, y, width and height separately, not to the far edges: in the row
    // where every value is off by 1 the right edges are 900 and 902, yet the frames match. A
    // negative size is turned around first, so x 900 with width -800 reads as x 100 with width
    // 800. An unknown frame matches nothing, not even another unknown one.
    const Row rows[] = {
        { "either frame unknown", home, std::nullopt, false },
        { "both unknown", std::nullopt, std::nullopt, false },
        { "every value off by exactly 1", home, Rect(101, 99, 801, 599), true },
        { "x off by 1.01", home, Rect(101.01, 100, 800, 600), false },
        { "height off by 1.01", home, Rect(100, 100, 800, 601.01), false },
        { "not a number", home, Rect(NAN, 100, 800, 600), false },
        { "negative sizes read standardised", Rect(900, 700, -800, -600), home, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NativeTabs::sameFrame(row.a, row.b), row.same);
        // Swapping the arguments must not change the answer, so each row is checked both ways.
        EXPECT_EQ(NativeTabs::sameFrame(row.b, row.a), row.same);
    }
}
