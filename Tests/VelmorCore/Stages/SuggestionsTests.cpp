/*
 * Checks how a list of open windows becomes a ranked list of suggested stages. Folders and names
 * taken from titles and documents group windows into projects, and windows left over are gathered
 * into Build, Browse and Comms. The result is then cut to the limit and its names are made
 * distinct. The helpers build windows with chosen IDs and replace the project root lookup, so the
 * outcome depends only on the arguments.
 */
#include "VelmorCore/Stages/Suggestions.h"

#include <gtest/gtest.h>

using base::WindowId;
using velmor::StageSuggester;
using velmor::StageSuggestion;
using velmor::SuggestionWindow;
using Kind = StageSuggestion::Kind;
using Ids = std::vector<WindowId>;
using Names = std::vector<std::string>;

namespace {

const char* const home = "/Users/ann";
const char* const terminal = "com.apple.Terminal";
const char* const editor = "com.microsoft.VSCode";
const char* const browser = "com.google.Chrome";
const char* const mail = "com.apple.mail";

// The document is optional; when given, its folder is a further source of path signals besides the
// title.
SuggestionWindow window(
    std::uint64_t id, const char* bundleID, const char* title, std::optional<std::string> document = std::nullopt)
{
    return SuggestionWindow { WindowId { id }, velmor::WindowSignature(bundleID, title, std::move(document)) };
}

Ids ids(std::initializer_list<std::uint64_t> raw)
{
    Ids out;
    for (std::uint64_t r : raw)
        out.push_back(WindowId { r });
    return out;
}

// Answers that no folder is a project root, which leaves the grouping to the folders and names
// that the windows themselves supply.
bool noRoots(const std::string&)
{
    return false;
}

// The default limit of 10 is above the number of suggestions that any test here produces, so the
// cut has an effect only where a smaller limit is passed.
std::vector<StageSuggestion> suggest(const std::vector<SuggestionWindow>& windows, int maxStages = 10)
{
    return StageSuggester::suggest(windows, home, maxStages, noRoots);
}

Names names(const std::vector<StageSuggestion>& suggestions)
{
    Names out;
    for (const StageSuggestion& s : suggestions)
        out.push_back(s.name);
    return out;
}

// Two terminals in a folder of their own under ~/Code.
std::vector<SuggestionWindow> project(std::uint64_t firstId, const std::string& folder, int count = 2)
{
    // IDs count up from `firstId`: `project(10, "beta", 4)` takes 10 to 13. Projects joined in one
    // list need ranges that do not overlap, since a repeated ID counts as the same window.
    std::vector<SuggestionWindow> out;
    for (int i = 0; i < count; ++i)
        out.push_back(window(firstId + static_cast<std::uint64_t>(i), terminal, ("~/Code/" + folder).c_str()));
    return out;
}

// Keeps the order of the parts, which matters because window IDs are expected in list order.
std::vector<SuggestionWindow> joined(std::initializer_list<std::vector<SuggestionWindow>> parts)
{
    std::vector<SuggestionWindow> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST(StageSuggester, WindowsOfOneFolderFormAProject)
{
    // The third window has no path in its title. Its document lies in `app/lib`, and it joins
    // through the shared ancestor `app`. The ID keeps the full path, while the description
    // shortens it with a tilde.
    const auto result = suggest({
        window(1, terminal, "~/Code/app"),
        window(2, terminal, "~/Code/app"),
        window(3, editor, "x.c \xE2\x80\x94 app", "/Users/ann/Code/app/lib/x.c"),
    });
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0],
        (StageSuggestion {
            "project:path:/Users/ann/Code/app", "app", Kind::project, "Windows in ~/Code/app", ids({ 1, 2, 3 }) }));
}

TEST(StageSuggester, ASingleWindowMakesNoProjectButKeepsItsCategory)
{
    // A project needs at least two windows, so the folder `shop` is not suggested, but the window
    // is not lost: it falls to its category.
    const auto result = suggest({ window(1, editor, "x.c", "/Users/ann/Code/shop/x.c") });
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0],
        (StageSuggestion { "category:build", "Build", Kind::build, "Code editors, Xcode and terminals", ids({ 1 }) }));
}

TEST(StageSuggester, NamesClusterOnlyWhenANonBrowserWindowSeedsThem)
{
    // The browser title yields `widgets` from `ann/widgets`, and the terminal supplies the same
    // name, which allows the cluster.
    const auto seeded = suggest({
        window(1, terminal, "widgets"),
        window(2, browser, "ann/widgets - Google Chrome"),
    });
    ASSERT_EQ(seeded.size(), 1u);
    EXPECT_EQ(seeded[0],
        (StageSuggestion { "project:name:widgets", "widgets", Kind::project,
            "Windows named \xE2\x80\x9Cwidgets\xE2\x80\x9D", ids({ 1, 2 }) }));

    // Both pages name the same repository, but no other kind of window confirms it, so they stay
    // ordinary browser windows.
    const auto browsersOnly = suggest({
        window(1, browser, "ann/widgets - Google Chrome"),
        window(2, browser, "ann/widgets: Issues - Google Chrome"),
    });
    ASSERT_EQ(browsersOnly.size(), 1u);
    EXPECT_EQ(browsersOnly[0].id, "category:browse");
}

