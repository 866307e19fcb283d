/*
 * Checks a WindowScanner scan by scan against the simulated desktop, mostly by counting the reads
 * it needed. A scan compares the window server's records with those of the scan before: an
 * unchanged application costs no read, a moved window that is tied to its server record costs
 * four, and other changes lead to a full read of the application. The scanner remembers entries,
 * ids and ties between scans, which is why most tests scan once before they change anything.
 * Time-outs feed the shared back-off registry, which decides whether later scans leave an
 * application alone.
 */
#include "ScanFixture.h"

#include <gtest/gtest.h>

using base::ProcessId;
using base::Rect;
using base::WindowId;
using brantle::ScanMode;
using brantle::ScannedWindow;
using brantle::WindowScanner;
using brantle::testing::SimWindowId;
using platform::sim::Answer;
using Force = WindowScanner::Force;

namespace {

// Adds a maker for a stack of windows to the scan fixture, for tests in which a read stops partway
// through one application.
class Scanner : public brantle::testing::ScanFixture {
protected:
    // `count` windows of one application, the first in front, each with its own frame.
    std::vector<SimWindowId> windows(ProcessId pid, int count)
    {
        // Windows are added back to front, because a later one goes in front. With a count of 3,
        // "Window 3" at (40, 65) comes first and "Window 1" at (0, 25) last, while the ids still
        // run from front to back.
        std::vector<SimWindowId> ids(static_cast<std::size_t>(count));
        for (int i = count - 1; i >= 0; --i)
            ids[static_cast<std::size_t>(i)]
                = window(pid, ("Window " + std::to_string(i + 1)).c_str(), Rect(20.0 * i, 25 + 20.0 * i, 500, 400));
        return ids;
    }
};

} // namespace

TEST_F(Scanner, AFirstScanReadsEveryApplicationInFull)
{
    standardDesktop();
    const auto result = scan();
    EXPECT_EQ(result.windows.size(), 3u);
    EXPECT_EQ(result.stats.fullApps, 2);
    const ScannedWindow& read = scanned(result, inbox);
    EXPECT_EQ(read.signature, velmor::WindowSignature("com.example.mail", "Inbox"));
    EXPECT_EQ(read.frame, Rect(0, 25, 800, 600));
    EXPECT_TRUE(read.listed);
    EXPECT_FALSE(read.minimized);
    EXPECT_EQ(read.window.pid(), mail);
    EXPECT_EQ(read.window.bundleID(), "com.example.mail");
}

TEST_F(Scanner, AnUnchangedApplicationCostsNoReadAndKeepsItsWindows)
{
    standardDesktop();
    const auto first = scan();
    const auto second = scan();
    EXPECT_EQ(second.stats.axReads, 0);
    EXPECT_EQ(second.stats.fullApps, 0);
    // The entries are equal as a whole, so ids and the listed flag also survive a scan that reads
    // nothing.
    EXPECT_EQ(second.windows, first.windows);
    EXPECT_EQ(second.stats.line(), "scan: 3 windows, 2 apps, 0 ms, 0 AX reads, 0 apps read");
}

TEST_F(Scanner, AMovedTiedWindowCostsFourReads)
{
    standardDesktop();
    const auto first = scan();
    desktop.moveWindow(inbox, Rect(40, 60, 820, 610));
    const auto second = scan();
    // Position, size, full screen and maximized.
    EXPECT_EQ(second.stats.axReads, 4);
    EXPECT_EQ(second.stats.fullApps, 0);
    const ScannedWindow& moved = scanned(second, inbox);
    EXPECT_EQ(moved.frame, Rect(40, 60, 820, 610));
    EXPECT_EQ(moved.id, scanned(first, inbox).id);
    EXPECT_TRUE(moved.listed);
    // The draft belongs to the same application, but the four reads all went to the inbox, so its
    // entry stays as it was.
    EXPECT_EQ(scanned(second, draft), scanned(first, draft));
}

