/*
 * Drives the canvas, its preview and the selection bar with pointer, key, drag and accessibility
 * events and checks what reaches the host. The fixture closes a loop: a widget writes homes or a
 * selection through the host's bindings, the host calls back, and preview.refresh() brings the
 * widgets up to date. Pointer tests call press, moveTo and release in that order with positions in
 * canvas coordinates, and homes are written at the release. Tests often count the writes as well
 * as check the value, so a gesture that writes twice fails.
 */
#include "PlannerFixtures.h"
#include "WidgetEvents.h"

#include "Brantle/UI/Planner/AppDrag.h"
#include "Brantle/UI/Planner/CanvasParts.h"
#include "Brantle/UI/Planner/ChipButton.h"
#include "Brantle/UI/Planner/ElidedLabel.h"
#include "Brantle/UI/Planner/HomesCanvas.h"
#include "Brantle/UI/Planner/HomesPreview.h"
#include "Brantle/UI/Planner/SelectionBar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace brantle;
using namespace test;

namespace {

// Flattens a menu into lines that can be compared at once. The lines of a submenu follow their
// entry, two spaces further in, separators become -- and disabled entries end in (off).
std::vector<std::string> menuOutline(const QMenu& menu, const std::string& indent = "")
{
    std::vector<std::string> lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.push_back(indent + "--");
            continue;
        }
        lines.push_back(indent + action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        if (action->menu())
            for (const std::string& line : menuOutline(*action->menu(), indent + "  "))
                lines.push_back(line);
    }
    return lines;
}

// Searches depth first and checks an entry's own text before its submenu, so of several equal
// texts the first from the top is returned. Gives null when there is none.
QAction* findAction(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = findAction(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

// The planner canvas over the two-display world, in a host that redraws after
// every write, as the planner window does.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest()
        : preview(host.homesBinding(), host.selection(), "The preview needs a window manager.", Planner::yes)
    {
        host.homes = world.homes;
        host.changed = [this] { preview.refresh(); };
        preview.resize(600, 300);
        preview.setModel(world.model);
        preview.show();
        QApplication::processEvents();
        // Counts the beeps, so the key tests can tell a step refused at a limit from a key that
        // was ignored.
        canvas().setBeeper([this] { ++beeps; });
    }

    HomesCanvas& canvas() { return *preview.canvas(); }
    AreaTile& tile(std::size_t area)
    {
        // Finds a tile by the index of its area in the model, not by its position in tiles().
        for (AreaTile* t : canvas().tiles())
            if (t->look().index == area)
                return *t;
        throw std::logic_error("no tile");
    }
    // geometry() is relative to the parent. Tiles and handles are children of the canvas, so their
    // centre comes out in canvas coordinates, as the pointer helpers are given them.
    QPointF centreOf(const QWidget& w) { return QRectF(w.geometry()).center(); }

    TwoDisplays world;
    // The preview takes its bindings from the host while it is being built, so the host has to be
    // declared first; it is then also destroyed last.
    Host host;
    HomesPreview preview;
    int beeps = 0;
};

} // namespace

TEST(HomesPreviewPlaceholder, ShowsWhyThereIsNoCanvas)
{
    Host host;
    HomesPreview preview(host.homesBinding(), host.selection(), "No preview here.", Planner::no);
    preview.resize(400, 200);
    EXPECT_FALSE(preview.showsCanvas());
    EXPECT_EQ(preview.placeholderLabel()->text(), "No preview here.");
    EXPECT_TRUE(preview.progress()->isHidden());

    // While loading, the placeholder shows its own text instead of the one given to the
    // constructor.
    preview.setLoading(true);
    EXPECT_FALSE(preview.showsCanvas());
    EXPECT_EQ(preview.placeholderLabel()->text(), "Reading windows…");
    EXPECT_FALSE(preview.progress()->isHidden());

    preview.setModel(HomesModel {});
    EXPECT_FALSE(preview.showsCanvas()) << "a model without displays has no canvas";
    const TwoDisplays world;
    preview.setModel(world.model);
    EXPECT_TRUE(preview.showsCanvas());
    // Loading is still on, so the first picture shows the placeholder for reading windows. Turning
    // it off below brings back the other one.
    preview.setModel(std::nullopt);
    EXPECT_FALSE(preview.showsCanvas());
    savePicture(preview, "placeholder-loading");
    preview.setLoading(false);
    savePicture(preview, "placeholder-unavailable");
}

