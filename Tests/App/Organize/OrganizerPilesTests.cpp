// Piles: their members in front-to-back order, cycling through a pile,
// bringing a pile forward, the piles handed to the overview, and the window
// server's front-to-back list.

#include "OrganizerFixture.h"

#include "Brantle/Windows/ZOrder.h"

namespace organizer_test {
namespace {

using brantle::OrganizeWindow;
using platform::WindowServerRecord;

// Mail's pile of three (A in front of B in front of C) and Notes' pile of
// one, organized; Mail is the frontmost application.
class OrganizerPilesTest : public OrganizerTest {
protected:
    void SetUp() override
    {
        notes = app(502, "com.example.notes");
        mail = app(501, "com.example.mail");
        todo = window(notes, "Todo", { 50, 400, 300, 300 });
        // New windows come to the front: A ends up front-most.
        c = window(mail, "C", { 600, 300, 500, 400 });
        b = window(mail, "B", { 650, 350, 500, 400 });
        a = window(mail, "A", { 700, 400, 500, 400 });
        startOrganizer();
        organizeAndSettle();
        desktop.setFrontmost(mail);
    }

    // One press, and the pile's window in front afterwards.
    std::optional<SimWindowId> press(Direction direction, const std::vector<SimWindowId>& pile)
    {
        organizer->cycle(direction);
        desktop.runUntilIdle();
        return frontOf(pile);
    }
    std::size_t areaOf(const std::string& bundleID) const { return *organizer->plan()->areaForApp(bundleID); }

