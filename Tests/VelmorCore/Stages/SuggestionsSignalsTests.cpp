/*
 * Checks the pieces that turn window titles, bundle IDs and paths into signals for stage
 * suggestions, each by itself and without real windows. Titles are cut into segments, and the
 * terminal, browser and editor readers take names, paths or a comms flag from them. Further checks
 * decide whether a folder or a name says enough to group by, and the string operations on paths
 * lie beneath that. The tests are mainly tables of input and expected output, and the order within
 * an expected list matters.
 */
#include "VelmorCore/Stages/Suggestions.h"
#include "VelmorCore/Stages/SuggestionsText.h"

#include <gtest/gtest.h>

using velmor::PathString;
using velmor::StageSuggester;
using Kind = velmor::StageSuggestion::Kind;
using Strings = std::vector<std::string>;

namespace {

// A fixed home and user, so that expansions such as `~/Code/app` to `/Users/ann/Code/app` do not
// depend on the account running the tests.
const char* const home = "/Users/ann";

} // namespace

TEST(StageSuggesterTables, HoldTheirEntries)
{
    // The counts reveal an entry lost or added by accident, but not one replaced by another. A
    // deliberate change to a table needs its number changed here too.
    EXPECT_EQ(StageSuggester::commsApps().size(), 23u);
    EXPECT_EQ(StageSuggester::terminalApps().size(), 11u);
    EXPECT_EQ(StageSuggester::editorApps().size(), 13u);
    EXPECT_EQ(StageSuggester::buildApps().size(), 8u);
    EXPECT_EQ(StageSuggester::browserApps().size(), 16u);
    EXPECT_EQ(StageSuggester::containerNames().size(), 45u);
    EXPECT_EQ(StageSuggester::genericLeaves().size(), 37u);
    EXPECT_EQ(StageSuggester::shellAndNoiseNames().size(), 34u);
    EXPECT_EQ(StageSuggester::commsSites().size(), 14u);
}

TEST(StageSuggesterTables, KindsReadOnlyTheirRawValues)
{
    // Converting to the raw value and back must give the same kind. The near misses below show
    // that case matters and that empty text is no kind.
    for (Kind kind : velmor::StageSuggestion::allKinds)
        EXPECT_EQ(velmor::StageSuggestion::kindFromRaw(velmor::StageSuggestion::rawValue(kind)), kind);
    EXPECT_EQ(velmor::StageSuggestion::kindFromRaw("Build"), std::nullopt);
    EXPECT_EQ(velmor::StageSuggestion::kindFromRaw(""), std::nullopt);
}

TEST(StageSuggesterSignals, CategoryOfAnApplication)
{
    struct Row {
        const char* bundleID;
        // Empty when the application belongs to no category, which is an ordinary result and not
        // an error.
        std::optional<Kind> kind;
    };
    const Row rows[] = {
        { "com.jetbrains.goland", Kind::build },
        { "com.google.android.studio.preview", Kind::build },
        { "com.apple.Terminal", Kind::build },
        { "com.docker.docker", Kind::build },
        { "com.apple.mail", Kind::comms },
        { "org.mozilla.firefox", Kind::browse },
        { "com.apple.safari", std::nullopt }, // tables are case-sensitive
        { "org.example.unknown", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundleID);
        EXPECT_EQ(StageSuggester::category(row.bundleID), row.kind);
    }
}

TEST(StageSuggesterSignals, NormalizeKeepsLettersAndNumbers)
{
    // Letters are lowered, while the hyphen and the blank vanish, so `My-App 2` and `myapp2` count
    // as the same name.
    EXPECT_EQ(StageSuggester::normalize("My-App 2"), "myapp2");
    // The expected text is split in two because a hex escape takes in all hex digits that follow:
    // `b` and `a` would otherwise become part of it.
    EXPECT_EQ(StageSuggester::normalize("Caf\xC3\xA9_Bar"),
        "caf\xC3\xA9"
        "bar");
    // A decomposed accent is one letter with its mark, composed on the way.
    EXPECT_EQ(StageSuggester::normalize("Cafe\xCC\x81"), "caf\xC3\xA9");
    // A name made of symbols normalises to nothing. Callers must not treat two such empty results
    // as equal names.
    EXPECT_EQ(StageSuggester::normalize("\xE2\x98\x85 !"), "");
}