TEST_F(Scanner, ATimeoutWhileTheThirdOfFiveWindowsIsReadKeepsWhatWasReadAndUnlistsTheRest)
{
    mail = app(10, "com.example.mail");
    const auto five = windows(mail, 5);
    const auto first = scan();
    // New titles show which windows were read anew: a window the second scan did not reach still
    // has its old title.
    for (std::size_t i = 0; i < five.size(); ++i)
        desktop.setTitle(five[i], "Renamed " + std::to_string(i + 1));
    desktop.windowKnobs(five[2]).answer = Answer::hangs;

    // The forced scan reads the application in full, titles included, until the third window uses
    // up the limit.
    const auto second = scan(Force::yes);
    EXPECT_EQ(second.stats.timedOut, 1);
    EXPECT_EQ(second.stats.slowApps, std::vector<std::string> { "com.example.mail" });
    EXPECT_EQ(second.stats.slowPIDs, std::set<ProcessId> { mail });
    EXPECT_TRUE(backoff.isSkipped(mail));
    ASSERT_EQ(second.windows.size(), 5u);
    const char* titles[] = { "Renamed 1", "Renamed 2", "Window 3", "Window 4", "Window 5" };
    for (std::size_t i = 0; i < five.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const ScannedWindow& read = scanned(second, five[i]);
        EXPECT_EQ(read.id, scanned(first, five[i]).id);
        EXPECT_EQ(read.signature.title, titles[i]);
        // The flag is off for all five, even for the two that were read, because the full read did
        // not get to its end.
        EXPECT_FALSE(read.listed);
    }

    // Backed off now: the next scans leave it alone until its 5 s are over.
    const auto third = scan();
    EXPECT_EQ(third.stats.backedOff, 1);
    EXPECT_EQ(third.stats.axReads, 0);
}

TEST_F(Scanner, ANewWindowThatDoesNotAnswerGetsNoEntryAndUsesNoId)
{
    mail = app(10, "com.example.mail");
    inbox = window(mail, "Inbox", Rect(0, 25, 800, 600));
    const auto first = scan();
    const auto stuck = window(mail, "Stuck", Rect(50, 75, 800, 600));
    desktop.windowKnobs(stuck).answer = Answer::hangs;

    const auto second = scan();
    EXPECT_EQ(second.stats.timedOut, 1);
    EXPECT_EQ(find(second, desktop.element(stuck)), nullptr);
    EXPECT_EQ(second.windows.size(), 1u);
    // One window without an answer unlists the whole application, including the inbox, which did
    // answer.
    EXPECT_FALSE(scanned(second, inbox).listed);

    desktop.windowKnobs(stuck).answer.reset();
    // Five seconds end the back-off that the time-out brought, so the next scan may read the
    // application again.
    desktop.advance(5);
    const auto third = scan();
    // Inbox has id 1. The stuck window gets 2, which shows that the failed attempt used up no
    // number.
    EXPECT_EQ(scanned(third, stuck).id, WindowId { 2 });
    EXPECT_TRUE(scanned(third, inbox).listed);
}

TEST_F(Scanner, ATabFrontChangeKeepsTheWindowIdAndTakesTheNewFront)
{
    mail = app(10, "com.example.mail");
    // The second tab is made first so that the first tab lies in front of it.
    const auto second = window(mail, "Second tab", Rect(0, 25, 800, 600));
    const auto first = window(mail, "First tab", Rect(0, 25, 800, 600));
    desktop.groupTabs({ first, second });
    // Two tabs in one group give a single entry, found through the tab in front.
    const auto before = scan();
    ASSERT_EQ(before.windows.size(), 1u);
    const WindowId group = scanned(before, first).id;

    desktop.selectTab(second);
    const auto after = scan();
    ASSERT_EQ(after.windows.size(), 1u);
    // The entry is now found through the other tab's element, so the scanner has exchanged the
    // element and kept the id.
    const ScannedWindow& front = scanned(after, second);
    EXPECT_EQ(front.id, group);
    EXPECT_EQ(front.signature.title, "Second tab");
    EXPECT_TRUE(front.listed);
}