// The Organize tab's form: every area of the model, no "New" badges, 190
// points high.
TEST(HomesPreviewPicture, TheOrganizeTabsFormShowsEveryAreaWithoutNewBadges)
{
    TwoDisplays world;
    Host host;
    host.homes = world.homes;
    HomesPreview preview(host.homesBinding(), host.selection(), "unavailable", Planner::no);
    host.changed = [&] { preview.refresh(); };
    preview.resize(560, 190);
    preview.setModel(world.model);
    preview.show();
    QApplication::processEvents();
    savePicture(preview, "canvas-organize-tab");
    EXPECT_EQ(preview.height(), 190);
    ASSERT_TRUE(preview.showsCanvas());
    const std::vector<AreaTile*> tiles = preview.canvas()->tiles();
    EXPECT_EQ(tiles.size(), world.model.areas.size());
    for (const AreaTile* tile : tiles) {
        SCOPED_TRACE(tile->look().title);
        EXPECT_FALSE(tile->look().isNew);
        // A tile that is clipped away or wholly covered has an empty visible region, even though
        // it is in the list.
        EXPECT_FALSE(tile->visibleRegion().isEmpty());
    }
}

TEST_F(CanvasTest, TilesFollowTheLayoutWithHandlesOnlyOnTheSizedTile)
{
    const auto tiles = canvas().tiles();
    ASSERT_EQ(tiles.size(), 5u);
    const Mapper mapper = canvas().mapper();
    for (AreaTile* t : tiles) {
        SCOPED_TRACE(t->look().title);
        const base::Rect r = mapper.map(world.model.areas[t->look().index].frame);
        // toAlignedRect() rounds outwards to whole pixels, so the widget contains the whole of its
        // exact rectangle.
        EXPECT_EQ(t->geometry(), QRectF(r.minX(), r.minY(), r.width(), r.height()).toAlignedRect());
        EXPECT_EQ(canvas().handles(*t).size(), t->sized() ? 4u : 0u);
    }
    EXPECT_TRUE(tile(2).sized());
    EXPECT_EQ(tile(2).look().sizeText, std::optional<std::string>("1/4"));
    EXPECT_TRUE(tile(0).look().isNew);
    EXPECT_FALSE(tile(1).look().isNew);
    EXPECT_EQ(tile(1).toolTip(), "Notes, Music, Maps");

    // Handles sit above every still tile; the overlay above everything.
    const QObjectList& children = canvas().children();
    // Qt keeps child widgets in the parent's list from back to front and moves a raised one to the
    // end, so a higher index is higher on the screen. indexOf() takes a pointer to non-const,
    // hence the cast.
    const auto position = [&](const QObject* o) { return children.indexOf(const_cast<QObject*>(o)); };
    for (ResizeHandle* handle : canvas().handles(tile(2)))
        for (AreaTile* t : tiles)
            EXPECT_GT(position(handle), position(t));
    EXPECT_EQ(children.back()->metaObject()->className(), std::string("QWidget"));
}

TEST_F(CanvasTest, AClickSelectsAndFocusesTheSharedAreaOnlyFocuses)
{
    click(tile(1));
    EXPECT_FALSE(host.selected.has_value()) << "the shared area selects nothing";
    EXPECT_TRUE(canvas().hasFocus());
    // Drops the focus, so the check after the second click cannot pass on the focus left from the
    // first.
    canvas().clearFocus();
    click(tile(0));
    EXPECT_EQ(host.selected, Selection(TwoDisplays::mail));
    EXPECT_TRUE(canvas().hasFocus());
    EXPECT_TRUE(tile(0).look().selected);
    EXPECT_FALSE(tile(3).look().selected);
}

