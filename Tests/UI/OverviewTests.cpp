/*
 * Takes the overview from its list of piles through its pictures to the panel and its cards, on
 * the fixture's simulated desktop. SetUp only makes the windows; a test then starts the organizer,
 * often organizes, and opens the panel, so a change that the first window list must hold comes
 * before startOrganizer. Showing the panel builds the model at once, while the captures wait in
 * the desktop's loop until runUntilIdle. Closing deletes the view and model through Qt's deferred
 * delete, so a pointer into the model must not be used after that.
 */
#include "OverviewFixture.h"

#include "Brantle/UI/OverviewCapture.h"
#include "Brantle/UI/PileCard.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace overview_test;
using brantle::OverviewModel;
using brantle::PileCard;
namespace capture = brantle::OverviewCapture;

namespace {

// Mail with three windows, Notes with two, Maps with one, each pictured in its
// own colour; organized into three piles.
class OverviewTest : public ::testing::Test, public OverviewWorld {
protected:
    // The organizer is not started here, so a test can still close, move or recolour windows
    // before the first window list is read.
    void SetUp() override
    {
        mail = app(501, "com.example.mail");
        notes = app(502, "com.example.notes");
        maps = app(503, "com.example.maps");
        inbox = coloured(mail, "Inbox", { 40, 60, 900, 600 }, red);
        drafts = coloured(mail, "Drafts", { 80, 90, 900, 600 }, red);
        sent = coloured(mail, "Sent", { 120, 120, 900, 600 }, red);
        groceries = coloured(notes, "Groceries", { 300, 200, 500, 400 }, green);
        ideas = coloured(notes, "Ideas", { 340, 240, 500, 400 }, green);
        route = coloured(maps, "Route to work", { 600, 300, 700, 500 }, blue);
    }

    // The card of the pile whose first application is `bundleID`.
    const OverviewModel::Pile* pileOf(const std::string& bundleID)
    {
        // The result points into the model's own list and is good only while that model lives; a
        // test that closes the panel copies the pile first. Null means there is no overview, no
        // model or no such pile.
        if (!overview || !overview->model())
            return nullptr;
        for (const OverviewModel::Pile& pile : overview->model()->piles())
            if (!pile.area.apps.empty() && pile.area.apps.front() == bundleID)
                return &pile;
        return nullptr;
    }