TEST_F(Scanner, WindowsAreTiedByTheirFrames)
{
    // Without the window-number function, a window can be tied to its server record by its frame
    // alone. The frames on the standard desktop differ, so the ties are clear.
    desktop.setWindowNumberFunction(false);
    standardDesktop();
    scan();
    desktop.moveWindow(draft, Rect(310, 210, 600, 400));
    // Four reads mean that the move was handled as a frame read, which needs a tie.
    EXPECT_EQ(scan().stats.axReads, 4);
}

TEST_F(Scanner, TwoWindowsWithOneFrameAreLeftUntiedByFrames)
{
    desktop.setWindowNumberFunction(false);
    mail = app(10, "com.example.mail");
    const auto a = window(mail, "A", Rect(0, 25, 800, 600));
    window(mail, "B", Rect(0, 25, 800, 600));
    scan();
    desktop.moveWindow(a, Rect(10, 25, 800, 600));
    const auto second = scan();
    // Either window could belong to either record, so no tie was made, and the move costs a full
    // read of the application.
    EXPECT_EQ(second.stats.fullApps, 1);
    EXPECT_EQ(scanned(second, a).frame, Rect(10, 25, 800, 600));
}

TEST_F(Scanner, TheWindowNumberFunctionTiesWhatFramesLeftOpen)
{
    // The same layout as in the test before, but with the window-number function left on. It tells
    // the two equal frames apart, so the move costs four reads.
    mail = app(10, "com.example.mail");
    const auto a = window(mail, "A", Rect(0, 25, 800, 600));
    window(mail, "B", Rect(0, 25, 800, 600));
    scan();
    desktop.moveWindow(a, Rect(10, 25, 800, 600));
    const auto second = scan();
    EXPECT_EQ(second.stats.fullApps, 0);
    EXPECT_EQ(second.stats.axReads, 4);
}

