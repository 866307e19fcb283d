/*
 * Runs the planner's application list against a test host and checks its rows, its selection and
 * its button for clearing homes. The fixture puts a world of two displays into the host and the
 * list. Presses and clicks go from the widgets through the host's bindings, and the host's change
 * callback refreshes the list, so a test can read the result from the widgets or from the host's
 * fields. A second fixture builds the same list outside the planner, and one test starts without a
 * model. The last test compares pictures of the list.
 */
#include "PlannerFixtures.h"
#include "WidgetEvents.h"

#include "Brantle/UI/Planner/ElidedLabel.h"
#include "Brantle/UI/Planner/HomesAppList.h"
#include "Brantle/UI/Planner/NewBadge.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace brantle;
using namespace test;

namespace {

class AppListTest : public ::testing::Test {
protected:
    // The planner flag is a parameter so that SettingsAppListTest can build the same world with
    // Planner::no.
    explicit AppListTest(Planner planner = Planner::yes)
        : list(host.homesBinding(), host.selection(), planner)
    {
        // Assigned to the field and not through homesBinding(), so host.homeWrites still counts
        // from zero when a test begins.
        host.homes = world.homes;
        host.changed = [this] { list.refresh(); };
        list.setOnClearAll([this] {
            ++clearAllCalls;
            // A copy made inside the callback shows what had already been written when the list
            // called back.
            homesAtClearAll = host.homes;
        });
        list.resize(420, 320);
        list.setModel(world.model);
        list.show();
        QApplication::processEvents();
    }

    AppRow& row(const std::string& id)
    {
        // A missing row throws, so the test fails at the lookup and has no reference to go on
        // with.
        for (AppRow* r : list.rows())
            if (r->bundleID() == id)
                return *r;
        throw std::logic_error("no row");
    }

    std::vector<std::string> ids()
    {
        std::vector<std::string> result;
        for (AppRow* r : list.rows())
            result.push_back(r->bundleID());
        return result;
    }

    TwoDisplays world;
    // Members are built in this order and destroyed in reverse. The list takes its bindings from
    // the host, so the host has to be declared before it.
    Host host;
    HomesAppList list;
    int clearAllCalls = 0;
    quorvel::AppHomes homesAtClearAll;
};

class SettingsAppListTest : public AppListTest {
protected:
    SettingsAppListTest()
        : AppListTest(Planner::no)
    {
    }
};

} // namespace

TEST_F(AppListTest, RowsInListedOrderWithTheirParts)
{
    EXPECT_EQ(ids(),
        (std::vector<std::string> { TwoDisplays::mail, TwoDisplays::code, TwoDisplays::notes, TwoDisplays::terminal,
            TwoDisplays::files, TwoDisplays::maps, TwoDisplays::music }));
    EXPECT_TRUE(list.emptyLabel()->isHidden());

    AppRow& mail = row(TwoDisplays::mail);
    EXPECT_EQ(mail.nameLabel()->text(), "Mail");
    EXPECT_EQ(mail.homeLabel()->fullText(), "No home: fills a free area");
    EXPECT_FALSE(mail.badge()->isHidden()) << "the planner marks an application without a home";
    EXPECT_TRUE(mail.pin()->isHidden());
    EXPECT_EQ(mail.countLabel()->text(), "3 windows");
    EXPECT_EQ(mail.homeButton()->accessibleName(), "Home for Mail");
    EXPECT_EQ(mail.toolTip(), "Drag onto the preview to give Mail a home.");
    EXPECT_EQ(mail.badge()->accessibleName(), "New, no home yet");

    AppRow& files = row(TwoDisplays::files);
    EXPECT_EQ(files.homeLabel()->fullText(), "Home: DELL U2720Q, left half");
    EXPECT_TRUE(files.badge()->isHidden());
    EXPECT_FALSE(files.pin()->isHidden());
    EXPECT_EQ(files.countLabel()->text(), "1 window");

    // Fills the menu directly, so its actions can be read without popping it up.
    mail.fillHomeMenu();
    const QMenu* menu = mail.homeButton()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), "Home: Built-in Display");
    ASSERT_NE(menu->actions()[0]->menu(), nullptr) << "the row's menu is the detailed one";
    EXPECT_EQ(menu->actions()[0]->menu()->actions()[0]->text(), "Anywhere on Built-in Display");
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
}

