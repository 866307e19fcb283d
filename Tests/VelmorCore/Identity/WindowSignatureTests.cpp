/*
 * These tests pin how a window is recognised again from its application, title and document path.
 * Titles are first reduced to a stable form, with browser suffix, counter, unsaved marker and
 * terminal parts taken off. Matching then scores pairs on those forms, either directly or through
 * a MatchKey built beforehand, and both ways must give the same number. The hand-written
 * browser-suffix rule is also compared with its regular expression on generated titles. The last
 * tests cover equality, hashing and strict JSON decoding, for the signature and for a signature
 * saved together with a frame.
 */
#include "VelmorCore/Identity/WindowSignature.h"

#include "Base/Json.h"
#include "Base/Text.h"
#include "VelmorCore/Identity/BrowserSuffix.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>

using velmor::SavedWindow;
using velmor::WindowSignature;
using AppOnly = velmor::WindowSignature::AppOnly;
namespace json = base::json;

namespace {

// The two terminal identifiers switch on the rules for process and size parts; the third stands
// for an application where those rules must stay off.
constexpr const char* terminal = "com.apple.Terminal";
constexpr const char* iterm = "com.googlecode.iterm2";
constexpr const char* other = "org.example.mail";

// Leaving out the path gives std::nullopt, which is not the same as passing "": an empty path
// still counts as a path in scoring, equality and JSON.
WindowSignature signature(const char* bundleID, const char* title, std::optional<std::string> path = std::nullopt)
{
    return WindowSignature(bundleID, title, std::move(path));
}

json::Value parsed(const char* text)
{
    // A text that does not parse is recorded as a failure but does not stop the caller, which then
    // goes on with a default Value. A typing error in a table row is therefore reported even where
    // the row expects decoding to be refused.
    auto value = json::parse(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? *value : json::Value();
}

} // namespace

// Each row aims at one rule, or at one case that the rule must leave alone. "Inbox (12) - Google
// Chrome" shows several together: the suffix goes, then the counter, then the blank left at the
// end, and lower-casing gives "inbox".
TEST(WindowSignature, NormalizesTitles)
{
    struct Row {
        const char* name;
        const char* title;
        // Decides whether the terminal rules run, so the same title can appear twice with
        // different results.
        const char* bundleID;
        const char* normalized;
    };
    // For a terminal title the size at the end unlocks the rest: "a, b, 80×24" loses the size and
    // then "b", leaving "a", while "a, b, c" has no size and stays whole. If every part vanishes,
    // as with the tab-marker row, the full title is kept, because an empty result would match
    // nothing. Rows with "stays" in their name guard against rules that reach too far.
    const Row rows[] = {
        { "counter and browser", "Inbox (12) - Google Chrome", other, "inbox" },
        { "browser with a profile part", "Docs \u2013 Google Chrome \u2013 Work", other, "docs" },
        { "browser name in another case stays", "Docs - google chrome", other, "docs - google chrome" },
        { "browser name without a dash stays", "Docs Google Chrome", other, "docs google chrome" },
        { "em dash before the browser", "Docs \u2014 Mozilla Firefox", other, "docs" },
        { "browser name inside the title stays", "Brave - New World", other, "brave - new world" },
        { "browser suffix before a final line break", "Docs - Brave\n", other, "docs" },
        { "browser suffix not at the end stays", "Docs - Brave\nmore", other, "docs - brave more" },
        { "no-break spaces around the dash", "Docs\u00A0-\u00A0Chromium", other, "docs" },
        { "unsaved marker", "Notes.txt \u2014 Edited", other, "notes.txt" },
        { "unsaved marker removed once", "Notes \u2014 Edited \u2014 Edited", other, "notes \u2014 edited" },
        { "unsaved marker in another case stays", "Notes \u2014 edited", other, "notes \u2014 edited" },
        { "counter inside the title", "Report  (2)  Final", other, "report final" },
        { "counter in other decimal digits", "Inbox (\u0663)", other, "inbox" },
        { "brackets without digits stay", "Report (v2)", other, "report (v2)" },
        { "terminal process and size", "user \u2014 -zsh \u2014 80\u00D724", terminal, "user" },
        { "terminal parts kept for other applications", "user \u2014 -zsh \u2014 80\u00D724", other,
            "user \u2014 -zsh \u2014 80\u00D724" },
        { "terminal set compares case-sensitively", "user \u2014 -zsh \u2014 80\u00D724", "com.apple.terminal",
            "user \u2014 -zsh \u2014 80\u00D724" },
        { "leading decoration goes", "~/src \u2014 vim \u2014 120x40", terminal, "src" },
        { "comma before a size", "zsh, 80x24", terminal, "zsh" },
        { "commas before a size", "a, b, 80\u00D724", terminal, "a" },
        { "commas without a size", "a, b, c", terminal, "a, b, c" },
        { "a lone part is never a size", "80x24", terminal, "80x24" },
        { "five digits are no size", "a \u2014 b \u2014 80x12345", terminal, "a \u2014 b \u2014 80x12345" },
        { "en dashes with a spaced size", "build \u2013 make \u2013 100 x 30", iterm, "build" },
        { "en dashes come back as em dashes", "one \u2013 two \u2013 three", iterm, "one \u2014 two \u2014 three" },
        { "parts with the tab marker go, then all vanished", "\u25C2 folder \u2014 zsh \u2014 80\u00D724", terminal,
            "\u25C2 folder \u2014 zsh \u2014 80\u00D724" },
        { "decoration-only parts vanish", "** \u2014 docs \u2014 zsh \u2014 80x24", terminal, "docs" },
        { "a vulgar fraction counts as a number", "\u00BD cup \u2014 zsh \u2014 80x24", terminal, "\u00BD cup" },
        { "white space of every kind collapses", " \tA\u2003 B\n", other, "a b" },
        { "lower-casing beyond ASCII", "\u00C9T\u00C9 INBOX", other, "\u00E9t\u00E9 inbox" },
        { "empty title", "", other, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowSignature::normalize(row.title, row.bundleID), row.normalized);
    }
}

// In "Notes — Edited - Brave\n" the suffix is cut but the line break remains, so "Edited" is not
// at the very end and survives; the break itself only goes when white space is collapsed. Without
// the break the same title gives "notes".
TEST(WindowSignature, BrowserSuffixEndsWhereTheExpressionEnds)
{
    // Where the suffix ends decides what the later rules see: a final line
    // break stays, so the unsaved marker before it stays too.
    struct Row {
        const char* name;
        const char* title;
        const char* normalized;
    };
    // At most one line break may follow a suffix, so "Docs - Brave\n\n" keeps its browser name.
    // After a second dash the blanks belong to the profile part and may include line breaks, so "-
    // Brave -\n\n" goes entirely. In "A - Brave\nB - Chromium" the first candidate cannot reach
    // the end past the break, and the search has to go on to the second.
    const Row rows[] = {
        { "suffix at the very end", "Notes \u2014 Edited - Brave", "notes" },
        { "final line break kept after the suffix", "Notes \u2014 Edited - Brave\n", "notes \u2014 edited" },
        { "final CR LF kept after the suffix", "Notes \u2014 Edited - Brave\r\n", "notes \u2014 edited" },
        { "final paragraph separator kept", "Notes \u2014 Edited - Brave\u2029", "notes \u2014 edited" },
        { "profile part runs to a final line break", "Notes \u2014 Edited - Brave - Work\n", "notes \u2014 edited" },
        { "profile part swallows trailing line breaks", "Notes \u2014 Edited - Brave -\n\n", "notes" },
        { "two line breaks after the name: no suffix", "Docs - Brave\n\n", "docs - brave" },
        { "a line break inside the profile part: no suffix", "Docs - Brave - a\nb", "docs - brave - a b" },
        { "the first of two suffixes takes the rest", "A - Brave - B - Chromium", "a" },
        { "a later suffix when the first cannot end", "A - Brave\nB - Chromium", "a - brave b" },
        { "profile dash without blanks after it", "Docs - Brave -x", "docs - brave -x" },
        { "line break as the blank before the dash", "Docs\n-\u3000Brave", "docs" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowSignature::normalize(row.title, other), row.normalized);
    }
}

// Compares two implementations rather than fixed answers, so a change to either the expression or
// the hand-written rule must be made in both.
TEST(WindowSignature, BrowserSuffixRuleAgreesWithItsExpression)
{
    // The rule is written out by hand for speed; the expression it stands for
    // is the reference. Titles built from the pieces the rule looks at.
    const base::text::Regex expression(WindowSignature::browserSuffix);
    // The first three values are indexes into the rows of pieces, so the two orders must stay the
    // same. The last one, 3, has no row and must never be used as an index.
    enum Kind { blank, dash, name, anything };
    // Repeated entries act as weights: the plain hyphen fills four of the eight dash slots. Among
    // the names, "Bra" is only the beginning of a browser name, and the last entry takes two
    // UTF-16 units, which checks that the rule copes with surrogate pairs.
    const std::array<std::array<const char16_t*, 8>, 3> pieces { {
        { u" ", u"\t", u"\n", u"\r", u"\r\n", u"\u0085", u"\u2029", u"\u3000 " },
        { u"-", u"-", u"\u2013", u"\u2014", u"-", u"\u2014", u"-", u"\u2013" },
        { u"Brave", u"Chromium", u"Google Chrome", u"Mozilla Firefox", u"Microsoft Edge", u"Bra", u"x", u"\U0001F600" },
    } };
    // The fixed seed makes a failure repeatable. Taking remainders of the raw numbers, instead of
    // using a standard distribution, keeps the titles the same with every standard library.
    std::mt19937 random(33);
    const auto piece = [&](Kind kind) {
        // Now and then any piece where the rule wants a certain kind.
        const std::size_t which = kind == anything || random() % 6 == 0 ? random() % 3 : static_cast<std::size_t>(kind);
        const auto& choices = pieces[which];
        return icu::UnicodeString(choices[random() % choices.size()]);
    };
    // Mostly near-suffixes: text, then blank, dash, blank, name, perhaps a
    // profile part, then a few pieces more.
    const std::array<std::vector<Kind>, 3> shapes { {
        { anything, anything, blank, dash, blank, name },
        { anything, blank, dash, blank, name, blank, dash, blank, anything, anything },
        { anything, anything, anything, anything, anything, anything },
    } };
    // Counts the titles that the expression changes, not the loop rounds.
    int matched = 0;
    for (int i = 0; i < 3000; ++i) {
        icu::UnicodeString title;
        for (Kind kind : shapes[random() % shapes.size()])
            title.append(piece(kind));
        // Adds zero, one or two pieces, so that a suffix is sometimes followed by text that stops
        // it from ending there.
        for (auto extra = random() % 3; extra > 0; --extra)
            title.append(piece(anything));
        const icu::UnicodeString expected = expression.replaceAll(title);
        matched += expected != title;
        // Stops at the first disagreement and prints the title as UTF-8, which is enough to turn
        // it into a row of the table tests above.
        ASSERT_EQ(velmor::withoutBrowserSuffix(title), expected) << base::text::toUtf8(title);
    }
    // If the shapes stopped producing suffixes, both sides would agree simply by leaving titles
    // alone and the comparison would prove little. This floor, 250 of 3000, catches that.
    EXPECT_GT(matched, 250); // the shapes do make suffixes
}

TEST(WindowSignature, ALongRunOfBlanksNoLongerStallsNormalising)
{
    // Regression: the browser-suffix expression backtracked over every start in
    // a run of blanks; a 100,000-character title took most of a minute.
    const std::string blanks(100'000, ' ');
    // The long run sits in a different place each time: after a name without a dash, in plain
    // text, inside the profile part, between dash and name with a second run after the line break,
    // and before a terminal dash. In the third case the run belongs to the suffix, so "x" goes
    // with it.
    EXPECT_EQ(WindowSignature::normalize("Brave" + blanks + "x", other), "brave x");
    EXPECT_EQ(WindowSignature::normalize("Docs" + blanks + "x", other), "docs x");
    EXPECT_EQ(WindowSignature::normalize("Docs - Brave -" + blanks + "x", other), "docs");
    // The blanks after the line break prevent the suffix from ending, so the browser name stays
    // and both runs collapse.
    EXPECT_EQ(WindowSignature::normalize("Docs -" + blanks + "Brave\n" + blanks, other), "docs - brave");
    EXPECT_EQ(WindowSignature::normalize("Docs" + blanks + "\u2014 zsh \u2014 80x24", terminal), "docs");
}

TEST(WindowSignature, TerminalCoreKeepsAnUnchangedTitleWhenNothingIsLeft)
{
    // The size goes, "**" goes as the part before it, and "--" is decoration only. Nothing is
    // left, so the title comes back exactly as given, not rebuilt from its parts.
    EXPECT_EQ(WindowSignature::terminalCore("-- \u2014 ** \u2014 80x24"), "-- \u2014 ** \u2014 80x24");
    EXPECT_EQ(WindowSignature::terminalCore("~/src \u2014 vim \u2014 120x40"), "src");
    // Keeps the case: lower-casing belongs to normalising.
    EXPECT_EQ(WindowSignature::terminalCore("Build \u2013 Make"), "Build \u2014 Make");
}

// An equal path is worth 100, and an equal title adds 20 or an equal normalised title 13, which
// fits a third of the title's own 60 or 40 rounded down. Two different paths give 0 whatever the
// titles say, while a path on one side only leaves the decision to the titles.
TEST(WindowSignature, ScoresPairsOfSignatures)
{
    struct Row {
        const char* name;
        WindowSignature a;
        WindowSignature b;
        int score;
        // Differs from score only where the application is the same and nothing else matched: 0
        // then becomes 10. Two different documents stay at 0 even so.
        int scoreWithAppOnly;
    };
    // The same word with é as one code point and as e followed by a combining accent. The bytes
    // differ, so a plain string comparison would miss the match.
    const char* composed = "Caf\u00E9";
    const char* decomposed = "Cafe\u0301";
    const Row rows[] = {
        { "different applications", signature("com.a", "Inbox"), signature("com.b", "Inbox"), 0, 0 },
        { "same document and title", signature("com.a", "Doc", "/d"), signature("com.a", "Doc", "/d"), 120, 120 },
        { "same document, normalised title", signature("com.a", "Doc (3)", "/d"), signature("com.a", "Doc (4)", "/d"),
            113, 113 },
        { "same document, other title", signature("com.a", "Doc", "/d"), signature("com.a", "Other", "/d"), 100, 100 },
        { "same document, empty titles", signature("com.a", "", "/d"), signature("com.a", "", "/d"), 100, 100 },
        { "empty paths are still paths", signature("com.a", "", ""), signature("com.a", "", ""), 100, 100 },
        { "different documents, equal titles", signature("com.a", "Doc", "/d"), signature("com.a", "Doc", "/e"), 0, 0 },
        { "path on one side only", signature("com.a", "Doc", "/d"), signature("com.a", "Doc"), 60, 60 },
        { "path on one side only, empty titles", signature("com.a", "", "/d"), signature("com.a", ""), 0, 10 },
        { "equal titles", signature("com.a", "Inbox"), signature("com.a", "Inbox"), 60, 60 },
        { "canonically equal titles", signature("com.a", composed), signature("com.a", decomposed), 60, 60 },
        { "canonically equal paths", signature("com.a", "x", composed), signature("com.a", "x", decomposed), 120, 120 },
        { "normalised titles equal", signature("com.a", "Inbox (3)"), signature("com.a", "Inbox (4)"), 40, 40 },
        { "normalised titles both empty", signature("com.a", "(3)"), signature("com.a", "(4)"), 0, 10 },
        { "different titles", signature("com.a", "Inbox"), signature("com.a", "Sent"), 0, 10 },
        { "empty titles", signature("com.a", ""), signature("com.a", ""), 0, 10 },
        { "terminal titles by their core", signature(terminal, "user \u2014 -zsh \u2014 80x24"),
            signature(terminal, "user \u2014 vim \u2014 100x30"), 40, 40 },
        { "same titles elsewhere keep their parts", signature(other, "user \u2014 -zsh \u2014 80x24"),
            signature(other, "user \u2014 vim \u2014 100x30"), 0, 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Scoring must not depend on which window is the saved one, hence both directions.
        EXPECT_EQ(row.a.matchScore(row.b, AppOnly::refused), row.score);
        EXPECT_EQ(row.b.matchScore(row.a, AppOnly::refused), row.score);
        EXPECT_EQ(row.a.matchScore(row.b, AppOnly::allowed), row.scoreWithAppOnly);
        // A MatchKey carries the normalised title ready-made, so comparing many pairs need not
        // normalise again. Its scores have to stay equal to those of matchScore, and a change to
        // one must be carried over to the other.
        const WindowSignature::MatchKey a(row.a);
        const WindowSignature::MatchKey b(row.b);
        EXPECT_EQ(a.score(b, AppOnly::refused), row.score);
        EXPECT_EQ(b.score(a, AppOnly::refused), row.score);
        EXPECT_EQ(a.score(b, AppOnly::allowed), row.scoreWithAppOnly);
    }
}

// titleScore looks at neither application nor path: "com.b" with "/y" still earns 40 against
// "com.a" with "/x". Callers that care about those have to use score.
TEST(WindowSignature, MatchKeyScoresTitlesAlone)
{
    const WindowSignature::MatchKey inbox3(signature("com.a", "Inbox (3)", "/x"));
    EXPECT_EQ(inbox3.normalizedTitle, "inbox");
    EXPECT_EQ(inbox3.titleScore(WindowSignature::MatchKey(signature("com.a", "Inbox (3)"))), 60);
    EXPECT_EQ(inbox3.titleScore(WindowSignature::MatchKey(signature("com.b", "Inbox (4)", "/y"))), 40);
    EXPECT_EQ(inbox3.titleScore(WindowSignature::MatchKey(signature("com.a", "Sent"))), 0);
    // Two empty titles are equal but say nothing about the window, so they earn 0 and not 60.
    EXPECT_EQ(
        WindowSignature::MatchKey(signature("com.a", "")).titleScore(WindowSignature::MatchKey(signature("com.a", ""))),
        0);
}

TEST(WindowSignature, EqualityAndHashFollowCanonicalEquivalence)
{
    const WindowSignature composed = signature("com.a", "Caf\u00E9", "/Caf\u00E9");
    const WindowSignature decomposed = signature("com.a", "Cafe\u0301", "/Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    // Equal signatures must hash alike or unordered containers would lose them, so the hash has to
    // follow canonical equivalence just as equality does.
    EXPECT_EQ(std::hash<WindowSignature> {}(composed), std::hash<WindowSignature> {}(decomposed));

    EXPECT_NE(signature("com.a", "x"), signature("com.a", "x", ""));
    // Different hashes are not required by the standard. The check makes sure that a missing path
    // and an empty one do not feed the hash in the same way.
    EXPECT_NE(std::hash<WindowSignature> {}(signature("com.a", "x")),
        std::hash<WindowSignature> {}(signature("com.a", "x", "")));
    EXPECT_NE(signature("com.a", "x"), signature("com.b", "x"));
    EXPECT_NE(signature("com.a", "x", "/p"), signature("com.a", "x", "/q"));
}

TEST(WindowSignature, JsonLeavesOutAMissingPath)
{
    const WindowSignature plain = signature("com.a", "Inbox");
    const json::Value written = plain.toJson();
    EXPECT_FALSE(written.contains("documentPath"));
    // Pins the exact text: key order, indentation by two blanks and the final line break.
    EXPECT_EQ(json::write(written), "{\n  \"bundleID\": \"com.a\",\n  \"title\": \"Inbox\"\n}\n");

    const WindowSignature withPath = signature("com.a", "Doc", "/d");
    const auto back = WindowSignature::fromJson(withPath.toJson());
    // The result is dereferenced next, so a failed decode has to end the test here.
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, withPath);
    ASSERT_TRUE(back->documentPath.has_value());
}

// A missing title or bundle, or a value of the wrong type, refuses the whole object. Only the path
// is optional, and null there means the same as leaving it out.
TEST(WindowSignature, JsonDecodingIsStrict)
{
    struct Row {
        const char* name;
        const char* text;
        // std::nullopt means that decoding must fail.
        std::optional<WindowSignature> expected;
    };
    const Row rows[] = {
        { "no path", R"({"bundleID": "com.a", "title": "T"})", signature("com.a", "T") },
        { "null path", R"({"bundleID": "com.a", "title": "T", "documentPath": null})", signature("com.a", "T") },
        { "unknown keys ignored", R"({"bundleID": "com.a", "title": "T", "extra": [1]})", signature("com.a", "T") },
        { "empty path kept", R"({"bundleID": "com.a", "title": "T", "documentPath": ""})",
            signature("com.a", "T", "") },
        { "missing title", R"({"bundleID": "com.a"})", std::nullopt },
        { "missing bundle", R"({"title": "T"})", std::nullopt },
        { "title not a string", R"({"bundleID": "com.a", "title": 3})", std::nullopt },
        { "null title", R"({"bundleID": "com.a", "title": null})", std::nullopt },
        { "path not a string", R"({"bundleID": "com.a", "title": "T", "documentPath": 1})", std::nullopt },
        { "not an object", R"(["com.a", "T"])", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = WindowSignature::fromJson(parsed(row.text));
        ASSERT_EQ(decoded.ok(), row.expected.has_value());
        if (row.expected) {
            EXPECT_EQ(*decoded, *row.expected);
            // Checked apart from equality, so that a mix-up of null and "" still shows if equality
            // were ever loosened.
            EXPECT_EQ(decoded->documentPath.has_value(), row.expected->documentPath.has_value());
        }
    }
}

// The frame is compared as well as the signature: one unit of height, or a frame on one side only,
// makes two windows differ, while two windows without a frame can be equal.
TEST(SavedWindow, EqualityComparesSignatureAndFrame)
{
    const SavedWindow a(signature("com.a", "Caf\u00E9"), base::Rect(0, 0, 100, 50));
    EXPECT_EQ(a, SavedWindow(signature("com.a", "Cafe\u0301"), base::Rect(0, 0, 100, 50)));
    EXPECT_EQ(std::hash<SavedWindow> {}(a),
        std::hash<SavedWindow> {}(SavedWindow(signature("com.a", "Cafe\u0301"), base::Rect(0, 0, 100, 50))));
    EXPECT_NE(a, SavedWindow(signature("com.a", "Caf\u00E9"), base::Rect(0, 0, 100, 51)));
    EXPECT_NE(a, SavedWindow(signature("com.a", "Caf\u00E9"), std::nullopt));
    EXPECT_EQ(SavedWindow(signature("com.a", "x"), std::nullopt), SavedWindow(signature("com.a", "x"), std::nullopt));
}

TEST(SavedWindow, JsonRoundTripsAndIsStrict)
{
    // The half in the width shows that fractions survive the round trip.
    const SavedWindow placed(signature("com.a", "Doc", "/d"), base::Rect(10, 20, 300.5, 400));
    const auto back = SavedWindow::fromJson(placed.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, placed);

    const SavedWindow unplaced(signature("com.a", "Doc"), std::nullopt);
    EXPECT_FALSE(unplaced.toJson().contains("frame"));

    struct Row {
        const char* name;
        const char* text;
        bool ok;
        // Read only for rows where ok is true.
        bool hasFrame;
    };
    // A frame is written as two pairs, so the flat list [1, 2, 3, 4] is refused. A malformed frame
    // fails the whole window instead of being read as no frame; only null or a missing key means
    // that.
    const Row rows[] = {
        { "frame", R"({"signature": {"bundleID": "a", "title": ""}, "frame": [[1, 2], [3, 4]]})", true, true },
        { "no frame", R"({"signature": {"bundleID": "a", "title": ""}})", true, false },
        { "null frame", R"({"signature": {"bundleID": "a", "title": ""}, "frame": null})", true, false },
        { "malformed frame", R"({"signature": {"bundleID": "a", "title": ""}, "frame": [1, 2, 3, 4]})", false, false },
        { "missing signature", R"({"frame": [[1, 2], [3, 4]]})", false, false },
        { "malformed signature", R"({"signature": {"bundleID": "a"}})", false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = SavedWindow::fromJson(parsed(row.text));
        ASSERT_EQ(decoded.ok(), row.ok);
        if (row.ok) {
            EXPECT_EQ(decoded->frame.has_value(), row.hasFrame);
        }
    }
}
