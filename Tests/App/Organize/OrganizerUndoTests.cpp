// Undoing an organize run: by window id in the same run of the program, by
// signature after a restart, leaving out windows already back, and the cases
// in which only the completion is called.

#include "OrganizerFixture.h"

namespace organizer_test {
namespace {

// The tests here share one desk and short names for its windows. Tests that go through several
// cases build their own world for each row instead.
class OrganizerUndoTest : public OrganizerTest {
protected:
    // Undoes and lets the check pass end; whether the completion was called.
    bool undoAndSettle()
    {
        // The helper is meant for undos that have something to do. When nothing can be undone the
        // completion is called at once, and the check after the loop would fail.
        bool called = false;
        organizer->undo([&] { called = true; });
        desktop.runUntilIdle();
        EXPECT_FALSE(called) << "the completion waits for the check pass";
        // The moves are done by now and the completion still outstanding. The extra 0.2 s carries
        // the clock past the check pass, so the returned value tells whether the call came at its
        // end.
        desktop.advance(Organizer::checkDelay + 0.2);
        return called;
    }

    // The order of these members matters: the references below bind to parts of the desk, which
    // must therefore be declared, and so constructed, before them.
    MailAndNotes desk { *this };
    const SimWindowId& inbox = desk.inbox;
    const SimWindowId& sent = desk.sent;
    const SimWindowId& todo = desk.todo;
    const std::map<SimWindowId, Rect>& before = desk.before;
};

TEST_F(OrganizerUndoTest, UndoInTheSameRunPutsEveryWindowBackByItsId)
{
    startOrganizer();
    organizeAndSettle();
    // Each window must have left its old place first. Otherwise one that the undo ignored would
    // pass the comparison at the end.
    for (const auto& [id, frame] : before)
        ASSERT_NE(this->frame(id), frame);
    markTrace();

    EXPECT_TRUE(undoAndSettle());
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "auto-organize undo: 3 windows put back" });
    for (const auto& [id, frame] : before)
        EXPECT_TRUE(near(this->frame(id), frame)) << desktop.window(id).title << " at " << this->frame(id);
    // A finished undo leaves nothing behind: the plan goes, and the record goes both from the
    // saved state and from what the menu can offer.
    EXPECT_FALSE(organizer->plan());
    EXPECT_FALSE(savedUndo());
    EXPECT_FALSE(organizer->canUndo());
    EXPECT_TRUE(startsARun());
}

TEST_F(OrganizerUndoTest, WindowsAlreadyWithinTwoPointsOfTheirOldPlaceAreLeftOut)
{
    startOrganizer();
    organizeAndSettle();
    // The user put Inbox back almost exactly by hand; Sent only close to it.
    desktop.moveWindow(inbox, before.at(inbox).offsetBy(2, -2));
    desktop.moveWindow(sent, before.at(sent).offsetBy(2.5, 0));
    desktop.advance(1);
    markTrace();
    desktop.startAXJournal();

    EXPECT_TRUE(undoAndSettle());
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "auto-organize undo: 2 windows put back" });
    EXPECT_EQ(frame(inbox), before.at(inbox).offsetBy(2, -2)) << "not touched";
    EXPECT_EQ(frame(sent), before.at(sent));
    EXPECT_EQ(frame(todo), before.at(todo));
    const platform::ElementRef inboxElement = desktop.element(inbox);
    // An unchanged frame could also come from a write of the same values, so the journal is
    // searched for any write to Inbox. Reads are allowed.
    for (const platform::sim::AXCall& call : desktop.axJournal())
        EXPECT_FALSE(call.kind == platform::sim::AXCall::Kind::set && call.element == inboxElement) << call;
}

