// A restore the user declines, or leaves unanswered, in mode "ask": the
// windows it would have moved keep their remembered places in both
// configurations until the user moves them or saves the layout by hand.

#include "RestorerFixture.h"

#include "BrantleCore/Restore/RestoreMode.h"

#include <optional>

namespace restorer_test {
namespace {

using brantle::RestoreMode;
using brantle::RestoreTrigger;

const Rect inboxHome(100, 100, 800, 600);
const Rect reportHome(1600, 100, 900, 700);
const Rect notesHome(2200, 400, 800, 500);
// Where the desktop parks the external display's windows when it goes.
const Rect reportParked(540, 100, 900, 700);
const Rect notesParked(640, 200, 800, 500);

class LayoutLearningDeclinedTest : public ::testing::Test {
protected:
    // Two displays, three windows learned in mode "ask"; the prompt answers
    // `answer` after a second, or says not now by itself after 15 s.
    void open(std::optional<bool> answer)
    {
        world = std::make_unique<RestorerWorld>(std::vector<Display> { builtIn(), dell() });
        const ProcessId mail = world->app(501, "com.example.mail");
        inbox = world->window(mail, "Inbox", inboxHome);
        report = world->window(mail, "Report", reportHome);
        notes = world->window(mail, "Notes", notesHome);
        world->prefs.setMode(RestoreMode::ask);
        world->make();
        world->prompt.answering = [this, answer](int moves, const std::string&, brantle::RestorePrompt::Answer reply) {
            asked.push_back(moves);
            world->desktop.loop().once(
                world->desktop.now() + (answer ? 1 : 15), 0, [reply, value = answer.value_or(false)] { reply(value); });
        };
        world->restorer->start();
        world->desktop.advance(10);
        ASSERT_EQ(world->savedMemory().entries(bothKey).size(), 3u);
    }
    // The external display goes; the desktop parks its windows on the built-in one.
    void detach()
    {
        world->desktop.setDisplays({ builtIn() });
        world->desktop.moveWindow(report, reportParked);
        world->desktop.moveWindow(notes, notesParked);
        world->desktop.advance(30);
    }
    // It comes back; the desktop leaves the windows where it parked them.
    void attach()
    {
        world->desktop.setDisplays({ builtIn(), dell() });
        world->desktop.advance(30);
    }
    std::optional<Rect> remembered(SimWindowId window, const std::string& key)
    {
        return world->remembered(window, key);
    }

    std::unique_ptr<RestorerWorld> world;
    std::vector<int> asked;
    SimWindowId inbox {};
    SimWindowId report {};
    SimWindowId notes {};
};

// Declining used to let the next snapshot learn the parked windows, for the
// configuration of the prompt and, after the display came back and the prompt
// went unanswered again, for the one they came from: their places were lost.
TEST_F(LayoutLearningDeclinedTest, ADeclinedRestoreKeepsTheRememberedPlacesInBothConfigurations)
{
    struct Row {
        const char* name;
        std::optional<bool> answer;
    };
    const Row rows[] = { { "not now", false }, { "never answered: the prompt times out", std::nullopt } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        asked.clear();
        open(row.answer);

        detach();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(world->frame(report), reportParked);
        EXPECT_EQ(remembered(inbox, builtInKey), inboxHome) << "a window the plan did not move is learned";
        EXPECT_EQ(remembered(report, builtInKey), std::nullopt);
        EXPECT_EQ(remembered(notes, builtInKey), std::nullopt);

        attach();
        ASSERT_EQ(asked, (std::vector<int> { 2, 2 }));
        EXPECT_EQ(world->frame(report), reportParked);
        EXPECT_EQ(remembered(report, bothKey), reportHome);
        EXPECT_EQ(remembered(notes, bothKey), notesHome);

        // The user moves one of them: learned as usual.
        const Rect notesMoved(2000, 500, 800, 500);
        world->desktop.moveWindow(notes, notesMoved);
        world->desktop.advance(10);
        EXPECT_EQ(remembered(notes, bothKey), notesMoved);

        // "Restore Now" still brings the other one back.
        world->restorer->request(RestoreTrigger::manual);
        world->desktop.advance(15);
        EXPECT_EQ(world->frame(report), reportHome);
        EXPECT_EQ(world->frame(notes), notesMoved);
        EXPECT_EQ(world->frame(inbox), inboxHome);
    }
}

// A display change within 5 s of a snapshot writes the snapshot before it back
// into the memory: that one showed the held windows where they were parked.
TEST_F(LayoutLearningDeclinedTest, ARollbackKeepsTheHeldWindowsOutOfTheMemory)
{
    open(false);
    detach();
    world->desktop.moveWindow(inbox, Rect(120, 120, 800, 600));
    world->desktop.advance(5.5); // snapshot and commit of the move
    world->desktop.setDisplays({ builtIn(), dell() });
    world->desktop.runUntilIdle();
    ASSERT_TRUE(contains(world->traced(), "freeze: displayChange"));
    EXPECT_EQ(remembered(inbox, builtInKey), inboxHome) << "rolled back";
    EXPECT_EQ(remembered(report, builtInKey), std::nullopt);
    EXPECT_EQ(remembered(notes, builtInKey), std::nullopt);
}

TEST_F(LayoutLearningDeclinedTest, AnAcceptedRestoreHoldsNothingBack)
{
    open(true);
    detach();
    EXPECT_NE(world->frame(report), reportParked) << "tidied";
    EXPECT_TRUE(remembered(report, builtInKey) && remembered(notes, builtInKey)) << "no window is held back";
    EXPECT_TRUE(remembered(report, builtInKey)) << "learned where the tidy put it";
}

TEST_F(LayoutLearningDeclinedTest, SavingTheLayoutByHandEndsTheHold)
{
    open(false);
    detach();
    ASSERT_FALSE(remembered(report, builtInKey) || remembered(notes, builtInKey)) << "both held back";
    world->restorer->saveNow();
    world->desktop.runUntilIdle();
    EXPECT_EQ(remembered(report, builtInKey), reportParked);
    EXPECT_EQ(remembered(notes, builtInKey), notesParked);

    // Held, a window that moves by less than the moved tolerance would not be
    // learned there: the hold is over.
    const Rect nudged = reportParked.offsetBy(1, 0);
    world->desktop.moveWindow(report, nudged);
    world->desktop.advance(6);
    EXPECT_EQ(remembered(report, builtInKey), nudged) << "no window is held back any more";
}

} // namespace
} // namespace restorer_test