TEST_F(AppListTest, HomesOnlyRowsAndDisplaysNotConnected)
{
    // Homes are edited on a copy and written back whole. The second write below uses the same
    // copy, which keeps the home given to Away.
    quorvel::AppHomes homes = host.homes;
    homes.set("org.example.Away", quorvel::HomeDisplay { "UUID-STUDIO", "Studio", 5120, 2880 }, std::nullopt);
    addName("org.example.Away", "Away");
    host.homesBinding().set(homes);
    AppRow& away = row("org.example.Away");
    // An application with a home but no window in the model still gets a row, after the rows of
    // the model's applications.
    EXPECT_EQ(ids().back(), "org.example.Away");
    EXPECT_EQ(away.countLabel()->text(), "0 windows");
    EXPECT_EQ(away.homeLabel()->fullText(), "Home: Studio (not connected)");
    EXPECT_FALSE(away.pin()->isHidden());

    // A home set anywhere swaps the badge for the pin at the next refresh.
    AppRow& mail = row(TwoDisplays::mail);
    homes.set(TwoDisplays::mail, world.model.displays[0].identity, std::nullopt);
    host.homesBinding().set(homes);
    EXPECT_TRUE(mail.badge()->isHidden());
    EXPECT_FALSE(mail.pin()->isHidden());
    // Comparing addresses shows that the refresh updated the row widget in place. If rows were
    // rebuilt, the reference taken before the write would dangle.
    EXPECT_EQ(&row(TwoDisplays::mail), &mail) << "rows are kept by application";
}

TEST_F(SettingsAppListTest, NoBadgesInTheOrganizeTab)
{
    for (AppRow* r : list.rows())
        EXPECT_TRUE(r->badge()->isHidden()) << r->bundleID();
}

TEST_F(AppListTest, APressSelectsTheRow)
{
    AppRow& mail = row(TwoDisplays::mail);
    click(mail);
    EXPECT_EQ(host.selected, Selection(TwoDisplays::mail));
    EXPECT_TRUE(mail.isSelected());
    click(mail);
    EXPECT_TRUE(row(TwoDisplays::mail).isSelected()) << "pressing it again keeps it selected";
    click(row(TwoDisplays::code));
    EXPECT_FALSE(row(TwoDisplays::mail).isSelected());
    EXPECT_TRUE(row(TwoDisplays::code).isSelected());
}

TEST_F(AppListTest, ClearAllHomesWritesOnceThenCallsBack)
{
    EXPECT_TRUE(list.clearAllButton()->isEnabled());
    list.clearAllButton()->click();
    EXPECT_EQ(host.homeWrites, 1);
    EXPECT_TRUE(host.homes.isEmpty());
    EXPECT_EQ(clearAllCalls, 1);
    EXPECT_TRUE(homesAtClearAll.isEmpty()) << "the callback runs after the homes were cleared";
    // The write has refreshed the list through the host, and without homes there is nothing left
    // to clear.
    EXPECT_FALSE(list.clearAllButton()->isEnabled());
}

TEST(HomesAppList, WithoutModelOnlyTheClearAllRow)
{
    Host host;
    HomesAppList list(host.homesBinding(), host.selection(), Planner::yes);
    EXPECT_TRUE(list.rows().empty());
    // Hidden because there is no model yet. The label appears once a model is set that has neither
    // applications nor homes, as below.
    EXPECT_TRUE(list.emptyLabel()->isHidden());
    EXPECT_FALSE(list.clearAllButton()->isEnabled());

    HomesModel nothing;
    nothing.displays = { display("Built-in", { 0, 0, 1440, 900 }, "U1") };
    list.setModel(nothing);
    EXPECT_FALSE(list.emptyLabel()->isHidden()) << "no applications and no homes";
}

// Selecting an application paints its row as selected, and nothing else.
TEST_F(AppListTest, TheSelectionIsPaintedOnItsRowAlone)
{
    const QImage unselected = list.grab().toImage();
    // The binding changes the selection without a pointer event, so a pressed look plays no part
    // in the difference between the pictures.
    host.selection().set(TwoDisplays::code);
    QApplication::processEvents();
    const QRect changed = view_checks::changed(unselected, savePicture(list, "app-list"));
    const AppRow& code = row(TwoDisplays::code);
    // The pictures are grabs of the whole list, so the row's place is converted to the list's
    // coordinates before it is compared with the changed part.
    const QRect place(code.mapTo(&list, QPoint(0, 0)), code.size());
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(place.contains(changed)) << "changed " << view_checks::text(changed) << ", the row at "
                                         << view_checks::text(place);
}