TEST(StageSuggesterSignals, SegmentsCutAtTheUsualSeparators)
{
    struct Row {
        const char* name;
        const char* title;
        Strings segments;
    };
    // Segments are trimmed and empty ones dropped, so a title of separators gives an empty list.
    // The colon in `C: D` cuts with no blank before it, whereas `a |b` stays whole because the bar
    // lacks a blank after it.
    const Row rows[] = {
        { "every separator", "A \xE2\x80\x94 B | C: D", { "A", "B", "C", "D" } },
        { "en dash and middle dot", "A \xE2\x80\x93 B \xC2\xB7 C", { "A", "B", "C" } },
        { "separators and blanks only", " \xE2\x80\x94  - \t", {} },
        { "a bar needs blanks on both sides", "a |b", { "a |b" } },
        { "a colon inside brackets cuts too", "App [SSH: box]", { "App [SSH", "box]" } },
        { "a hyphen without blanks stays", "my-app", { "my-app" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StageSuggester::segments(row.title), row.segments);
    }
}

TEST(StageSuggesterSignals, PathTokensAreAbsoluteStandardisedPaths)
{
    struct Row {
        const char* name;
        const char* title;
        Strings paths;
    };
    // In the dots row, the doubled slash and `.` disappear and `..` removes `b`, leaving
    // `/tmp/a/c`. Punctuation directly after a path, as in `/a:`, is not part of it.
    const Row rows[] = {
        { "tilde and trailing slash", "zsh ~/Code/app/ (main)", { "/Users/ann/Code/app" } },
        { "a lone slash or tilde", "/ ~ x", {} },
        { "dots resolved, repeated slashes dropped", "vim /tmp//a/./b/../c", { "/tmp/a/c" } },
        { "duplicates kept in title order", "/a: /b | /a", { "/a", "/b", "/a" } },
        { "a tilde of another user is no path", "~bob/x", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StageSuggester::pathTokens(row.title, home), row.paths);
    }
}

TEST(StageSuggesterSignals, TerminalNamesSkipPathsSizesHostsAndPhrases)
{
    // The title has five segments. The window size, the three-word phrase and `ann@box` are
    // dropped, `~/src` goes to the paths, and `my app (zsh)` loses its bracketed part and remains
    // as the only name.
    const auto signals = StageSuggester::terminalSignals(
        "80\xC3\x97"
        "24 \xE2\x80\x94 ~/src \xE2\x80\x94 one two three \xE2\x80\x94 ann@box \xE2\x80\x94 my app (zsh)",
        home, "ann");
    EXPECT_EQ(signals.names, Strings({ "my app" }));
    EXPECT_EQ(signals.paths, Strings({ "/Users/ann/src" }));
    // A size is also recognised with a plain `x` and blanks around it.
    EXPECT_EQ(StageSuggester::terminalSignals("120 x 40", home, "ann").names, Strings());
}

TEST(StageSuggesterSignals, BrowserNamesAndCommsSites)
{
    struct Row {
        const char* name;
        const char* title;
        Strings names;
        bool isComms;
    };
    // In the first row the browser suffix is removed, then `ann/widgets` is read as owner and
    // repository and only the second part is kept. `github.com/ann` has the same shape, but its
    // first part is a host. In the last row, ` - Opera` is at the end only once ` - Vivaldi` is
    // gone.
    const Row rows[] = {
        { "repository name", "ann/widgets: Fix login - Google Chrome", { "widgets" }, false },
        { "site as the last segment", "Inbox (3) - Gmail", {}, true },
        { "site followed by a word", "general | Slack workspace", {}, true },
        { "comms word in another segment", "Slack | Threads", {}, true },
        { "site host is no repository", "github.com/ann - Google Chrome", {}, false },
        { "file names with a short extension", "report.pdf \xE2\x80\x94 Mozilla Firefox", { "report.pdf" }, false },
        { "suffixes stripped in order", "x.md - Opera - Vivaldi", { "x.md" }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto signals = StageSuggester::browserSignals(row.title);
        EXPECT_EQ(signals.names, row.names);
        EXPECT_EQ(signals.isComms, row.isComms);
    }
}

TEST(StageSuggesterSignals, EditorNamesAreProjectSegments)
{
    struct Row {
        const char* name;
        const char* title;
        Strings names;
    };
    // In the first row the file name, the bracketed branch and the product name all fall away,
    // leaving `MyApp`. Project and workspace markers are cut off the name instead of discarding
    // it.
    const Row rows[] = {
        { "unsaved file, bracketed branch, product name",
            "\xE2\x97\x8F notes.txt \xE2\x80\x94 MyApp [dev] \xE2\x80\x94 Visual Studio Code", { "MyApp" } },
        { "project file", "Tool.xcodeproj", { "Tool" } },
        { "workspace", "Shop (Workspace) - Cursor", { "Shop" } },
        { "paths are not names", "~/x \xE2\x80\x94 /tmp/y \xE2\x80\x94 Zed", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One bundle ID serves all rows, so the product names `Cursor` and `Zed` must be
        // recognised from the title even when the ID belongs to another editor.
        EXPECT_EQ(StageSuggester::editorNames(row.title, "com.microsoft.VSCode"), row.names);
    }
}

TEST(StageSuggesterSignals, MeaningfulFolders)
{
    struct Row {
        const char* path;
        bool meaningful;
    };
    // Exclusions work on whole components: `Library` is refused but `Librarian` is not. Some
    // depend on depth, as a volume's top folder is refused and `Work/App` inside it accepted.
    // iCloud Drive is the exception within `Library`.
    const Row rows[] = {
        { "/Users/ann", false },
        { "/Users/ann/", false },
        { "/Users", false },
        { "/", false },
        { "Code/App", false },
        { "/Users/ann/Library/Caches/x", false },
        { "/Users/ann/Library", false },
        { "/Volumes/Disk", false },
        { "/Users/ann/Projects", false },
        { "/usr/local/x", false },
        { "/Users/ann/.Trash/App", false },
        { "/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/Notes", true },
        { "/Volumes/Disk/Work/App", true },
        { "/Users/ann/Code/App", true },
        { "~/Code/App", true },
        { "/Users/ann/Librarian", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(StageSuggester::isMeaningful(row.path, home), row.meaningful);
    }
}

TEST(StageSuggesterSignals, GenericNames)
{
    struct Row {
        const char* name;
        bool generic;
    };
    // The limit on words lies between four and five. The user name and `src` are matched in any
    // case, and the leading hyphen of a login shell is ignored.
    const Row rows[] = {
        { "x", true }, { " e\xCC\x81 ", true }, // one letter with its mark
        { "ANN", true }, { "-zsh", true }, { "Src", true }, { "2.0.1", true }, { "one two three four five", true },
        { "one two three four", false }, { "widgets", false },
        { "\xE2\x98\x85\xE2\x98\x85", false }, // symbols are not punctuation
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StageSuggester::isGenericName(row.name, "ann"), row.generic);
    }
}

TEST(StageSuggesterPaths, StringOperations)
{
    struct Row {
        const char* path;
        const char* standardized;
        const char* last;
        const char* parent;
    };
    // `standardized` resolves dots only in absolute paths, so `a/../b` stays as it is. For
    // `/../a/../../b`, both climbs at the root are ignored and `b` remains. The parent is cut from
    // the text as given, without resolving anything.
    const Row rows[] = {
        { "/a/b/c", "/a/b/c", "c", "/a/b" },
        { "/a/b/", "/a/b", "b", "/a" },
        { "/a", "/a", "a", "/" },
        { "/", "/", "/", "/" },
        { "a/b", "a/b", "b", "a" },
        { "a", "a", "a", "" },
        { "", "", "", "" },
        { "/../a/../../b", "/b", "b", "/../a/../.." }, // no climbing above the root
        { "a/../b", "a/../b", "b", "a/.." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(PathString::standardized(row.path), row.standardized);
        EXPECT_EQ(PathString::lastComponent(row.path), row.last);
        // The root and the empty path are their own parents, so a loop that climbs must stop there
        // by itself.
        EXPECT_EQ(PathString::deletingLastComponent(row.path), row.parent);
    }
    EXPECT_EQ(PathString::standardized("~", std::string_view(home)), home);
    EXPECT_EQ(PathString::standardized("~/x/", std::string_view(home)), "/Users/ann/x");
    // Without a home folder the tilde is left in place.
    EXPECT_EQ(PathString::standardized("~/x"), "~/x");
}