TEST(StageSuggester, ANameMatchingAFolderJoinsTheFolderCluster)
{
    // Windows 3 and 4 could form a cluster by name alone. As `Shop` equals the folder's last
    // component when case is ignored, they join it instead of making a second project.
    const auto result
        = suggest(joined({ project(1, "shop"), { window(3, terminal, "Shop"), window(4, terminal, "Shop") } }));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, "project:path:/Users/ann/Code/shop");
    EXPECT_EQ(result[0].windowIDs, ids({ 1, 2, 3, 4 }));
}

TEST(StageSuggester, ProjectRootsComeFromTheCallerFirst)
{
    std::vector<std::string> asked;
    // The callback records each folder it is asked about, so both the order of the questions and
    // the point where they stop can be checked. `shop` appears twice because each window is
    // resolved by itself.
    const auto result
        = StageSuggester::suggest({ window(1, terminal, "~/Code/shop/web"), window(2, terminal, "~/Code/shop/server") },
            home, 10, [&](const std::string& folder) {
                asked.push_back(folder);
                return folder == "/Users/ann/Code/shop";
            });
    // Meaningful folders only, deepest first, until one answers.
    EXPECT_EQ(asked,
        Names({ "/Users/ann/Code/shop/web", "/Users/ann/Code/shop", "/Users/ann/Code/shop/server",
            "/Users/ann/Code/shop" }));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, "project:path:/Users/ann/Code/shop");
}

TEST(StageSuggester, AGenericFolderStandsForTheProjectAboveIt)
{
    // The document's folder is shared by no other window: its generic leaf is climbed.
    const auto result = suggest({
        window(1, editor, "a.md", "/Users/ann/Code/shop/docs/a.md"),
        window(2, terminal, "shop"),
    });
    ASSERT_EQ(result.size(), 1u);
    // `docs` is climbed to `shop`, whose last component then matches the name of the terminal
    // window. Without the climb the two windows would have nothing in common.
    EXPECT_EQ(result[0].id, "project:path:/Users/ann/Code/shop");
    EXPECT_EQ(result[0].windowIDs, ids({ 1, 2 }));
    // Generic leaves are climbed repeatedly, here past `tests` and `docs`. The empty result below
    // means that the folder was not generic, so there was nothing to climb.
    EXPECT_EQ(StageSuggester::degeneric("/Users/ann/Code/shop/docs/tests", home), "/Users/ann/Code/shop");
    EXPECT_EQ(StageSuggester::degeneric("/Users/ann/Code/app", home), std::nullopt);
}

TEST(StageSuggester, AContainerFolderGivesNoPathSignal)
{
    const auto result = suggest({
        window(1, editor, "x.c", "/Users/ann/Code/app/src/x.c"),
        window(2, editor, "y.c", "/Users/ann/Code/app/src/y.c"),
    });
    // Both documents lie in the same `src` folder, yet sharing it is not enough for a project, and
    // the two windows are left to Build.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, "category:build");
}

TEST(StageSuggester, CategoriesSweepOnlyUnclusteredWindows)
{
    // The project is cut by the limit, but its windows stay out of Build.
    const auto windows = joined({ project(1, "shop"), { window(3, browser, "News"), window(4, editor, "notes") } });
    // With room for two, the two categories take both places. Build then holds only window 4:
    // terminals 1 and 2 already belong to the project that was cut.
    const auto result = suggest(windows, 2);
    EXPECT_EQ(names(result), Names({ "Build", "Browse" }));
    EXPECT_EQ(result[0].windowIDs, ids({ 4 }));
}

TEST(StageSuggester, ABrowserShowingMailIsComms)
{
    const auto result = suggest({ window(1, browser, "Inbox - Gmail"), window(2, mail, "Inbox") });
    ASSERT_EQ(result.size(), 1u);
    // The mail site in the title outweighs the browser's own category, so no Browse suggestion
    // remains.
    EXPECT_EQ(result[0].id, "category:comms");
    EXPECT_EQ(result[0].windowIDs, ids({ 1, 2 }));
}