TEST_F(Scanner, ATieIsDroppedWhenTheServerFrameDisagreesByMoreThanOnePoint)
{
    // Each row ties a window, breaks the tie by a shifted server frame, and then checks whether
    // the window was tied again.
    struct Row {
        const char* name;
        bool windowNumberFunction;
        bool tiedAgain;
    };
    const Row rows[] = {
        { "frames alone cannot tie it again", false, false },
        { "the window-number function can", true, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row gets its own AX object and scanner, so no tie is carried over from the row before.
        brantle::AX rowAX(services.accessibility, services.clock);
        brantle::WindowScanner rowScanner(
            brantle::WindowAccess { rowAX, backoff, services.loop, services.workspace }, services.windowServer);
        const auto rowScan = [&](const std::set<ProcessId>& dirty = {}) {
            return rowScanner.scan(brantle::WindowList::regularApps(services.workspace), Force::no, dirty,
                ScanMode::normal(), std::nullopt);
        };
        desktop.setWindowNumberFunction(row.windowNumberFunction);
        const ProcessId pid = app(row.windowNumberFunction ? 31 : 30, "com.example.editor");
        const auto editor = window(pid, "Editor", Rect(0, 25, 800, 600));
        rowScan();
        // The window server now sees the window 3 pt further right.
        desktop.windowKnobs(editor).serverBounds = Rect(3, 25, 800, 600);
        // Marked dirty, the application is read in full. The window says x = 0 and the server x =
        // 3, more than one point apart, so the old tie goes.
        rowScan({ pid });
        desktop.windowKnobs(editor).serverBounds = Rect(13, 25, 800, 600);
        // No mark this time: the only change is the server's move from 3 to 13. A tied window is
        // handled by a frame read, an untied one needs a full read.
        const auto moved = rowScan();
        EXPECT_EQ(moved.stats.fullApps, row.tiedAgain ? 0 : 1);
        desktop.quit(pid);
    }
}

TEST_F(Scanner, ABackedOffApplicationIsUnlistedOnlyWhenItsPictureChanged)
{
    standardDesktop();
    const auto first = scan();
    // The time-out is reported to the registry directly, so the scans below meet a backed-off
    // application without any read having hung.
    backoff.timedOut(mail);

    const auto still = scan();
    EXPECT_EQ(still.stats.backedOff, 1);
    EXPECT_EQ(still.stats.axReads, 0);
    // While the window server shows the same picture, the old entries still hold and stay listed.
    EXPECT_EQ(still.windows, first.windows);

    desktop.moveWindow(inbox, Rect(40, 60, 800, 600));
    const auto changed = scan();
    EXPECT_EQ(changed.stats.backedOff, 1);
    EXPECT_EQ(changed.stats.axReads, 0);
    // Moving the inbox makes the application's whole picture doubtful, so the draft is unlisted
    // along with it.
    EXPECT_FALSE(scanned(changed, inbox).listed);
    EXPECT_FALSE(scanned(changed, draft).listed);
    // The old frame stays although the window is at (40, 60) by now, since no read was made to
    // learn the new one.
    EXPECT_EQ(scanned(changed, inbox).frame, Rect(0, 25, 800, 600));
    EXPECT_TRUE(scanned(changed, note).listed);
    EXPECT_EQ(
        changed.stats.line(), "scan: 3 windows, 2 apps, 0 ms, 0 AX reads, 0 apps read, 1 skipped (not answering)");
}

// A maximized window whose maximize answered late, its application backed off,
// stayed unlisted after the back-off (a frames read does not list a window
// again), so the settle checks never saw it and left it unmaximized.
TEST_F(Scanner, WindowsUnlistedWhileTheirApplicationWasBackedOffAreListedAgainByTheNextRead)
{
    standardDesktop();
    scan();
    backoff.timedOut(mail);
    desktop.moveWindow(inbox, Rect(40, 60, 800, 600));
    ASSERT_FALSE(scanned(scan(), inbox).listed);

    // Six seconds take the clock past the back-off of 5 s.
    desktop.advance(6);
    ASSERT_FALSE(backoff.isSkipped(mail));
    // Nothing has moved since the last scan, yet this one has to read the application again. The
    // draft, which stayed where it was, must be listed again too.
    const auto again = scan();
    EXPECT_TRUE(scanned(again, inbox).listed);
    EXPECT_TRUE(scanned(again, draft).listed);
    EXPECT_EQ(scanned(again, inbox).frame, Rect(40, 60, 800, 600));
}

TEST_F(Scanner, ATimedOutWindowListStrikesOnlyInScansThatBackOff)
{
    struct Row {
        const char* name;
        ScanMode mode;
        bool struck;
    };
    // A strike is given where no further try is planned: in a normal scan and in the final retry.
    // The baseline and the first retry report the slow application without striking it.
    const Row rows[] = {
        { "normal", ScanMode::normal(), true },
        { "baseline", ScanMode::baseline(), false },
        { "first retry", ScanMode::retry(ScanMode::Final::no), false },
        { "final retry", ScanMode::retry(ScanMode::Final::yes), true },
    };
    // A new process per row keeps an earlier row's strike out of the next one.
    std::int32_t next = 40;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProcessId pid = app(next++, "com.example.slow");
        window(pid, "Slow", Rect(0, 25, 800, 600));
        desktop.appKnobs(pid).answer = Answer::hangs;
        // The set limits the scan to this row's application. Those of earlier rows still run and
        // still hang, and would add to the time-outs.
        const auto result = scan(Force::no, row.mode, {}, std::set<ProcessId> { pid });
        EXPECT_EQ(result.stats.timedOut, 1);
        EXPECT_EQ(result.stats.slowPIDs, std::set<ProcessId> { pid });
        EXPECT_EQ(backoff.isSkipped(pid), row.struck);
        // The limit is back at its normal value even after a scan that waited longer and timed
        // out.
        EXPECT_EQ(ax.limit(), 0.25f);
    }
}