TEST_F(OrganizerUndoTest, AfterARestartTheWindowsAreFoundByTheirSignatures)
{
    startOrganizer();
    organizeAndSettle();
    // Copied now because the plan goes away with the organizer that is reset below, and the test
    // still has to show that the windows stayed in their piles over the restart.
    const std::map<SimWindowId, Rect> organized = planned();
    desktop.advance(5); // the record is saved
    const std::optional<brantle::OrganizeUndo> saved = savedUndo();
    ASSERT_TRUE(saved);
    // Links each id that the first scanner gave out to the window it stood for, which cannot be
    // worked out once that scanner is gone.
    std::map<base::WindowId, SimWindowId> oldIds;
    for (SimWindowId id : { inbox, sent, todo })
        oldIds.emplace(idOf(id), id);

    // A new window and a fresh program: the scanner numbers windows anew.
    organizer.reset();
    restorer.reset();
    const SimWindowId drafts = window(desk.mail, "Drafts", { 300, 200, 500, 500 });
    make();
    restorer->start();
    desktop.advance(10);
    makeOrganizer();
    // One id that now names another window, or none, is enough. An undo that trusted the old ids
    // would then move the wrong window or miss one, so success has to come from the signatures.
    const bool idsMoved = std::any_of(oldIds.begin(), oldIds.end(),
        [&](const auto& old) { return simWindow(old.first) != std::optional(old.second); });
    ASSERT_TRUE(idsMoved) << "the old ids must name other windows now for this test to mean something";
    ASSERT_TRUE(organizer->canUndo());
    EXPECT_EQ(savedUndo(), saved) << "the record of the earlier run, under its old ids";
    for (const auto& [id, frame] : organized)
        ASSERT_EQ(this->frame(id), frame);
    markTrace();

    EXPECT_TRUE(undoAndSettle());
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "auto-organize undo: 3 windows put back" });
    for (const auto& [id, frame] : before)
        EXPECT_TRUE(near(this->frame(id), frame)) << desktop.window(id).title << " at " << this->frame(id);
    // Drafts opened after the run and is not in the record. It belongs to the same application as
    // Inbox and Sent, so this also shows that it was not mistaken for one of them.
    EXPECT_EQ(frame(drafts), Rect(300, 200, 500, 500));
}

TEST_F(OrganizerUndoTest, UndoCountsOnlyWindowsThatMovedAndKeepsTheUndoForAnAppNotAnswering)
{
    // The undo used to trace a skipped window as put back and drop the record
    // with it: the window stayed where the run put it for good.
    startOrganizer();
    organizeAndSettle();
    for (const auto& [id, frame] : before)
        ASSERT_NE(this->frame(id), frame);
    const Rect organizedTodo = frame(todo);
    markTrace();

    backoff.timedOut(desk.notes);
    EXPECT_TRUE(undoAndSettle());
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "auto-organize: 1 windows skipped, app not answering",
            "auto-organize undo: 2 windows put back",
            "auto-organize undo: 1 windows of apps not answering kept for the next undo" }));
    EXPECT_TRUE(near(frame(inbox), before.at(inbox)));
    EXPECT_TRUE(near(frame(sent), before.at(sent)));
    EXPECT_EQ(frame(todo), organizedTodo);
    EXPECT_TRUE(organizer->canUndo());
    EXPECT_FALSE(checkPassArmed());

    desktop.advance(6); // the back-off is over
    markTrace();
    EXPECT_TRUE(undoAndSettle());
    // One window and not three, so the first undo took the two windows it had put back out of the
    // record.
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "auto-organize undo: 1 windows put back" });
    for (const auto& [id, frame] : before)
        EXPECT_TRUE(near(this->frame(id), frame)) << desktop.window(id).title << " at " << this->frame(id);
    EXPECT_FALSE(savedUndo());
    EXPECT_FALSE(organizer->canUndo());
}

