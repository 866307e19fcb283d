/*
 * Checks four rules that need no desktop or application behind them: when a failed call counts as
 * a timeout, when a moved window is written again, which document URLs give a path, and what
 * stands in for an absent bundle identifier. Inputs go straight into the functions and the answers
 * are compared, so the rows share no state and can be reordered or extended freely.
 */
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/AXWindow.h"

#include <gtest/gtest.h>

using brantle::AX;
using brantle::AXWindow;
using platform::AXError;

// Two conditions must hold together: the error is cannotComplete, and at least 80 % of the limit
// has passed. With 0.25 s the threshold is 0.2 s, so 0.21 s counts and 0.19 s does not; with 1 s
// it is 0.8 s, so the same 0.21 s is a quick failure.
TEST(AXTimeoutRule, OnlyASlowFailureToCompleteIsATimeout)
{
    struct Row {
        const char* name;
        AXError error;
        double elapsed;
        float limit;
        bool timedOut;
    };
    // The row at exactly 80 % fixes the comparison as inclusive. It also guards the arithmetic:
    // 0.25f * 0.8f in float comes out slightly above the double 0.2 and would fail it.
    const Row rows[] = {
        { "cannot complete after 0.21 s of 0.25 s", AXError::cannotComplete, 0.21, 0.25f, true },
        { "cannot complete after 0.19 s of 0.25 s: a quick failure", AXError::cannotComplete, 0.19, 0.25f, false },
        { "cannot complete at exactly 80 % of the limit", AXError::cannotComplete, 0.2, 0.25f, true },
        { "cannot complete after the whole baseline second", AXError::cannotComplete, 1.0, 1.0f, true },
        { "cannot complete after 0.21 s of a baseline second", AXError::cannotComplete, 0.21, 1.0f, false },
        { "success after a long wait", AXError::success, 5.0, 0.25f, false },
        { "invalid element after a long wait", AXError::invalidElement, 5.0, 0.25f, false },
        { "unsupported attribute after a long wait", AXError::attributeUnsupported, 5.0, 0.25f, false },
        { "another error after a long wait", AXError::other, 5.0, 0.25f, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AX::isTimeout(row.error, row.elapsed, row.limit), row.timedOut);
    }
}

// The distance is the sum of the absolute differences in x, y, width and height, and only a sum
// strictly above 4 asks for a rewrite.
TEST(AXWindowRecheck, WritesAgainOnlyWhenMoreThanFourPointsOffInTotal)
{
    const base::Rect target(100, 200, 800, 600);
    struct Row {
        const char* name;
        base::Point position;
        base::Size size;
        bool rewrite;
    };
    // In the row with both signs the differences are -2, +2 and -1: 5 as absolute values, but -1
    // if they were simply added, which would hide the move.
    const Row rows[] = {
        { "where it was put", { 100, 200 }, { 800, 600 }, false },
        { "3 pt off in x and 1 pt in width: 4 in total", { 103, 200 }, { 801, 600 }, false },
        { "5 pt off in total", { 103, 200 }, { 801, 601 }, true },
        { "4.01 pt off in height alone", { 100, 200 }, { 800, 604.01 }, true },
        { "differences of both signs add up", { 98, 202 }, { 799, 600 }, true },
        { "far off", { 0, 0 }, { 400, 300 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AXWindow::needsRewrite(target, row.position, row.size), row.rewrite);
    }
}

// Anything that is not a well-formed file URL gives nullopt, not a partial path.
TEST(AXWindowDocumentPath, OnlyFileURLsGiveAPath)
{
    struct Row {
        const char* name;
        const char* url;
        std::optional<std::string> path;
    };
    // Escapes are decoded to raw bytes, so %C3%A9 becomes the two UTF-8 bytes of one letter. The
    // final slash is dropped except for the root, where dropping it would leave nothing.
    const Row rows[] = {
        { "file URL", "file:///Users/ann/Notes.txt", "/Users/ann/Notes.txt" },
        { "escapes decoded", "file:///home/ann/My%20Notes%C3%A9.txt", "/home/ann/My Notes\xC3\xA9.txt" },
        { "localhost authority", "file://localhost/etc/hosts", "/etc/hosts" },
        { "scheme in capitals", "FILE:///tmp/a", "/tmp/a" },
        { "query and fragment are not part of the path", "file:///tmp/a.html?x=1#top", "/tmp/a.html" },
        { "a folder loses its final slash", "file:///tmp/folder/", "/tmp/folder" },
        { "the root stays", "file:///", "/" },
        { "web URL", "https://example.com/a.txt", std::nullopt },
        { "a plain path is no URL", "/Users/ann/Notes.txt", std::nullopt },
        { "a space makes it no URL", "file:///tmp/a b", std::nullopt },
        { "broken escape", "file:///tmp/%zz", std::nullopt },
        { "escape cut short", "file:///tmp/%2", std::nullopt },
        { "no path at all", "file://", std::nullopt },
        { "empty text", "", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AXWindow::filePath(row.url), row.path);
    }
}

// An empty identifier is treated like an absent one, so both yield "pid." and the process number.
TEST(BundleIdentifier, FallsBackToTheProcessId)
{
    EXPECT_EQ(brantle::bundleIdentifier(std::string("org.example.Notes"), base::ProcessId { 42 }), "org.example.Notes");
    EXPECT_EQ(brantle::bundleIdentifier(std::nullopt, base::ProcessId { 42 }), "pid.42");
    EXPECT_EQ(brantle::bundleIdentifier(std::string(), base::ProcessId { 7 }), "pid.7");
}