TEST_F(CanvasTest, ContextMenusByTheNumberOfApplications)
{
    const auto mail = tile(0).contextMenu();
    ASSERT_TRUE(mail);
    EXPECT_EQ(menuOutline(*mail),
        (std::vector<std::string> { "Home: Built-in Display", "Home: DELL U2720Q", "--", "Clear Home (off)" }));
    // A tile with one application opens the home menu itself; the shared tile opens a list with a
    // submenu for each of its three applications.
    const auto shared = tile(1).contextMenu();
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->actions().size(), 3);
    EXPECT_EQ(shared->actions()[0]->text(), "Notes");
    // There are no indented lines: here the display entries are plain commands that set a home
    // anywhere on the display, unlike the detailed menu of a list row.
    EXPECT_EQ(menuOutline(*shared->actions()[0]->menu()),
        (std::vector<std::string> { "Home: Built-in Display", "Home: DELL U2720Q", "--", "Clear Home (off)" }));

    // The search enters the first submenu first, so this is the entry for Notes.
    findAction(*shared, "Home: DELL U2720Q")->trigger();
    EXPECT_EQ(host.homeWrites, 1);
    EXPECT_EQ(
        host.homes.home(TwoDisplays::notes), (quorvel::AppHome { world.model.displays[1].identity, std::nullopt }));
}

TEST_F(CanvasTest, DraggingASizedTileAcrossDisplaysWritesOnceAtTheEnd)
{
    AreaTile& code = tile(2);
    const QPointF start = centreOf(code);
    const base::Rect laptop = canvas().mapper().map(world.model.displays[0].frame);
    press(code, canvas(), start);
    // A step of 1, 1 is about 1.4 points long.
    moveTo(code, canvas(), start + QPointF(1, 1));
    EXPECT_FALSE(canvas().live().has_value()) << "under 3 points is no move yet";
    const QPointF target(laptop.minX() + laptop.width() * 0.3, laptop.minY() + laptop.height() * 0.3);
    // Passes through a point 20 beyond the laptop's right edge, so the drag has a position in
    // between before it reaches the target.
    moveTo(code, canvas(), QPointF(laptop.maxX() + 20, target.y()));
    moveTo(code, canvas(), target);
    ASSERT_TRUE(canvas().live().has_value());
    EXPECT_EQ(canvas().live()->display, 0);
    EXPECT_EQ(host.homeWrites, 0) << "nothing is written while the pointer drags";
    EXPECT_EQ(host.selected, Selection(TwoDisplays::code)) << "the first change selects the tile's application";
    EXPECT_TRUE(tile(2).look().live);
    EXPECT_EQ(&tile(2), &code) << "the tile keeps its widget while it moves";

    release(code, canvas(), target);
    EXPECT_FALSE(canvas().live().has_value());
    EXPECT_EQ(host.homeWrites, 1);
    const auto home = host.homes.home(TwoDisplays::code);
    ASSERT_TRUE(home && home->area && home->area->rect());
    EXPECT_EQ(home->display, world.model.displays[0].identity);
    // A move keeps the size as a fraction, so half the width of one display becomes half the width
    // of the other.
    EXPECT_NEAR(home->area->rect()->w, 0.5, 1e-9);
    EXPECT_TRUE(canvas().hasFocus());
}