TEST(OrganizerUndo, ASecondOrganizeUsedToThrowAwayTheUndoOfTheFirst)
{
    // A second organize that moved one window replaced the first one's undo
    // record: Undo Auto-Organize put back that one window and left the others
    // in their piles. It puts back every window where the user had it before
    // the first organize, a window new since then where the second found it.
    enum class Restart { no, yes };
    struct Row {
        const char* name;
        Restart restart;
        bool newWindow;
    };
    const Row rows[] = {
        { "the user moved one window out of its pile", Restart::no, false },
        { "a window opened since", Restart::no, true },
        { "the program restarted in between", Restart::yes, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const MailAndNotes desk(world);
        // A copy that can grow: windows that turn up later are added with the frame at which the
        // second organize finds them, next to the desk's frames from before the first.
        std::map<SimWindowId, Rect> before = desk.before;
        world.startOrganizer();
        world.organizeAndSettle();
        if (row.restart == Restart::yes) {
            const std::optional<brantle::OrganizeUndo> saved = world.savedUndo();
            // A window of another application meanwhile, so the scanner numbers the desk's windows anew.
            world.restartProgram([&] {
                const SimWindowId clock
                    = world.window(world.app(504, "com.example.clock"), "Clock", { 1200, 700, 200, 150 });
                before.emplace(clock, world.frame(clock));
            });
            ASSERT_EQ(world.savedUndo(), saved) << "the record of the earlier run, under its old ids";
        }
        // A place that is neither Inbox's pile nor where the user had it at first. It gives the
        // second run something to move, and it is not where the undo should put the window, since
        // the older frame wins.
        world.desktop.moveWindow(desk.inbox, Rect(400, 150, 500, 400));
        if (row.newWindow) {
            const SimWindowId drafts = world.window(desk.mail, "Drafts", { 300, 200, 500, 500 });
            before.emplace(drafts, world.frame(drafts));
        }
        world.desktop.advance(2);
        world.markTrace();
        world.organizeAndSettle();
        const std::vector<std::string> second = world.tracedSince();
        ASSERT_EQ(second.size(), 1u);
        ASSERT_TRUE(second.front().starts_with("auto-organize: ")) << second.front();
        // The space before the 0 keeps a count such as 10 from matching. A second run that moved
        // nothing would leave the first record alone anyway and prove nothing about merging the
        // two.
        ASSERT_EQ(second.front().find(" 0 windows moved"), std::string::npos) << second.front();

        world.organizer->undo();
        world.desktop.runUntilIdle();
        world.desktop.advance(Organizer::checkDelay + 0.2);
        // The expected count follows the map: 3 windows in the first row, 4 with Drafts in the
        // second, and 4 with Clock in the third.
        EXPECT_EQ(world.tracedSince(),
            std::vector<std::string> { "auto-organize undo: " + std::to_string(before.size()) + " windows put back" });
        for (const auto& [id, frame] : before)
            EXPECT_TRUE(near(world.frame(id), frame)) << world.desktop.window(id).title << " at " << world.frame(id);
        EXPECT_FALSE(world.organizer->canUndo());
    }
}

// The built-in display's visible frame: where a window maximized on it sits.
const Rect maximizedFrame { 0, 25, 1440, 875 };

TEST(OrganizerUndo, MaximizedWindowsUsedToComeBackPlain)
{
    // Undo put maximized windows back at their full-monitor frames, no longer
    // maximized, and counted them put back.
    enum class Restart { no, yes };
    struct Row {
        const char* name;
        Restart restart;
    };
    const Row rows[] = {
        { "in the same run", Restart::no },
        { "after a restart, from the state file", Restart::yes },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const MailAndNotes desk(world);
        const ProcessId editor = world.app(503, "com.example.editor");
        const SimWindowId draft
            = world.desktop.addWindow(editor, { .title = "Draft", .frame = maximizedFrame, .maximized = true });
        const SimWindowId letter
            = world.desktop.addWindow(editor, { .title = "Letter", .frame = maximizedFrame, .maximized = true });
        world.startOrganizer();
        world.organizeAndSettle();
        // The organize has to take the maximized state off as well as change the frame; if it had
        // not, finding the windows maximized at the end would say nothing about the undo.
        for (SimWindowId id : { draft, letter }) {
            ASSERT_NE(world.frame(id), maximizedFrame);
            ASSERT_FALSE(world.desktop.window(id).maximized);
        }
        if (row.restart == Restart::yes) {
            const std::optional<brantle::OrganizeUndo> saved = world.savedUndo();
            world.restartProgram();
            ASSERT_EQ(world.savedUndo(), saved) << "the record of the earlier run";
        }
        world.markTrace();

        world.organizer->undo();
        world.desktop.runUntilIdle();
        world.desktop.advance(Organizer::checkDelay + 0.2);
        // Three windows of the desk and the two of the editor.
        EXPECT_EQ(world.tracedSince(), std::vector<std::string> { "auto-organize undo: 5 windows put back" });
        for (SimWindowId id : { draft, letter }) {
            SCOPED_TRACE(world.desktop.window(id).title);
            EXPECT_EQ(world.frame(id), maximizedFrame);
            EXPECT_TRUE(world.desktop.window(id).maximized);
        }
        // The counterpart: windows that were plain before the run come back plain, so the state is
        // restored for each window from its own entry.
        for (const auto& [id, frame] : desk.before) {
            EXPECT_TRUE(near(world.frame(id), frame)) << world.desktop.window(id).title << " at " << world.frame(id);
            EXPECT_FALSE(world.desktop.window(id).maximized);
        }
    }
}

TEST(OrganizerUndo, OnlyWindowsBackAsTheyWereCountAsPutBack)
{
    // Undo counted every window it wrote to as put back, wherever it ended.
    struct Row {
        const char* name;
        // Applied between the organize and the undo, so the run itself succeeds with all windows
        // and only the way back is hindered.
        std::function<void(OrganizerWorld&, const MailAndNotes&, ProcessId)> change;
        std::int64_t putBack;
    };
    const Row rows[] = {
        { "every window comes back", [](OrganizerWorld&, const MailAndNotes&, ProcessId) {}, 4 },
        { "Inbox is tiled now: its window manager keeps it where it is",
            [](OrganizerWorld& w, const MailAndNotes& desk, ProcessId) {
                w.desktop.windowKnobs(desk.inbox).refusesPosition = true;
                w.desktop.windowKnobs(desk.inbox).refusesSize = true;
            },
            3 },
        { "the editor's window manager no longer maximizes windows",
            [](OrganizerWorld& w, const MailAndNotes&, ProcessId editor) {
                // Draft may still take its old frame, but without the maximized state it is not
                // back as it was and does not count: 3 of the 4.
                w.desktop.appKnobs(editor).unsupported.insert(platform::AXAttribute::maximized);
            },
            3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const MailAndNotes desk(world);
        const ProcessId editor = world.app(503, "com.example.editor");
        world.desktop.addWindow(editor, { .title = "Draft", .frame = maximizedFrame, .maximized = true });
        world.startOrganizer();
        world.organizeAndSettle();
        row.change(world, desk, editor);
        world.markTrace();

        world.organizer->undo();
        world.desktop.runUntilIdle();
        // The clock is not advanced to the check pass first, so the count comes from what the
        // moves themselves achieved.
        EXPECT_EQ(world.tracedSince(),
            std::vector<std::string> { "auto-organize undo: " + std::to_string(row.putBack) + " windows put back" });
    }
}

TEST_F(OrganizerUndoTest, TheCheckPassMaximizesAgainAWindowThatLostItsState)
{
    const ProcessId editor = app(503, "com.example.editor");
    const SimWindowId draft
        = desktop.addWindow(editor, { .title = "Draft", .frame = maximizedFrame, .maximized = true });
    startOrganizer();
    organizeAndSettle();
    organizer->undo();
    desktop.runUntilIdle();
    // Shows that the undo itself had maximized the window, so the state found at the end was lost
    // and then restored, not merely restored late.
    ASSERT_TRUE(desktop.window(draft).maximized);
    // Something takes the state off before the check pass.
    desktop.setMaximized(draft, false);

    desktop.advance(Organizer::checkDelay + 0.2);
    EXPECT_EQ(frame(draft), maximizedFrame);
    EXPECT_TRUE(desktop.window(draft).maximized);
}

TEST(OrganizerUndo, WhenNothingCanBeUndoneOnlyTheCompletionIsCalled)
{
    struct Row {
        const char* name;
        // Brings the world to a point where an undo must do nothing. It runs after the organizer
        // has started, because most rows need a run first.
        std::function<void(OrganizerWorld&)> setUp;
    };
    const Row rows[] = {
        { "no organize run yet", [](OrganizerWorld&) {} },
        { "the displays changed since the run",
            [](OrganizerWorld& w) {
                w.organizeAndSettle();
                w.desktop.setDisplays({ builtIn(), dell() });
                w.desktop.advance(20);
            } },
        { "the last run was undone already",
            [](OrganizerWorld& w) {
                w.organizeAndSettle();
                w.organizer->undo();
                // One second takes the clock past the check pass of the undo, so the row is about
                // a used-up record and not about a request that waits for the pass.
                w.desktop.advance(1);
            } },
        { "a run is under way",
            [](OrganizerWorld& w) {
                // The scan stays in the queue, so the run is still reading the windows when the
                // undo is asked for.
                w.desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
                w.organizer->organize();
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const MailAndNotes desk(world);
        world.startOrganizer();
        row.setUp(world);
        const std::optional<brantle::OrganizeUndo> record = world.savedUndo();
        // The row with a run under way already has a scan waiting, so the number from before the
        // undo is the measure and not zero.
        const std::size_t scans = world.desktop.scanQueue().pendingCount();
        world.markTrace();
        bool called = false;
        world.organizer->undo([&] { called = true; });
        // No loop runs after the call, so the completion must have been called before undo
        // returned.
        EXPECT_TRUE(called);
        EXPECT_FALSE(world.organizer->canUndo());
        EXPECT_EQ(world.desktop.scanQueue().pendingCount(), scans) << "no undo run reads the windows";
        // Compared with the state just before and not with an empty record, so an undo that cannot
        // be carried out must leave whatever is saved as it is.
        EXPECT_EQ(world.savedUndo(), record);
    }
}

} // namespace
} // namespace organizer_test
