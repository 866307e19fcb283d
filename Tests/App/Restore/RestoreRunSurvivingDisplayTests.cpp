// The displays that stay when others go: their windows keep their places on
// them, wherever the desktop put them during the change, and the return of
// the displays that went brings every window back.

#include "RestorerFixture.h"

namespace restorer_test {
namespace {

// A display left of the built-in one, top edges aligned (top-left x -1920).
Display leftOfBuiltIn()
{
    return Display::make(3, Rect(-1920, -180, 1920, 1080), "Side");
}
// The external display alone: the primary now, at the origin.
Display dellAlone()
{
    return Display::make(2, Rect(0, 0, 1920, 1080), "DELL U2720Q");
}

class RestoreRunSurvivingDisplayTest : public RestorerTest {
protected:
    SimWindowId inbox {};
    SimWindowId report {};
};

TEST_F(RestoreRunSurvivingDisplayTest, WindowsOfThePrimaryGoBackWhenTheDisplayAtTheLeftGoesAndComesBack)
{
    struct Row {
        const char* name;
        std::vector<Display> all;
        std::vector<Display> remaining;
    };
    const Row rows[] = {
        { "the display at the left goes", { builtIn(), leftOfBuiltIn() }, { builtIn() } },
        { "the displays at the left and the right go at once", { builtIn(), leftOfBuiltIn(), dell() }, { builtIn() } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world(row.all);
        const ProcessId mail = world.app(501, "com.example.mail");
        const Rect inboxHome(100, 100, 800, 600);
        const Rect draftHome(500, 300, 700, 500);
        const Rect reportHome(-1800, 100, 900, 700);
        const SimWindowId inbox = world.window(mail, "Inbox", inboxHome);
        const SimWindowId draft = world.window(mail, "Draft", draftHome);
        const SimWindowId report = world.window(mail, "Report", reportHome);
        world.startAndLearn();
        const velmor::DisplayMemory memory = world.savedMemory();
        const std::vector<std::string> learned = memory.configurations();
        ASSERT_EQ(learned.size(), 1u);
        ASSERT_EQ(memory.entries(learned.front()).size(), 3u);

        // X11 moves the root origin 1,920 to the right and the window manager
        // keeps the windows' root coordinates: relative to the primary they
        // all shift by as much, the gone display's windows onto the primary.
        world.desktop.setDisplays(row.remaining);
        for (const SimWindowId id : { inbox, draft })
            world.desktop.moveWindow(id, world.frame(id).offsetBy(1920, 0));
        world.desktop.moveWindow(report, Rect(120, 100, 900, 700));
        world.desktop.advance(15);
        EXPECT_EQ(world.frame(inbox), inboxHome);
        EXPECT_EQ(world.frame(draft), draftHome);

        // Back: the root origin moves 1,920 to the left again.
        world.desktop.setDisplays(row.all);
        for (const SimWindowId id : { inbox, draft, report })
            world.desktop.moveWindow(id, world.frame(id).offsetBy(-1920, 0));
        world.desktop.advance(15);
        EXPECT_EQ(world.frame(inbox), inboxHome);
        EXPECT_EQ(world.frame(draft), draftHome);
        EXPECT_EQ(world.frame(report), reportHome);
    }
}

// The built-in display, the primary at the origin, goes: the external display
// becomes the primary and its origin moves from 1440 to 0, while its window
// stays where it was relative to the old primary.
TEST_F(RestoreRunSurvivingDisplayTest, AWindowOfADisplayWhoseOriginMovesKeepsItsPlaceOnThatDisplay)
{
    desktop.setDisplays({ builtIn(), dell() });
    const ProcessId mail = app(501, "com.example.mail");
    inbox = window(mail, "Inbox", { 100, 100, 800, 600 });
    report = window(mail, "Report", { 1600, 100, 900, 700 });
    startAndLearn();

    desktop.setDisplays({ dellAlone() });
    desktop.advance(15);
    EXPECT_EQ(frame(report), Rect(160, 100, 900, 700)) << "its place on the external display, not tidied";
    const std::vector<std::string> lines = traced();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("unplug tidy: 1 windows tidied into 1 areas, 1 kept remembered spots");
    })) << "the built-in display's window is tidied, the external one's keeps its spot";

    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(15);
    EXPECT_EQ(frame(report), Rect(1600, 100, 900, 700));
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
}

// A display that stays as it is still brings nothing into a restore when its
// windows did not move.
TEST_F(RestoreRunSurvivingDisplayTest, AttachingADisplayMovesNothingThatStayedInPlace)
{
    const ProcessId mail = app(501, "com.example.mail");
    inbox = window(mail, "Inbox", { 100, 100, 800, 600 });
    startAndLearn();
    markTrace();
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(15);
    EXPECT_TRUE(contains(tracedSince(), "restore (displayChange): nothing to do (0 to move, mode automatic)"));
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
}

} // namespace
} // namespace restorer_test