TEST_F(CanvasTest, AResizeNeverGoesBelowTheMinimum)
{
    ResizeHandle* left = canvas().handles(tile(2))[0];
    ASSERT_EQ(left->edge(), quorvel::HomeEdge::left);
    EXPECT_EQ(left->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(canvas().handles(tile(2))[2]->cursor().shape(), Qt::SizeVerCursor);
    const QPointF start = centreOf(*left);
    const base::Rect dell = canvas().mapper().map(world.model.displays[1].frame);
    press(*left, canvas(), start);
    // The tile ends at the right edge of the display, so a left edge dragged to 1 point before it
    // would leave almost no width. The minimum has to stop it earlier.
    moveTo(*left, canvas(), QPointF(dell.maxX() - 1, start.y()));
    release(*left, canvas(), QPointF(dell.maxX() - 1, start.y()));
    EXPECT_EQ(host.homeWrites, 1);
    const quorvel::HomeRect rect = *host.homes.home(TwoDisplays::code)->area->rect();
    EXPECT_GE(rect.w, quorvel::HomeSnap::minimum - quorvel::HomeRect::tolerance);
    EXPECT_NEAR(rect.maxX(), 1, 1e-9) << "the right edge stays";
}

TEST_F(CanvasTest, ArrowKeysMoveTheSelectedRectHomeAndBeepAtALimit)
{
    EXPECT_FALSE(sendKey(canvas(), Qt::Key_Right)) << "without a selection the key passes through";
    host.selection().set(TwoDisplays::files);
    EXPECT_FALSE(sendKey(canvas(), Qt::Key_Right)) << "a half home passes through";

    // Code starts at 0.5 and is 0.5 wide, so it already ends at 1. To the right there is nowhere
    // to go, and the key is taken with a beep; to the left the next start below 0.5 is a third.
    host.selection().set(TwoDisplays::code);
    EXPECT_TRUE(sendKey(canvas(), Qt::Key_Right));
    EXPECT_EQ(beeps, 1) << "already at the right edge";
    EXPECT_EQ(host.homeWrites, 0);
    EXPECT_TRUE(sendKey(canvas(), Qt::Key_Left));
    EXPECT_EQ(host.homeWrites, 1);
    EXPECT_NEAR(host.homes.home(TwoDisplays::code)->area->rect()->x, 1.0 / 3, 1e-9);

    quorvel::AppHomes narrow = host.homes;
    narrow.set(TwoDisplays::code, world.model.displays[1].identity, quorvel::HomeArea::rect({ 0, 0, 0.25, 0.5 }));
    host.homesBinding().set(narrow);
    // The set above goes through the same binding as the canvas, so the count is read again here
    // and the check below covers the key alone.
    const int writes = host.homeWrites;
    EXPECT_TRUE(sendKey(canvas(), Qt::Key_Left, Qt::ShiftModifier));
    EXPECT_EQ(beeps, 2) << "shift-left at the minimum width beeps";
    EXPECT_EQ(host.homeWrites, writes);
}

TEST_F(CanvasTest, EveryTileIsOneAccessibleButtonWithHomeActions)
{
    QAccessibleInterface* canvasElement = QAccessible::queryAccessibleInterface(&canvas());
    ASSERT_NE(canvasElement, nullptr);
    EXPECT_EQ(canvasElement->childCount(), 5) << "tiles only: no handles, no overlay";

    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(&tile(3));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->role(), QAccessible::Button);
    EXPECT_EQ(
        files->text(QAccessible::Name).toStdString(), "Files, DELL U2720Q, left half, 1 windows, has a home here");
    EXPECT_EQ(files->childCount(), 0);
    QAccessibleActionInterface* actions = files->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The press comes first, then one action for each display, then the clearing action, which is
    // offered because Files has a home.
    EXPECT_EQ(actions->actionNames(),
        (QStringList {
            QAccessibleActionInterface::pressAction(), "Home: Built-in Display", "Home: DELL U2720Q", "Clear Home" }));

    // Without focus beforehand, a press that did move it would show in the check below.
    canvas().clearFocus();
    QAccessibleInterface* mail = QAccessible::queryAccessibleInterface(&tile(0));
    EXPECT_EQ(mail->actionInterface()->actionNames().size(), 3) << "no Clear Home without a home";
    mail->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(host.selected, Selection(TwoDisplays::mail));
    EXPECT_FALSE(canvas().hasFocus()) << "the accessible press selects without moving focus";
    // The action is chosen by its name, the same text as in the menu, and sets a home anywhere on
    // that display.
    mail->actionInterface()->doAction("Home: DELL U2720Q");
    EXPECT_EQ(
        host.homes.home(TwoDisplays::mail), (quorvel::AppHome { world.model.displays[1].identity, std::nullopt }));
    EXPECT_EQ(host.homeWrites, 1);

    QAccessibleInterface* shared = QAccessible::queryAccessibleInterface(&tile(1));
    // Three applications share this tile, so there is no single one to give a home. The submenus
    // of the context menu do that instead.
    EXPECT_EQ(shared->actionInterface()->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
}

TEST_F(CanvasTest, DropsAreAcceptedThenChecked)
{
    const base::Rect terminal = canvas().mapper().map(world.model.areas[4].frame);
    const QPointF onTerminal(terminal.midX(), terminal.midY());
    const auto payload = AppDrag::makeMimeData(TwoDisplays::mail);
    EXPECT_EQ(payload->text(), "quorvel.app:org.example.Mail");

    // With false as the last argument the drag stays hovering and is not dropped.
    const DropResult hovering = dragAndDrop(canvas(), onTerminal, *payload, false);
    EXPECT_TRUE(hovering.entered);
    EXPECT_TRUE(hovering.moveAccepted);
    ASSERT_TRUE(canvas().hover().has_value());
    EXPECT_EQ(canvas().hover()->area, quorvel::HomeArea::quarter(quorvel::HomeSide::second, quorvel::HomeSide::second));
    dragLeave(canvas());
    EXPECT_FALSE(canvas().hover().has_value()) << "leaving clears the highlight";

    const DropResult dropped = dragAndDrop(canvas(), onTerminal, *payload);
    EXPECT_TRUE(dropped.dropAccepted);
    EXPECT_FALSE(canvas().hover().has_value());
    EXPECT_EQ(host.homeWrites, 0) << "the text is read after the drop is accepted";
    // The write waits in the event loop, so events have to be processed before the homes are read.
    QApplication::processEvents();
    EXPECT_EQ(host.homeWrites, 1);
    EXPECT_EQ(host.homes.home(TwoDisplays::mail),
        (quorvel::AppHome { world.model.displays[1].identity,
            quorvel::HomeArea::quarter(quorvel::HomeSide::second, quorvel::HomeSide::second) }));
    EXPECT_EQ(host.selected, Selection(TwoDisplays::mail));

    QMimeData foreign;
    // Text without the prefix. An accepted drop therefore does not mean that a home was set.
    foreign.setText("hello");
    EXPECT_TRUE(dragAndDrop(canvas(), onTerminal, foreign).dropAccepted) << "any text is accepted";
    QApplication::processEvents();
    EXPECT_EQ(host.homeWrites, 1) << "and then ignored";

    const DropResult outside = dragAndDrop(canvas(), QPointF(1, 1), *payload);
    EXPECT_FALSE(outside.moveAccepted);
    EXPECT_FALSE(outside.dropAccepted);
    QMimeData noText;
    // Without text the drag is refused as it enters, not only at the drop.
    noText.setData("application/octet-stream", "x");
    EXPECT_FALSE(dragAndDrop(canvas(), onTerminal, noText).entered);
}

TEST(AppDrag, PayloadIsThePrefixAndTheIdentifier)
{
    EXPECT_EQ(AppDrag::makeMimeData("org.example.Mail")->text(), "quorvel.app:org.example.Mail");
    EXPECT_EQ(AppDrag::bundleID("quorvel.app:org.example.Mail"), std::optional<std::string>("org.example.Mail"));
    // The prefix alone gives an empty identifier and not nullopt, so a caller that needs a name
    // has to check for that itself. The prefix must stand at the very beginning: one leading space
    // below is enough to refuse the text.
    EXPECT_EQ(AppDrag::bundleID("quorvel.app:"), std::optional<std::string>(""));
    EXPECT_EQ(AppDrag::bundleID("org.example.Mail"), std::nullopt);
    EXPECT_EQ(AppDrag::bundleID(" quorvel.app:x"), std::nullopt);
}

TEST_F(CanvasTest, SelectionBarShowsTheSelectedHomeAndItsChips)
{
    SelectionBar& bar = *preview.selectionBar();
    EXPECT_TRUE(bar.hintLabel()->isVisible());
    EXPECT_FALSE(bar.setHomeButton()->isVisible());

    host.selection().set(TwoDisplays::code);
    EXPECT_FALSE(bar.hintLabel()->isVisible());
    EXPECT_EQ(bar.nameLabel()->text(), "Code");
    EXPECT_EQ(bar.homeLabel()->fullText(), "Home: DELL U2720Q, 1/4");
    // Collects the chips that are on, so the check also fails when a second one is lit.
    std::vector<std::string> on;
    for (ChipButton* chip : bar.chips()->chips())
        if (chip->isOn())
            on.push_back(chip->text().toStdString());
    EXPECT_EQ(on, std::vector<std::string> { "1/4" });
    EXPECT_TRUE(bar.chips()->hintLabel()->isVisible());
    EXPECT_EQ(bar.chips()->sizeLabel()->text(), "1/4");
    EXPECT_EQ(bar.chips()->chips()[2]->accessibleName(), "Size 1/2");
    EXPECT_FALSE(bar.chips()->chips().back()->isEnabled()) << "no grid on this display";

    // Chips are used by position: 0 is Auto, 1 the whole display, 2 is 1/2, and the last one needs
    // a grid. Reordering them breaks these checks.
    bar.chips()->chips()[1]->click();
    EXPECT_EQ(host.homeWrites, 1);
    EXPECT_EQ(host.homes.home(TwoDisplays::code)->area, quorvel::HomeArea::rect(quorvel::HomeRect::full));
    EXPECT_TRUE(bar.chips()->chips()[1]->isOn()) << "the chip follows the homes";

    bar.fillSetHomeMenu();
    QMenu* menu = bar.setHomeButton()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuOutline(*menu).front(), "Home: Built-in Display");
    // The entry has no (off) after it, since Code has a home to clear.
    EXPECT_EQ(menuOutline(*menu).back(), "Clear Home");

    host.selection().set(TwoDisplays::mail);
    EXPECT_EQ(bar.homeLabel()->fullText(), "No home");
    EXPECT_FALSE(bar.chips()->hintLabel()->isVisible());
    bar.chips()->chips()[0]->click();
    EXPECT_EQ(host.homeWrites, 1) << "Auto without a home changes nothing";
}