TEST(StageSuggester, TheCutKeepsRoomForCategories)
{
    const auto windows
        = joined({ project(1, "alpha", 5), project(10, "beta", 4), project(20, "gamma", 3), project(30, "delta", 2),
            { window(40, editor, "notes"), window(41, browser, "News"), window(42, mail, "Inbox") } });
    struct Row {
        const char* name;
        int maxStages;
        Names names;
    };
    // Categories are given their places first. With a limit of 5, three go to them and two to the
    // largest projects, `alpha` with five windows and `beta` with four. With a limit of 2, no
    // project fits and the last category is cut as well.
    const Row rows[] = {
        { "nothing wanted", 0, {} },
        { "a negative limit", -3, {} },
        { "fewer than the categories", 2, { "Build", "Browse" } },
        { "projects fill what is left", 5, { "alpha", "beta", "Build", "Browse", "Comms" } },
        { "room for everything", 9, { "alpha", "beta", "gamma", "delta", "Build", "Browse", "Comms" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names(suggest(windows, row.maxStages)), row.names);
    }
}

TEST(StageSuggester, EqualCountsAreOrderedByNameIgnoringCase)
{
    // Four windows put `zeta` first although it is listed last. The other two have three each, so
    // the name decides and `Alpha` moves ahead of `beta`.
    const auto windows = joined({ project(1, "beta", 3), project(10, "Alpha", 3), project(20, "zeta", 4) });
    EXPECT_EQ(names(suggest(windows)), Names({ "zeta", "Alpha", "beta" }));
}

TEST(StageSuggester, NamesAreMadeUniqueIgnoringCase)
{
    // The three folders are distinct paths, so they stay separate projects even though their names
    // differ only in case. Later ones get a number and keep their own spelling.
    const auto windows = joined({ project(1, "App"), project(10, "app"),
        { window(20, terminal, "~/Work/APP"), window(21, terminal, "~/Work/APP") } });
    EXPECT_EQ(names(suggest(windows)), Names({ "App", "app 2", "APP 3" }));
}

TEST(StageSuggester, NamesOfSymbolsAloneDoNotClusterUnrelatedWindows)
{
    // Both names normalise to nothing; they must not count as the same name.
    const auto result
        = suggest({ window(1, terminal, "\xE2\x98\x85\xE2\x98\x85"), window(2, terminal, "\xE2\x9C\x93\xE2\x9C\x93") });
    // `isGenericName` lets such symbols through, so the empty normalised form has to be excluded
    // on its own. The terminals then fall to Build.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, "category:build");
}

TEST(StageSuggester, AWindowListedTwiceIsNoProjectOfItsOwn)
{
    // Windows are counted by ID and not by entry: two entries with ID 1 are one window, below the
    // minimum for a project, and the category lists it once.
    const auto result = suggest({ window(1, terminal, "~/Code/shop"), window(1, terminal, "~/Code/shop") });
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, "category:build");
    EXPECT_EQ(result[0].windowIDs, ids({ 1 }));
}

TEST(StageSuggester, NoWindowsNoSuggestions)
{
    EXPECT_TRUE(suggest({}).empty());
}

TEST(StageSuggester, NamingHelpers)
{
    struct Row {
        const char* name;
        const char* in;
        const char* out;
    };
    // The cut comes before the final trim: in the fourth row the 28th character is the blank,
    // which is then removed. If trimming leaves nothing, the input is returned with its blanks, so
    // a name does not become empty.
    const Row rows[] = {
        { "underscores and hyphens become spaces", "  --my_cool-app ", "my cool app" },
        { "kept when the name has a space", "my_app two", "my_app two" },
        { "cut to 28 characters", "abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz12" },
        { "trimmed after the cut", "aaaaaaaaaaaaaaaaaaaaaaaaaaa bbb", "aaaaaaaaaaaaaaaaaaaaaaaaaaa" },
        { "nothing left: the name as passed", " !!! ", " !!! " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StageSuggester::displayName(row.in), row.out);
    }
    EXPECT_EQ(StageSuggester::abbreviate("/Users/ann/Code", home), "~/Code");
    EXPECT_EQ(StageSuggester::abbreviate("/Users/ann", home), "~");
    // The home folder must match as a whole component; `/Users/anna` merely begins with the same
    // letters.
    EXPECT_EQ(StageSuggester::abbreviate("/Users/anna/x", home), "/Users/anna/x");
    // The list starts with the path itself and goes upwards, leaving out the root, so a search
    // through it meets the deepest folder first.
    EXPECT_EQ(StageSuggester::ancestors("/a/b/c"), Names({ "/a/b/c", "/a/b", "/a" }));
    EXPECT_EQ(StageSuggester::ancestors("a/b"), Names({ "a/b", "a" }));
    EXPECT_TRUE(StageSuggester::ancestors("/").empty());
    // The order comes from the window list and not from the IDs passed: 3, 1, 9 becomes 1, 3. ID 9
    // belongs to no window and is dropped.
    EXPECT_EQ(
        StageSuggester::order(ids({ 3, 1, 9 }), { window(1, mail, ""), window(2, mail, ""), window(3, mail, "") }),
        ids({ 1, 3 }));
}