TEST_F(Scanner, AWindowListThatFailsQuicklyKeepsEveryWindowUnlisted)
{
    standardDesktop();
    const auto first = scan();
    // The call for the window list now comes back with an error at once instead of hanging, so no
    // time-out is counted.
    desktop.appKnobs(mail).unsupported = { platform::AXAttribute::windows };
    const auto second = scan(Force::yes);
    EXPECT_EQ(second.stats.timedOut, 0);
    EXPECT_EQ(second.windows.size(), 3u);
    EXPECT_FALSE(scanned(second, inbox).listed);
    // The entry survives with its id: a failed list does not mean that the windows are closed.
    EXPECT_EQ(scanned(second, inbox).id, scanned(first, inbox).id);
    EXPECT_TRUE(scanned(second, note).listed);
}

TEST_F(Scanner, OnlyReadsTheNamedApplicationsButReturnsEveryWindow)
{
    standardDesktop();
    scan();
    desktop.setTitle(inbox, "Inbox (3)");
    desktop.setTitle(note, "Groceries");
    // Both applications are marked dirty, but the last argument lets the scan read mail alone.
    const auto result = scan(Force::no, ScanMode::normal(), { mail, notes }, std::set<ProcessId> { mail });
    EXPECT_EQ(result.stats.apps, 1);
    EXPECT_EQ(result.windows.size(), 3u);
    EXPECT_EQ(scanned(result, inbox).signature.title, "Inbox (3)");
    // The old title shows that notes was not read. Its entry is still handed back with the others.
    EXPECT_EQ(scanned(result, note).signature.title, "Shopping");
}

TEST_F(Scanner, ClosedAndQuitWindowsAreGoneAndAReopenedWindowGetsANewId)
{
    standardDesktop();
    const auto first = scan();
    // One window is closed and one application quits, so the test covers both ways for a window to
    // go.
    desktop.closeWindow(draft);
    desktop.quit(notes);
    const auto second = scan();
    ASSERT_EQ(second.windows.size(), 1u);
    EXPECT_EQ(scanned(second, inbox).id, scanned(first, inbox).id);

    const auto reopened = window(mail, "Draft", Rect(300, 200, 600, 400));
    const auto third = scan();
    // The first scan gave out 1 to 3. The new draft has the old title and frame but gets 4, so
    // numbers are not used again.
    EXPECT_EQ(scanned(third, reopened).id, WindowId { 4 });
}

TEST_F(Scanner, AWindowThatIsNoStandardWindowNeverGetsAnId)
{
    mail = app(10, "com.example.mail");
    inbox = window(mail, "Inbox", Rect(0, 25, 800, 600));
    // The dialog is added later and so lies in front of the inbox. The inbox still gets id 1, so
    // the dialog took no number.
    desktop.addWindow(
        mail, { .title = "Preferences", .frame = Rect(100, 100, 300, 200), .subrole = platform::ax::subrole::dialog });
    const auto result = scan();
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_EQ(scanned(result, inbox).id, WindowId { 1 });
}

TEST_F(Scanner, ABaselineScanWaitsLongerAndPutsEveryLimitBackAfterwards)
{
    standardDesktop();
    desktop.appKnobs(mail).latency = 0.5; // more than a normal scan allows
    const auto normal = scan(Force::no, ScanMode::normal(), {}, std::set<ProcessId> { mail });
    EXPECT_EQ(normal.stats.timedOut, 1);

    // An answer after 0.5 s is too late for the normal limit of 0.25 s but within the baseline's
    // longer one.
    const auto baseline = scan(Force::no, ScanMode::baseline());
    EXPECT_EQ(baseline.stats.timedOut, 0);
    EXPECT_TRUE(scanned(baseline, inbox).listed);
    // Two limits have to go back: the general one of the AX object and the one set on the single
    // window's element. A leftover long limit would let later calls wait too long.
    EXPECT_EQ(ax.limit(), 0.25f);
    EXPECT_DOUBLE_EQ(desktop.messagingTimeout(desktop.element(inbox)), 0.25);
}