    // The colour in the middle of a window's thumbnail.
    std::optional<std::uint32_t> thumbnailColour(SimWindowId window)
    {
        // Needs a model, so the panel must be open. No picture gives nullopt, which a test can
        // tell from a wrong colour. QImage::pixel returns alpha, red, green and blue in one
        // number, so it compares directly with the fixture's opaque colours.
        const OverviewModel::Thumbnail* thumbnail = overview->model()->thumbnail(idOf(window));
        if (!thumbnail)
            return std::nullopt;
        const QImage& image = thumbnail->image;
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    ProcessId mail, notes, maps;
    SimWindowId inbox, drafts, sent, groceries, ideas, route;
};

// An area holding one application's windows on the left half of a display.
brantle::OrganizeArea area(std::string app, int display = 0)
{
    // The frame does not follow `display`: an area on display 4 has the same rectangle, and only
    // its display number tells it apart.
    return brantle::OrganizeArea { display, brantle::AreaSlot::half(brantle::AreaSide::first), Rect(0, 25, 720, 875),
        { std::move(app) }, false, false, {} };
}

// In Qt the buttons held during a release no longer include the one let go, so a release carries
// NoButton there while still naming the left button as its cause. The same point serves as local
// and global position.
QMouseEvent click(QEvent::Type type, QPointF at)
{
    return QMouseEvent(
        type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
}

// sendEvent delivers before it returns, so whatever the card calls in answer to the click has
// already happened when this ends.
void tap(QWidget& widget, QPointF at)
{
    QMouseEvent press = click(QEvent::MouseButtonPress, at);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release = click(QEvent::MouseButtonRelease, at);
    QCoreApplication::sendEvent(&widget, &release);
}

} // namespace

TEST_F(OverviewTest, PilesAreNumberedBeforeTheEmptyOnesAreLeftOut)
{
    startOrganizer();
    const brantle::ScannedWindows& scan = restorer->list().latest;
    const brantle::OrganizeArea first = area("com.example.gone");
    const brantle::OrganizeArea second = area("com.example.notes");
    const brantle::OrganizeArea third = area("com.example.maps", 4); // not attached
    const base::WindowId vanished { 999999 };
    const brantle::Organizer::Piles listed { { first, {} }, { second, { idOf(ideas), idOf(groceries) } },
        { third, { vanished } } };

    // The first pile has no windows and is left out, yet it uses up number 0, so the others keep 1
    // and 2. That number is what bringPile is given later; numbering after the removal would make
    // a card bring the wrong pile.
    const std::vector<OverviewModel::Pile> piles = OverviewModel::piles(
        listed, scan, brantle::DisplaySetup::current(desktop.platform().screens), desktop.platform().workspace);
    // The third pile stays although its only window is unknown: a pile is left out for listing no
    // windows, not for listing ones that cannot be found. Its place is empty because display 4 is
    // not attached.
    ASSERT_EQ(piles.size(), 2u);
    EXPECT_EQ(piles[0].index, 1);
    ASSERT_EQ(piles[0].windows.size(), 2u);
    EXPECT_EQ(piles[0].windows[0].title, "Ideas");
    EXPECT_EQ(piles[0].windows[0].app, "com.example.notes");
    EXPECT_EQ(piles[0].windows[0].frame, desktop.window(ideas).frame);
    EXPECT_FALSE(piles[0].place.empty());
    // A window gone from the window list since the organizer answered.
    EXPECT_EQ(piles[1].index, 2);
    EXPECT_EQ(piles[1].windows[0].title, "Untitled window");
    EXPECT_EQ(piles[1].windows[0].app, "");
    EXPECT_FALSE(piles[1].windows[0].frame);
    EXPECT_EQ(piles[1].place, "");
}

TEST_F(OverviewTest, CaptureTargetsTakeTheFirstSixOfEachPileWithAFrameInTheList)
{
    startOrganizer();
    const brantle::ScannedWindows& scan = restorer->list().latest;
    OverviewModel::Pile big { 0, area("com.example.mail"), "Mail", "", {} };
    // All eight entries carry the same window id, and the expected count still has each usable
    // one, so targets are not merged by id.
    for (std::uint64_t i = 0; i < 8; ++i)
        big.windows.push_back({ idOf(inbox), "com.example.mail", "w", Rect(0, 0, 100, 100) });
    big.windows[1].frame.reset(); // no frame: skipped, still counted
    big.windows[2].id = base::WindowId { 999999 }; // not in the list: skipped, still counted
    OverviewModel::Pile small { 1, area("com.example.maps"), "Maps", "", {} };
    small.windows.push_back({ idOf(route), "com.example.maps", "Route to work", desktop.window(route).frame });

    const std::vector<capture::Target> targets = capture::targets({ big, small }, scan);
    // The limit of six applies before the skips. Entries 0 to 5 are candidates, 1 and 2 drop out,
    // and 6 and 7 do not move up to replace them: 4 + 1 = 5.
    ASSERT_EQ(targets.size(), 5u); // 6 candidates less 2, then the small pile's one
    // The frame is the pile entry's 100 x 100, not Inbox's real 900 x 600, while the process comes
    // from the scan, which is why an id missing there yields no target.
    EXPECT_EQ(targets[0], (capture::Target { idOf(inbox), mail, Rect(0, 0, 100, 100) }));
    EXPECT_EQ(targets.back(), (capture::Target { idOf(route), maps, desktop.window(route).frame }));
}

TEST(OverviewCapture, ScaleAndSizesOfAPicture)
{
    struct Row {
        const char* name;
        Rect frame;
        capture::Size size;
    };
    // The longest side is brought down to 480 points, then each side is doubled for the pixels and
    // cut to a whole number of at least 1. For 1000 x 1600 the scale is 480 / 1600 = 0.3, giving
    // 300 x 480 points and 600 x 960 pixels. For 100.7 wide, 201.4 becomes 201.
    const Row rows[] = {
        { "small windows are not scaled up", { 0, 0, 300, 200 }, { 600, 400, { 300, 200 } } },
        { "a wide window", { 0, 0, 1920, 1080 }, { 960, 540, { 480, 270 } } },
        { "a tall window", { 10, 10, 1000, 1600 }, { 600, 960, { 300, 480 } } },
        { "exactly the longest side", { 0, 0, 480, 10 }, { 960, 20, { 480, 10 } } },
        { "a zero-size window is one pixel", { 5, 5, 0, 0 }, { 1, 1, { 0, 0 } } },
        { "a thin window keeps a pixel", { 0, 0, 0.2, 100 }, { 1, 200, { 0.2, 100 } } },
        { "fractions are cut to whole pixels", { 0, 0, 100.7, 50.3 }, { 201, 100, { 100.7, 50.3 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(capture::size(row.frame), row.size);
    }
    // A longest side of zero cannot be divided by, so the scale falls back to 1.
    EXPECT_DOUBLE_EQ(capture::scale({ 0, 0, 0, 0 }), 1);
    EXPECT_DOUBLE_EQ(capture::scale({ 0, 0, 1920, 1080 }), 0.25);
}

TEST(OverviewCapture, WindowsMatchByProcessAndFrameWithinTwoPoints)
{
    const base::ProcessId pid { 7 };
    const capture::Target target { base::WindowId { 1 }, pid, { 100, 100, 400, 300 } };
    struct Row {
        const char* name;
        std::vector<platform::ShareableWindow> content;
        std::optional<std::uint64_t> handle;
    };
    // Capturable windows are compared by process and frame, not by window id. Each of the four
    // values may differ by up to and including 2 points, and one value beyond that is enough to
    // refuse. The first match in list order wins even over a closer one: handle 11 is taken though
    // 12 has the exact frame.
    const Row rows[] = {
        { "the same frame", { { pid, { 100, 100, 400, 300 }, 11 } }, 11 },
        { "2 points off in every value", { { pid, { 102, 98, 402, 298 }, 11 } }, 11 },
        { "2.5 points off in x", { { pid, { 102.5, 100, 400, 300 }, 11 } }, std::nullopt },
        { "2.5 points off in height", { { pid, { 100, 100, 400, 302.5 }, 11 } }, std::nullopt },
        { "another process", { { base::ProcessId { 8 }, { 100, 100, 400, 300 }, 11 } }, std::nullopt },
        { "no process", { { std::nullopt, { 100, 100, 400, 300 }, 11 } }, std::nullopt },
        { "the first of two near ones", { { pid, { 101, 101, 400, 300 }, 11 }, { pid, { 100, 100, 400, 300 }, 12 } },
            11 },
        { "nothing capturable", {}, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(capture::match(row.content, target), row.handle);
    }
}

TEST_F(OverviewTest, ThumbnailsArriveOneAtATimeInPileOrder)
{
    startOrganizer();
    organizeAndSettle();
    makeOverview();
    overview->show();
    ASSERT_NE(overview->model(), nullptr);
    // The captures are only queued at this point, so the expected order can be worked out and the
    // signal connected before the first picture exists. Running the loop earlier would lose
    // arrivals.
    const std::vector<capture::Target> expected = capture::targets(overview->model()->piles(), restorer->list().latest);
    std::vector<base::WindowId> arrived;
    // The signal does not say which picture came, so each call looks for ids not seen before. With
    // one new picture per signal, `arrived` records the order of arrival, whatever order the
    // container is walked in.
    QObject::connect(overview->model(), &OverviewModel::thumbnailsChanged, [&] {
        // Nothing else is being captured while a picture comes in.
        EXPECT_EQ(desktop.loop().postedCount(), 0u);
        for (const auto& [id, thumbnail] : overview->model()->thumbnails())
            if (std::find(arrived.begin(), arrived.end(), id) == arrived.end())
                arrived.push_back(id);
    });
    desktop.runUntilIdle();

    std::vector<base::WindowId> order;
    for (const capture::Target& target : expected)
        order.push_back(target.id);
    // Three, two and one windows make six, and no pile reaches its limit of six, so every window
    // gets a picture.
    EXPECT_EQ(arrived, order);
    EXPECT_EQ(arrived.size(), 6u);
    EXPECT_EQ(thumbnailColour(inbox), red);
    EXPECT_EQ(thumbnailColour(groceries), green);
    EXPECT_EQ(thumbnailColour(route), blue);
    // Twice the points of the scaled frame.
    const Rect frame = desktop.window(route).frame;
    const OverviewModel::Thumbnail* thumbnail = overview->model()->thumbnail(idOf(route));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->image.size(), QSize(capture::size(frame).pixelWidth, capture::size(frame).pixelHeight));
    EXPECT_EQ(thumbnail->points, capture::size(frame).points);
}

TEST_F(OverviewTest, AFailedCaptureLeavesItsPlaceholderAndTheOthersAreTaken)
{
    startOrganizer();
    organizeAndSettle();
    // Set before opening, because openOverview runs the captures to the end. Ideas shares the pile
    // with the failed window and Route to work is in another, so the two checks below show the job
    // going on both within a pile and past it.
    desktop.windowKnobs(groceries).captureFails = true;
    openOverview();
    EXPECT_FALSE(thumbnailColour(groceries));
    EXPECT_EQ(thumbnailColour(ideas), green);
    EXPECT_EQ(thumbnailColour(route), blue);
}

TEST_F(OverviewTest, NearlyCoveringWindowsOfOneProcessShareTheFirstPicture)
{
    // Drafts sits within 2 points of Inbox: both are pictured from the front one.
    desktop.moveWindow(drafts, desktop.window(inbox).frame.offsetBy(1, -1));
    // Inbox is red, so green in both thumbnails shows that both pictures came from Drafts. A match
    // by window id would leave Inbox red.
    desktop.windowKnobs(drafts).colour = green;
    desktop.raise(drafts);
    startOrganizer();
    makeOverview();
    openOverview();
    EXPECT_EQ(thumbnailColour(inbox), green);
    EXPECT_EQ(thumbnailColour(drafts), green);
}

TEST_F(OverviewTest, NoCaptureWithoutContentOrAccess)
{
    struct Row {
        const char* name;
        bool access;
        bool contentFails;
        bool accessButton;
    };
    const Row rows[] = {
        { "capture not allowed", false, false, true },
        { "the capturable content cannot be read", true, true, false },
    };
    startOrganizer();
    organizeAndSettle();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setCaptureAccess(row.access);
        desktop.setShareableContentFails(row.contentFails);
        // A fresh panel for each row, so that neither the model nor the access button can be left
        // over from the row before.
        overview.reset();
        openOverview();
        ASSERT_NE(overview->model(), nullptr);
        EXPECT_TRUE(overview->model()->thumbnails().empty());
        // The button depends on access alone: content that cannot be read leaves the thumbnails
        // empty too, but asking for access would not help there.
        EXPECT_EQ(overview->view()->accessButton() != nullptr, row.accessButton);
        if (row.accessButton) {
            overview->view()->accessButton()->click();
            // A count of one after the click also shows that opening the overview did not ask for
            // access by itself.
            EXPECT_EQ(desktop.captureAccessRequests(), 1);
        }
    }
}

TEST_F(OverviewTest, PicturesArrivingAfterThePanelClosedAreDropped)
{
    startOrganizer();
    organizeAndSettle();
    makeOverview();
    overview->show();
    // QPointer turns null when its object is deleted, which makes the deletion visible without
    // touching freed memory. The loop has not run since show(), so the capture job is still
    // waiting when the panel closes.
    QPointer<OverviewModel> model = overview->model();
    ASSERT_TRUE(model);
    overview->close();
    // No Qt event loop runs here, so deferred deletes must be delivered by naming their event
    // type. The model has to be gone before the capture job resumes, or the test would not reach
    // the case it is about.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(model);
    // The job runs to the end of its list without a model.
    desktop.runUntilIdle();
    EXPECT_EQ(desktop.loop().postedCount(), 0u);
}

TEST_F(OverviewTest, ThreePilesOnThePanel)
{
    startOrganizer();
    organizeAndSettle();
    openOverview();
    ASSERT_TRUE(overview->isVisible());
    brantle::OverviewPanelWindow* panel = overview->panel();
    EXPECT_EQ(panel->windowTitle(), "Piles");
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    // Half of 1440 by 0.8 of 875, centred on the visible frame.
    EXPECT_EQ(panel->geometry(), QRect(360, 113, 720, 700));

    ASSERT_NE(overview->view()->grid(), nullptr);
    EXPECT_EQ(overview->view()->emptyText(), nullptr);
    const std::vector<PileCard*>& cards = overview->view()->grid()->cards();
    ASSERT_EQ(cards.size(), 3u);
    const OverviewModel::Pile* mailPile = pileOf("com.example.mail");
    ASSERT_NE(mailPile, nullptr);
    EXPECT_EQ(mailPile->windows.size(), 3u);
    // 720 less 2 x 18 padding fits three columns of 220 with 12 between them.
    EXPECT_EQ(overview->view()->grid()->columns(), 3);
    // QRect::right() is the last column inside the rectangle, one less than left + width, so the
    // gap needs the extra - 1.
    EXPECT_EQ(cards[1]->geometry().left() - cards[0]->geometry().right() - 1, 12);
    EXPECT_EQ(cards[0]->geometry().top(), cards[2]->geometry().top());
    savePicture(*panel, QStringLiteral("overview-three-piles"));
}

TEST_F(OverviewTest, TheGridWrapsToTheWidth)
{
    startOrganizer();
    organizeAndSettle();
    openOverview();
    // The panel's cards in a grid of its own, free of the scroll area's width.
    brantle::OverviewGrid grid;
    for (const OverviewModel::Pile& pile : overview->model()->piles())
        grid.addCard(new PileCard(pile, overview->model(), {}, {}));
    grid.show();
    const int card = PileCard::cardHeight();
    struct Row {
        const char* name;
        int width;
        int columns;
        int thirdCardTop;
        int height;
    };
    // The third card's row follows from the columns. With one column it is in the third row, below
    // two cards and two gaps; with two it is in the second, below one of each; with three it is in
    // the first, at 0.
    const Row rows[] = {
        { "just short of two cards and a gap", 451, 1, 2 * (card + 12), 3 * card + 2 * 12 },
        { "two cards and a gap", 452, 2, card + 12, 2 * card + 12 },
        { "three cards and two gaps", 684, 3, 0, card },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The height asked for is far below a card's, so the positions and heights checked next
        // must follow from the width alone.
        grid.resize(row.width, 10);
        EXPECT_EQ(grid.columns(), row.columns);
        EXPECT_EQ(grid.cards()[2]->geometry().top(), row.thirdCardTop);
        EXPECT_EQ(grid.minimumHeight(), row.height);
        EXPECT_EQ(grid.heightForWidth(row.width), row.height);
        if (row.columns > 1) {
            EXPECT_EQ(grid.cards()[1]->geometry().left() - grid.cards()[0]->geometry().right() - 1, 12);
        }
    }
    // This relies on the last row of the table having left the grid 684 wide: (684 - 2 x 12) / 3 =
    // 220. A row added after it would change the answer.
    EXPECT_EQ(grid.cards()[0]->geometry().width(), 220);
}

TEST_F(OverviewTest, NoPilesShowTheEmptyText)
{
    // Closed before the organizer starts, so its first window list already holds none of them. The
    // view then has the text in place of a grid, never a grid without cards.
    for (const SimWindowId window : { inbox, drafts, sent, groceries, ideas, route })
        desktop.closeWindow(window);
    startOrganizer();
    openOverview();
    ASSERT_TRUE(overview->isVisible());
    EXPECT_EQ(overview->view()->grid(), nullptr);
    ASSERT_NE(overview->view()->emptyText(), nullptr);
    EXPECT_EQ(overview->view()->emptyText()->text(), "No piles yet. Use Auto-Organize to group your windows by app.");
    EXPECT_EQ(desktop.loop().postedCount(), 0u);
    savePicture(*overview->panel(), QStringLiteral("overview-no-piles"));
}

TEST_F(OverviewTest, EscapeTheCloseButtonAndLosingFocusCloseThePanel)
{
    startOrganizer();
    organizeAndSettle();
    struct Row {
        const char* name;
        std::function<void(brantle::OverviewPanel&)> close;
    };
    const Row rows[] = {
        { "Escape", [](brantle::OverviewPanel& o) { QTest::keyClick(o.panel(), Qt::Key_Escape); } },
        { "the close button", [](brantle::OverviewPanel& o) { o.view()->closeButton()->click(); } },
        { "losing focus",
            [](brantle::OverviewPanel& o) {
                // Sent by hand, so the result does not hang on a window system really moving the
                // focus.
                QEvent deactivate(QEvent::WindowDeactivate);
                QCoreApplication::sendEvent(o.panel(), &deactivate);
            } },
        { "toggle", [](brantle::OverviewPanel& o) { o.toggle(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openOverview();
        ASSERT_TRUE(overview->isVisible());
        // The same OverviewPanel is opened again for each row and only its content is new, so this
        // also checks that a closed panel can be shown again. Hiding takes effect at once; the
        // view goes when the deferred deletes are delivered.
        QPointer<brantle::OverviewView> view = overview->view();
        row.close(*overview);
        EXPECT_FALSE(overview->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(view) << "the content and its model are deleted";
    }
    // Toggling again presents fresh piles.
    overview->toggle();
    desktop.runUntilIdle();
    EXPECT_TRUE(overview->isVisible());
    EXPECT_EQ(overview->view()->grid()->cards().size(), 3u);
}

TEST_F(OverviewTest, AThumbnailBringsOnlyItsWindowAndTheRestOfTheCardThePile)
{
    startOrganizer();
    organizeAndSettle();
    openOverview();
    const OverviewModel::Pile* pile = pileOf("com.example.mail");
    ASSERT_NE(pile, nullptr);
    std::vector<std::string> calls;
    // A card of the test's own, whose actions only record. The panel stays open throughout, which
    // keeps `pile` pointing into a living model.
    PileCard card(*pile, overview->model(),
        brantle::OverviewActions { [&](std::int64_t index) { calls.push_back("pile " + std::to_string(index)); },
            [&](base::WindowId id) { calls.push_back("window " + std::to_string(base::raw(id))); }, [] {} },
        {});
    card.resize(300, PileCard::cardHeight());

    // Where the second thumbnail shows from under the front one.
    const QRectF second = card.thumbRect(1);
    // The second thumbnail lies 12 right of and 10 below the front one, so a point 3 in from its
    // corner is 9 and 7 beyond the front one's edges. The third thumbnail also covers that point,
    // so the search has to go from front to back and stop at the first hit.
    tap(card, second.bottomRight() - QPointF(3, 3));
    // The front thumbnail, where it covers the others.
    tap(card, card.thumbRect(0).center());
    // The header, then the empty space right of the deck.
    tap(card, QPointF(20, 15));
    tap(card, QPointF(card.width() - 5, card.thumbRect(0).center().y()));
    EXPECT_EQ(calls,
        (std::vector<std::string> { "window " + std::to_string(base::raw(pile->windows[1].id)),
            "window " + std::to_string(base::raw(pile->windows[0].id)), "pile " + std::to_string(pile->index),
            "pile " + std::to_string(pile->index) }));
}

TEST_F(OverviewTest, HoverOutlinesTheCard)
{
    startOrganizer();
    organizeAndSettle();
    openOverview();
    PileCard* card = overview->view()->grid()->cards().front();
    // Qt sends hover events only to widgets with this attribute. The events below are sent
    // directly and would arrive without it, so it needs a check of its own.
    EXPECT_TRUE(card->testAttribute(Qt::WA_Hover));
    EXPECT_FALSE(card->isHovered());
    QHoverEvent enter(QEvent::HoverEnter, QPointF(10, 10), QPointF(10, 10), QPointF(-1, -1));
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->isHovered());
    savePicture(*card, QStringLiteral("overview-card-hovered"));
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(10, 10));
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->isHovered());
}

TEST_F(OverviewTest, BringingAPileClosesThePanelAndBringsThatPlanArea)
{
    startOrganizer();
    organizeAndSettle();
    // Windows of another application come to the front.
    desktop.raise(route);
    openOverview();
    ASSERT_NE(pileOf("com.example.notes"), nullptr);
    // A copy: closing deletes the model.
    const OverviewModel::Pile pile = *pileOf("com.example.notes");
    // Bringing the pile closes the panel and leaves work in the desktop's loop, so the front
    // window is read only after the loop has run.
    overview->bringPile(pile.index);
    desktop.runUntilIdle();
    EXPECT_FALSE(overview->isVisible());
    // The pile lists its front window first, and that window must end up in front. Which of the
    // two it is depends on the organizer's order, so the expected window is read from the copy.
    EXPECT_EQ(
        frontOf({ groceries, ideas, route, inbox }), pile.windows.front().id == idOf(groceries) ? groceries : ideas);
}

TEST_F(OverviewTest, BringingAWindowOnlyWhenOrganizingIsPossible)
{
    startOrganizer();
    organizeAndSettle();
    openOverview();
    overview->bringWindow(idOf(drafts));
    desktop.runUntilIdle();
    EXPECT_FALSE(overview->isVisible());
    EXPECT_EQ(frontOf({ inbox, drafts, sent, groceries, ideas, route }), drafts);

    openOverview();
    // Access taken away: the restorer's minute sweep notices.
    desktop.setTrusted(false);
    // Half a second past the minute, so the sweep has run. The panel was opened while organizing
    // was still possible and stays open, which leaves bringWindow to find out that it no longer
    // is.
    desktop.advance(60.5);
    ASSERT_FALSE(restorer->canOrganize());
    ASSERT_TRUE(overview->isVisible());
    overview->bringWindow(idOf(sent));
    desktop.runUntilIdle();
    EXPECT_FALSE(overview->isVisible());
    // Drafts is still in front from the first half of the test: the panel closed as usual, but
    // Sent was not raised.
    EXPECT_EQ(frontOf({ inbox, drafts, sent, groceries, ideas, route }), drafts);
}