    ProcessId mail {};
    ProcessId notes {};
    SimWindowId todo {};
    SimWindowId a {};
    SimWindowId b {};
    SimWindowId c {};
};

TEST_F(OrganizerPilesTest, ForwardPressesWalkThePileAndABackwardPressGoesTheOtherWay)
{
    const std::vector<SimWindowId> pile { a, b, c };
    ASSERT_EQ(frontOf(pile), a);
    EXPECT_EQ(press(Direction::forwards, pile), b);
    EXPECT_EQ(press(Direction::forwards, pile), c);
    EXPECT_EQ(press(Direction::forwards, pile), a);
    EXPECT_EQ(press(Direction::backwards, pile), c);
    EXPECT_EQ(press(Direction::backwards, pile), b);
    EXPECT_EQ(desktop.app(mail).focusedWindow, b);
}

TEST_F(OrganizerPilesTest, APileThatGainedAndLostWindowsKeepsItsRotation)
{
    EXPECT_EQ(press(Direction::forwards, { a, b, c }), b);
    // C closes; D opens in front of everything and joins at the rotation's end.
    desktop.closeWindow(c);
    const SimWindowId d = window(mail, "D", { 200, 200, 400, 300 });
    desktop.runUntilIdle();
    const std::vector<SimWindowId> pile { a, b, d };
    ASSERT_EQ(frontOf(pile), d);
    EXPECT_EQ(press(Direction::forwards, pile), b);
    EXPECT_EQ(press(Direction::forwards, pile), a);
    EXPECT_EQ(press(Direction::forwards, pile), d);
    EXPECT_EQ(press(Direction::backwards, pile), a);
}

TEST_F(OrganizerPilesTest, AWindowThatDidNotComeForwardIsNotPassedOver)
{
    // Mail stops answering: the press finds B next, but B stays behind A.
    const std::vector<SimWindowId> pile { a, b, c };
    backoff.timedOut(mail);
    EXPECT_EQ(press(Direction::forwards, pile), a);
    // Once Mail answers again the rotation goes on from the window in front,
    // so B, which never came forward, is the next one.
    desktop.advance(6);
    EXPECT_EQ(press(Direction::forwards, pile), b);
    EXPECT_EQ(press(Direction::forwards, pile), c);
}

TEST_F(OrganizerPilesTest, APileOfOneBringsItsWindowToTheFrontEachTime)
{
    desktop.setFrontmost(notes);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(press(Direction::forwards, { todo, a }), todo);
        desktop.raise(a);
    }
}

TEST_F(OrganizerPilesTest, WithoutAFrontApplicationInAnAreaThePileUnderTheMouseCycles)
{
    const ProcessId idle = app(503, "com.example.idle");
    desktop.setFrontmost(idle);
    const Rect mailArea = organizer->plan()->areas[areaOf("com.example.mail")].frame;
    // Bottom-left coordinates: the built-in display is 900 points high.
    desktop.setMouseLocation({ mailArea.midX(), 900 - mailArea.midY() });
    EXPECT_EQ(press(Direction::forwards, { a, b, c }), b);

    // Over the top bar, in no area: nothing happens. (The press made Mail the
    // frontmost application; the idle one comes to the front again.)
    desktop.setFrontmost(idle);
    const std::vector<SimWindowId> stacking = desktop.stackingOrder();
    desktop.setMouseLocation({ 700, 890 });
    organizer->cycle(Direction::forwards);
    desktop.runUntilIdle();
    EXPECT_EQ(desktop.stackingOrder(), stacking);
}

TEST_F(OrganizerPilesTest, BringingAPileForwardStacksItInPileOrderOnTopWithItsFirstWindowFocused)
{
    desktop.raise(b);
    desktop.raise(todo);
    // Front to back now: Todo, B, A, C.
    organizer->bring(static_cast<std::int64_t>(areaOf("com.example.mail")));
    desktop.runUntilIdle();
    const std::vector<SimWindowId> stacking = desktop.stackingOrder();
    ASSERT_GE(stacking.size(), 4u);
    EXPECT_EQ(
        std::vector<SimWindowId>(stacking.begin(), stacking.begin() + 4), (std::vector<SimWindowId> { b, a, c, todo }));
    EXPECT_EQ(desktop.app(mail).focusedWindow, b);

    for (const std::int64_t outside : { std::int64_t { -1 }, std::int64_t { 2 }, std::int64_t { 99 } }) {
        organizer->bring(outside);
        desktop.runUntilIdle();
        EXPECT_EQ(desktop.stackingOrder(), stacking) << outside;
    }
}

TEST_F(OrganizerPilesTest, ThePilesLeaveOutWindowsNotOnScreenAndComeAtOnceFromARecentScan)
{
    desktop.setMinimized(c, true);
    desktop.runUntilIdle();
    std::optional<Organizer::Piles> piles;
    organizer->freshPiles([&](Organizer::Piles p) { piles = std::move(p); });
    EXPECT_FALSE(piles) << "the scan was stale: a new one is read first";
    desktop.runUntilIdle();
    ASSERT_TRUE(piles);
    ASSERT_EQ(piles->size(), organizer->plan()->areas.size());
    const Organizer::Pile& mailPile = (*piles)[areaOf("com.example.mail")];
    EXPECT_EQ(mailPile.area, organizer->plan()->areas[areaOf("com.example.mail")]);
    EXPECT_EQ(mailPile.windows, (std::vector<base::WindowId> { idOf(a), idOf(b) }));
    EXPECT_EQ((*piles)[areaOf("com.example.notes")].windows, std::vector<base::WindowId> { idOf(todo) });

    piles.reset();
    organizer->freshPiles([&](Organizer::Piles p) { piles = std::move(p); });
    EXPECT_TRUE(piles) << "a scan under 1 s old is used at once";
}

TEST(OrganizerPiles, WithoutARunThePilesComeFromAPlanOfTheCurrentWindows)
{
    OrganizerWorld world;
    const MailAndNotes desk(world);
    // Front to back: Drafts, Sent, Inbox.
    const SimWindowId drafts = world.window(desk.mail, "Drafts", { 300, 200, 500, 500 });
    world.startOrganizer();
    ASSERT_FALSE(world.organizer->plan());
    world.desktop.setFrontmost(desk.mail);
    std::optional<Organizer::Piles> piles;
    world.organizer->freshPiles([&](Organizer::Piles p) { piles = std::move(p); });
    world.desktop.runUntilIdle();
    ASSERT_TRUE(piles);
    ASSERT_EQ(piles->size(), 2u);
    EXPECT_FALSE(world.organizer->plan()) << "a plan made for the piles is not published";

    // Cycling works from such a plan too, and keeps a rotation for the area:
    // the presses walk the pile rather than swapping its two front windows.
    const std::vector<SimWindowId> pile { drafts, desk.sent, desk.inbox };
    for (SimWindowId front : { desk.sent, desk.inbox, drafts }) {
        world.organizer->cycle(Direction::forwards);
        world.desktop.runUntilIdle();
        EXPECT_EQ(world.frontOf(pile), front) << world.desktop.window(front).title;
    }
}

TEST(OrganizerPiles, MembersAreThePilesWindowsOnScreenFrontMostFirst)
{
    const auto fact = [](std::uint64_t id, const char* bundleID, std::int64_t order) {
        OrganizeWindow w;
        w.id = base::WindowId { id };
        w.bundleID = bundleID;
        w.frame = Rect(0, 0, 100, 100);
        w.order = order;
        return w;
    };
    std::vector<OrganizeWindow> facts {
        fact(1, "com.a", OrganizeWindow::notInFrontToBackList),
        fact(2, "com.a", 5),
        fact(3, "com.b", 0),
        fact(4, "com.a", 1),
        fact(5, "com.a", OrganizeWindow::notInFrontToBackList),
        fact(6, "com.a", 2),
        fact(7, "com.a", 3),
        fact(8, "com.a", 4),
        // The same identifier in another Unicode normal form.
        fact(9, "com.caf\xC3\xA9", 6),
        fact(10, "com.cafe\xCC\x81", 7),
    };
    facts[5].minimized = true;
    facts[6].fullScreen = true;
    facts[7].otherSpace = true;
    brantle::OrganizeArea area { .display = 0,
        .slot = brantle::AreaSlot::half(brantle::AreaSide::first),
        .frame = Rect(),
        .apps = {},
        .shared = false,
        .pinned = false,
        .windows = {} };
    area.apps = { "com.a" };
    EXPECT_EQ(Organizer::members(area, facts),
        (std::vector<base::WindowId> {
            base::WindowId { 4 }, base::WindowId { 2 }, base::WindowId { 1 }, base::WindowId { 5 } }));
    area.apps = { "com.caf\xC3\xA9", "com.b" };
    EXPECT_EQ(Organizer::members(area, facts),
        (std::vector<base::WindowId> { base::WindowId { 3 }, base::WindowId { 9 }, base::WindowId { 10 } }));
    area.apps.clear();
    EXPECT_TRUE(Organizer::members(area, facts).empty());
}

TEST(ZOrder, KeepsOrdinaryWindowsWithAProcessAndBoundsInTheirOrder)
{
    struct Row {
        const char* name;
        WindowServerRecord record;
        bool kept;
    };
    const Rect bounds(10, 20, 300, 200);
    const Row rows[] = {
        { "an ordinary window", { 0, 501, 7, bounds }, true },
        { "no number is needed", { 0, 501, std::nullopt, bounds }, true },
        { "a panel above windows", { 3, 501, 7, bounds }, false },
        { "no layer", { std::nullopt, 501, 7, bounds }, false },
        { "no process", { 0, std::nullopt, 7, bounds }, false },
        { "a process id past 32 bits", { 0, std::int64_t { 1 } << 31, 7, bounds }, false },
        { "the lowest 32-bit process id", { 0, -(std::int64_t { 1 } << 31), 7, bounds }, true },
        { "no bounds", { 0, 501, 7, std::nullopt }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<brantle::ZOrder::Entry> entries = brantle::ZOrder::entries({ row.record });
        EXPECT_EQ(entries.size(), row.kept ? 1u : 0u);
        if (row.kept && !entries.empty()) {
            EXPECT_EQ(base::raw(entries.front().pid), *row.record.pid);
        }
    }
    const std::vector<brantle::ZOrder::Entry> ordered = brantle::ZOrder::entries(
        { { 0, 1, 1, Rect(0, 0, 1, 1) }, { 5, 2, 2, Rect(0, 0, 2, 2) }, { 0, 3, 3, Rect(0, 0, 3, 3) } });
    EXPECT_EQ(ordered,
        (std::vector<brantle::ZOrder::Entry> {
            { ProcessId { 1 }, Rect(0, 0, 1, 1) }, { ProcessId { 3 }, Rect(0, 0, 3, 3) } }));
}

TEST(ZOrder, AWindowServerThatDoesNotAnswerGivesNoOrderAndPilesGoByWindowId)
{
    OrganizerWorld world;
    const MailAndNotes desk(world);
    world.startOrganizer();
    world.desktop.setWindowServerAvailable(false);
    EXPECT_TRUE(brantle::ZOrder::current(world.desktop.platform().windowServer).empty());
    std::optional<Organizer::Piles> piles;
    world.organizer->freshPiles([&](Organizer::Piles p) { piles = std::move(p); });
    world.desktop.runUntilIdle();
    ASSERT_TRUE(piles);
    for (const Organizer::Pile& pile : *piles)
        EXPECT_TRUE(std::is_sorted(pile.windows.begin(), pile.windows.end()));
}

} // namespace
} // namespace organizer_test