TEST_F(Scanner, AFrameReReadThatTimesOutKeepsTheFramesReadAndSeesTheMoveAgain)
{
    mail = app(10, "com.example.mail");
    const auto three = windows(mail, 3);
    scan();
    // The windows move to (500, 25), (500, 45) and (500, 65), so the frames still differ from one
    // another.
    for (std::size_t i = 0; i < three.size(); ++i)
        desktop.moveWindow(three[i], Rect(500, 25 + 20.0 * static_cast<double>(i), 500, 400));
    desktop.windowKnobs(three[1]).answer = Answer::hangs;

    const auto stuck = scan();
    EXPECT_EQ(stuck.stats.timedOut, 1);
    EXPECT_EQ(stuck.stats.fullApps, 0);
    // The first window was read before the second one hung, and its new frame is kept. The second
    // still has its old place at (20, 45).
    EXPECT_EQ(scanned(stuck, three[0]).frame, Rect(500, 25, 500, 400));
    EXPECT_EQ(scanned(stuck, three[1]).frame, Rect(20, 45, 500, 400));
    // Unlike a full read that times out, a frame read that times out leaves the windows listed.
    EXPECT_TRUE(scanned(stuck, three[1]).listed);

    desktop.windowKnobs(three[1]).answer.reset();
    desktop.advance(5);
    const auto again = scan();
    // Three windows at four reads each make 12. The first is read again too, because the move
    // counts as seen only after a frame read that came to its end.
    EXPECT_EQ(again.stats.axReads, 12);
    EXPECT_EQ(scanned(again, three[1]).frame, Rect(500, 45, 500, 400));
    EXPECT_EQ(scanned(again, three[2]).frame, Rect(500, 65, 500, 400));
}

TEST_F(Scanner, MalformedWindowServerRecordsChangeNothing)
{
    standardDesktop();
    scan();
    using Placement = platform::sim::SimDesktop::Placement;
    const std::int64_t pid = base::raw(mail);
    // Three records that cannot be used: one without a layer, one whose number, 4294967296, does
    // not fit in 32 bits, and one without bounds. The second is put in front, where counting it
    // would also change the order of the windows.
    desktop.addServerRecord({ .layer = std::nullopt, .pid = pid, .number = 900, .bounds = Rect(0, 0, 10, 10) });
    desktop.addServerRecord(
        { .layer = 0, .pid = pid, .number = std::int64_t { 1 } << 32, .bounds = Rect(0, 0, 10, 10) }, Placement::front);
    desktop.addServerRecord({ .layer = 0, .pid = pid, .number = 901, .bounds = std::nullopt });
    const auto second = scan();
    EXPECT_EQ(second.stats.axReads, 0);
    EXPECT_EQ(second.stats.fullApps, 0);

    // A well-formed record of a new window is a change.
    desktop.addServerRecord({ .layer = 0, .pid = pid, .number = 902, .bounds = Rect(0, 0, 10, 10) });
    // The record has no window behind it on the AX side, but its new number is enough to cause a
    // full read.
    EXPECT_EQ(scan().stats.fullApps, 1);
}