// A drop hovering over an area lights up that area alone, and leaving takes
// the light away; a tile moved live changes the preview only where it was and
// where it is, its handles with it.
TEST_F(CanvasTest, TheDropHighlightAndALiveMoveChangeThePreviewOnlyWhereTheyAre)
{
    // The press further down selects Code as well. With the selection made before the first
    // picture, that change is not part of the differences measured.
    host.selection().set(TwoDisplays::code);
    QApplication::processEvents();
    const QImage still = savePicture(preview, "canvas-two-displays");
    // Tiles and handles are placed relative to the canvas, but the pictures show the whole
    // preview, so places are converted before they are compared.
    const auto inPreview
        = [this](const QWidget& widget) { return QRect(widget.mapTo(&preview, QPoint(0, 0)), widget.size()); };

    const base::Rect area = canvas().mapper().map(world.model.areas[3].frame);
    const auto payload = AppDrag::makeMimeData(TwoDisplays::mail);
    dragAndDrop(canvas(), QPointF(area.midX(), area.midY()), *payload, false);
    const QRect lit = view_checks::changed(still, savePicture(preview, "canvas-drop-highlight"));
    const QRect files = inPreview(tile(3));
    EXPECT_FALSE(lit.isEmpty());
    EXPECT_TRUE(files.contains(lit)) << "lit " << view_checks::text(lit) << ", Files at " << view_checks::text(files);
    dragLeave(canvas());
    // Not one pixel may differ, so the first picture can also serve as the base for the live move.
    EXPECT_TRUE(view_checks::changed(still, preview.grab().toImage()).isEmpty());

    AreaTile& code = tile(2);
    const auto placeOfCode = [&] {
        // Handles are centred on the tile's edges and reach beyond it, so the tile's own rectangle
        // would be too small.
        QRect place = inPreview(code);
        for (const ResizeHandle* handle : canvas().handles(code))
            place |= inPreview(*handle);
        return place;
    };
    const QRect before = placeOfCode();
    const QPointF start = centreOf(code);
    press(code, canvas(), start);
    // About 63 points, well over the 3 at which a move begins.
    moveTo(code, canvas(), start + QPointF(-60, 20));
    const QRect after = placeOfCode();
    EXPECT_NE(after, before);
    const QRect moved = view_checks::changed(still, savePicture(preview, "canvas-live-move"));
    EXPECT_FALSE(moved.isEmpty());
    // For QRect, | gives the bounding rectangle of both places, so the ground between the old and
    // the new place counts as allowed too.
    EXPECT_TRUE((before | after).contains(moved)) << "changed " << view_checks::text(moved) << ", Code from "
                                                  << view_checks::text(before) << " to " << view_checks::text(after);
    // Ends the drag, so the canvas is not destroyed in the middle of one.
    release(code, canvas(), start + QPointF(-60, 20));
}