// Under load a scan's read timed out while the X server was held by another
// client, and struck an application that had done nothing wrong: its windows
// were left out of the next scans, neither tidied nor put back.
TEST_F(Scanner, ARoundWhereTheWholeDeskWasSlowStrikesNoApplication)
{
    // Each row slows the first scan in its own way. mailStruck tells whether the time-outs may be
    // held against mail.
    struct Row {
        const char* name;
        double serverLatency; // the window system's, for every call of the first scan
        double notesLatency;
        Answer mailAnswer;
        bool mailStruck;
    };
    // The limit is 0.25 s. At 0.3 every read is too late, while 0.15 and 0.2 are within it but
    // show that something besides mail was slow. Mail is struck in the last row alone, where
    // everything else answered at once.
    const Row rows[] = {
        { "the server held past the limit: every read timed out", 0.3, 0, Answer::normally, false },
        { "the server late while mail did not answer", 0.15, 0, Answer::hangs, false },
        { "notes late while mail did not answer", 0, 0.2, Answer::hangs, false },
        { "mail alone did not answer", 0, 0, Answer::hangs, true },
    };
    std::int32_t next = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New process ids keep a strike from one row out of the next.
        const ProcessId rowMail = app(next++, "com.example.mail");
        window(rowMail, "Draft", Rect(300, 200, 600, 400));
        window(rowMail, "Inbox", Rect(0, 25, 800, 600));
        const ProcessId rowNotes = app(next++, "org.example.notes");
        window(rowNotes, "Shopping", Rect(900, 100, 400, 500));

        desktop.setServerLatency(row.serverLatency);
        desktop.appKnobs(rowNotes).latency = row.notesLatency;
        desktop.appKnobs(rowMail).answer = row.mailAnswer;
        const auto slow = scan(Force::yes);
        EXPECT_GT(slow.stats.timedOut, 0);

        desktop.setServerLatency(0);
        desktop.appKnobs(rowNotes).latency = 0;
        desktop.appKnobs(rowMail).answer = Answer::normally;
        // One second is well within the back-off of 5 s, so a strike from the first scan still
        // shows in the second.
        desktop.advance(1);
        const auto again = scan(Force::yes);
        // Force does not override the back-off: a struck application is skipped even by a forced
        // scan.
        EXPECT_EQ(again.stats.backedOff, row.mailStruck ? 1 : 0);
        EXPECT_EQ(backoff.isSkipped(rowMail), row.mailStruck);
        EXPECT_FALSE(backoff.isSkipped(rowNotes));
        std::size_t listed = 0;
        for (const auto& [id, scannedWindow] : again.windows)
            listed += scannedWindow.listed ? 1 : 0;
        // Mail has two windows and notes one. With mail struck, the one window of notes is left,
        // otherwise all three are listed.
        EXPECT_EQ(listed, row.mailStruck ? 1u : 3u);

        // The scans in this test take in all running applications, so a row's own must be gone
        // before the next row counts.
        desktop.quit(rowMail);
        desktop.quit(rowNotes);
    }
}

// A strike stayed until a full read: an application that answered every
// frame read since was backed off for the long period at its next time-out.
TEST_F(Scanner, AFrameReadThatAnswersClearsTheStrikes)
{
    mail = app(10, "com.example.mail");
    const auto three = windows(mail, 3);
    scan();
    desktop.appKnobs(mail).answer = Answer::hangs;
    scan(Force::yes);
    ASSERT_TRUE(backoff.isSkipped(mail));

    desktop.appKnobs(mail).answer = Answer::normally;
    // One second past the first period, so mail may be read again while its strike is still on
    // record.
    desktop.advance(brantle::AppBackoff::firstDuration + 1);
    // A move of a tied window leads to a frame read, the kind of answer whose effect on the
    // strikes is tested here.
    desktop.moveWindow(three[0], Rect(500, 25, 500, 400));
    const auto moved = scan();
    ASSERT_EQ(moved.stats.fullApps, 0) << "a frame read";
    ASSERT_EQ(moved.stats.timedOut, 0);

    // The second time-out. Had the first strike stayed, it would bring the longer period.
    desktop.appKnobs(mail).answer = Answer::hangs;
    scan(Force::yes);
    // Exactly the first period passes. A longer back-off would still be running at the check
    // below.
    desktop.advance(brantle::AppBackoff::firstDuration);
    EXPECT_FALSE(backoff.isSkipped(mail)) << "backed off as for a first time-out";
}
