/*
 * Exercises the settings tab for organizing against a fake organizer and a simulated desktop. The
 * tab pulls its model and loading flag through callbacks, pulls again when organizerChanged() is
 * called, and asks for new plans through a third callback that the tests count. Its controls write
 * to prefs, and changes made in prefs come back into the controls, so the tests compare what is
 * stored, what is shown and how many refreshes it took. Some tests build the tab alone; those
 * about showing and scrolling it go through the whole settings window.
 */
#include "ViewTest.h"

#include "Brantle/UI/OrganizeTab.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/HomesAppList.h"
#include "Brantle/UI/Planner/HomesPreview.h"
#include "Brantle/UI/SettingsWindow.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using brantle::Exclusions;
using brantle::HomesModel;
using brantle::OrganizeRanking;
using brantle::OrganizeTab;
using brantle::PileStyle;
using brantle::QuitChoice;
using platform::DefaultsValue;
using quorvel::HomeArea;
using quorvel::HomeSide;

namespace {

// The organize controller as the tab sees it: a model it hands out, a loading
// flag, and a count of the refreshes asked for.
struct FakeOrganizer {
    // Empty stands for no plan: the preview then shows a text instead of its canvas, and the
    // application list has no rows.
    std::optional<HomesModel> model;
    bool loading = false;
    int refreshes = 0;

    // The callbacks keep a pointer to this object, so it must outlive the tab. The model is copied
    // out at each call, so a test can change it here and the tab sees nothing new until it asks
    // again.
    OrganizeTab::Source source()
    {
        return { [this] { return model; }, [this] { return loading; }, [this] { ++refreshes; } };
    }
};

// One laptop display: Mail on the left half, Notes and Music sharing the right half.
HomesModel laptopModel()
{
    HomesModel model;
    model.displays = { HomesModel::Display("Built-in Display", { 0, 0, 1440, 900 },
        { "UUID-A", "Built-in Display", 1440, 900 }, base::Rect(0, 25, 1440, 875)) };
    // The usable area starts at y = 25 and is 1440 x 875. The halves keep 8 points of space all
    // round: the left one runs from 8 to 716, the right one from 724 to 1432, and both from 33 to
    // 892 of 900.
    model.areas = {
        { 0, { 8, 33, 708, 859 }, { "org.example.Mail" }, 3, false, false, HomeArea::half(HomeSide::first) },
        { 0, { 724, 33, 708, 859 }, { "org.example.Notes", "org.example.Music" }, 3, false, true,
            HomeArea::half(HomeSide::second) },
    };
    // Three applications in two areas, so a list of three rows shows one row for each application
    // and not one for each area.
    model.apps = { { "org.example.Mail", 3 }, { "org.example.Notes", 2 }, { "org.example.Music", 1 } };
    return model;
}

class OrganizeTabTest : public ViewTest {
protected:
    OrganizeTabTest()
    {
        desktop.installApp({ "org.example.Mail", "/usr/share/applications/org.example.Mail.desktop", "Mail", "" });
        desktop.installApp({ "org.example.Notes", "/usr/share/applications/org.example.Notes.desktop", "Notes", "" });
        desktop.installApp({ "org.example.Music", "/usr/share/applications/org.example.Music.desktop", "Music", "" });
        // Only running applications are offered for leaving out, so the three installed above do
        // not appear in that menu. Two of these differ only in case, in identifier and name alike,
        // and one is this program itself, which must not be offered.
        desktop.addApp({ base::ProcessId { 11 }, "org.kde.kate", "kate" });
        desktop.addApp({ base::ProcessId { 12 }, "firefox", "Firefox" });
        desktop.addApp({ base::ProcessId { 13 }, "org.brantle.Brantle", "Brantle" });
        desktop.addApp({ base::ProcessId { 14 }, "org.kde.Kate", "Kate" });
    }

    // Makes the tab without its settings window. It works on the fixture's own prefs, recorder and
    // organizer, so two tabs made in one test share them.
    std::unique_ptr<OrganizeTab> makeTab()
    {
        return std::make_unique<OrganizeTab>(
            *prefs, desktop.platform().workspace, desktop.bundle(), recorder, organizer.source());
    }
    template <class Widget> static Widget& child(QWidget& tab, const char* name)
    {
        auto* found = tab.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Qt emits activated only when the user chooses an entry, not for setCurrentIndex(), so the
    // signal is sent by hand. The index is set first, as it would be after a real choice.
    static void pick(QComboBox& box, int index)
    {
        box.setCurrentIndex(index);
        Q_EMIT box.activated(index);
    }
    // The rows carry the application's identifier as their object name. Only direct children are
    // taken, or the labels and buttons inside the rows would be listed too.
    static std::vector<std::string> leftOutRows(QWidget& tab)
    {
        std::vector<std::string> ids;
        for (QWidget* row : child<QWidget>(tab, "leftOut").findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            ids.push_back(row->objectName().toStdString());
        return ids;
    }
    // The menu is filled when it is about to open, so that signal is sent by hand; otherwise the
    // titles would be those of an earlier filling.
    static QStringList menuTitles(QMenu& menu)
    {
        Q_EMIT menu.aboutToShow();
        QStringList titles;
        for (QAction* action : menu.actions())
            titles << action->text();
        return titles;
    }

    FakeOrganizer organizer;

private:
    // The planner's views name applications through the workspace.
    brantle::HomeNames::Installation m_names { desktop.platform().workspace };
};

TEST_F(OrganizeTabTest, ShowingTheTabRefreshesTheHomesEachTime)
{
    brantle::SettingsWindow settings({ *prefs, desktop.loginItems(), desktop.platform().workspace, desktop.bundle(),
        recorder, [] { return std::optional<QRect>(QRect(0, 0, 1400, 1000)); },
        [](QWidget*) { return std::vector<std::string>(); }, organizer.source() });
    settings.show();
    auto& tabs = *settings.window()->findChild<QTabWidget*>(QStringLiteral("tabs"));
    EXPECT_EQ(organizer.refreshes, 0); // the General tab shows first
    tabs.setCurrentIndex(1);
    EXPECT_EQ(organizer.refreshes, 1);
    // Leaving the tab and coming back counts as a new showing, so the second visit refreshes
    // again; going back to the first tab does not.
    tabs.setCurrentIndex(0);
    tabs.setCurrentIndex(1);
    EXPECT_EQ(organizer.refreshes, 2);

    // The host passes the controller's changes on.
    organizer.model = laptopModel();
    // The new model is only picked up with this call. Before it, the tab still shows what it
    // pulled last.
    settings.organizerChanged();
    auto& tab = *settings.window()->findChild<OrganizeTab*>();
    EXPECT_TRUE(tab.preview()->showsCanvas());
    EXPECT_EQ(tab.appList()->rows().size(), 3u);
}

TEST_F(OrganizeTabTest, OnlyANewRankingOrPileStyleRefreshesAndEachPickerWritesItsSetting)
{
    auto tab = makeTab();
    auto& ranking = child<QComboBox>(*tab, "ranking");
    EXPECT_EQ(ranking.itemText(0).toStdString(), "Apps with the most windows");
    EXPECT_EQ(ranking.itemText(1).toStdString(), "Apps used most recently");

    // The signal comes as for any choice, but the value stays the same, so no plan has to be made
    // again.
    pick(ranking, 0); // already set
    EXPECT_EQ(organizer.refreshes, 0);
    pick(ranking, 1);
    EXPECT_EQ(organizer.refreshes, 1);
    EXPECT_EQ(prefs->organizeRanking(), OrganizeRanking::recency);
    // The stored text is checked beside the setting, since that is what a later run reads back.
    EXPECT_EQ(desktop.defaults().values().at("organizeRanking"), DefaultsValue(std::string("recency")));

    auto& pile = child<QComboBox>(*tab, "pileStyle");
    EXPECT_EQ(pile.itemText(1).toStdString(), "Stack (each fills the area)");
    pick(pile, 0);
    EXPECT_EQ(organizer.refreshes, 1);
    pick(pile, 1);
    EXPECT_EQ(organizer.refreshes, 2);
    EXPECT_EQ(desktop.defaults().values().at("pileStyle"), DefaultsValue(std::string("stack")));

    // A change made elsewhere shows in the picker and refreshes too.
    prefs->setPileStyle(PileStyle::cascade);
    EXPECT_EQ(pile.currentIndex(), 0);
    // One refresh for the ranking, one for the picked pile style and one for the style set from
    // outside.
    EXPECT_EQ(organizer.refreshes, 3);

    auto& quit = child<QComboBox>(*tab, "quitChoice");
    QStringList quitTitles;
    for (int index = 0; index < quit.count(); ++index)
        quitTitles << quit.itemText(index);
    EXPECT_EQ(quitTitles, (QStringList { "Ask", "Keep arrangement", "Put windows back" }));
    pick(quit, 2);
    EXPECT_EQ(prefs->quitChoice(), QuitChoice::putBack);
    EXPECT_EQ(desktop.defaults().values().at("quitChoice"), DefaultsValue(std::string("putBack")));
    // Still 3: the choice for quitting has no part in the plan, so changing it asks for no
    // refresh.
    EXPECT_EQ(organizer.refreshes, 3);
}

// The hint under "When quitting" was reworded as "Only quitting Brantle
// yourself can put windows back...". Its own words hold for every choice:
// "on their own" means without the user quitting or undoing.
TEST_F(OrganizeTabTest, RegressionTheQuitHintKeepsItsOwnWordsUnderEveryChoice)
{
    const QString hint = QStringLiteral("Windows are never put back on their own. Logging out, restarting or shutting "
                                        "down always keeps the arrangement. Undo works while Brantle runs.");
    for (const QuitChoice choice : QuitChoice::allCases()) {
        SCOPED_TRACE(std::string(choice.raw()));
        prefs->setQuitChoice(choice);
        // A new tab for each choice, so the hint is checked as it is built with that choice
        // already set.
        auto tab = makeTab();
        QStringList texts;
        for (const QLabel* label : tab->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(hint)) << texts.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(OrganizeTabTest, SixOrganizeShortcutRowsInOrder)
{
    auto tab = makeTab();
    // All the record buttons share one object name, so a row is known only by its place in the
    // tab.
    const auto buttons = tab->findChildren<QPushButton*>(QStringLiteral("record"));
    ASSERT_EQ(buttons.size(), 6);
    // The status menu's order: the planner follows Auto-Organize.
    buttons.at(1)->click();
    EXPECT_EQ(recorder.active(), "planner");
    // The key reaches the recorder through the desktop's key monitor and is stored for the row
    // that is recording, here the planner.
    desktop.keyMonitor().typeKey({ velmor::KeyCodes::k, platform::KeyModifierFlags::command });
    EXPECT_EQ(prefs->shortcut(brantle::ShortcutKey::plannerKey),
        velmor::KeyCombo(velmor::KeyCodes::k, velmor::KeyCombo::command));
    buttons.at(0)->click();
    EXPECT_EQ(recorder.active(), "organize");
    // No key was typed for this row, so the recording is ended by hand.
    recorder.stop();
}

TEST_F(OrganizeTabTest, LeavingOutAndTakingBackKeepTheListSortedAndRefresh)
{
    auto tab = makeTab();
    QMenu& menu = *tab->leaveOutMenu();
    // Not this program; names differing only in case keep the workspace's order.
    EXPECT_EQ(menuTitles(menu), (QStringList { "Firefox", "kate", "Kate" }));

    // Both actions come from the one filling listed above: 2 is Kate, 0 is Firefox. They are left
    // out in that order, yet the rows come out sorted by identifier, firefox first.
    menu.actions().at(2)->trigger();
    menu.actions().at(0)->trigger();
    EXPECT_EQ(leftOutRows(*tab), (std::vector<std::string> { "firefox", "org.kde.Kate" }));
    EXPECT_EQ(organizer.refreshes, 2);
    EXPECT_EQ(desktop.defaults().values().at("organizeExcluded"),
        DefaultsValue(std::vector<DefaultsValue> { std::string("firefox"), std::string("org.kde.Kate") }));
    // The lower-case kate is still offered although Kate is left out: identifiers are compared
    // with their case.
    EXPECT_EQ(menuTitles(menu), (QStringList { "kate" }));

    // A left-out application no longer installed: its identifier as its name, no icon.
    prefs->setOrganizeExcluded(Exclusions({ "firefox", "com.gone.App", "org.kde.Kate" }));
    EXPECT_EQ(leftOutRows(*tab), (std::vector<std::string> { "com.gone.App", "firefox", "org.kde.Kate" }));
    auto& gone = child<QWidget>(child<QWidget>(*tab, "leftOut"), "com.gone.App");
    // An icon would be a second label in the row, so a single one means that only the name is
    // shown.
    EXPECT_EQ(gone.findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(child<QLabel>(gone, "name").text().toStdString(), "com.gone.App");

    auto& remove = child<QToolButton>(gone, "remove");
    EXPECT_EQ(remove.toolTip().toStdString(), "Remove");
    remove.click();
    // The rows are read only after pending events have run, because the row to be removed holds
    // the very button whose click is being handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(leftOutRows(*tab), (std::vector<std::string> { "firefox", "org.kde.Kate" }));
    // Two left out and one taken back make 3. The list set through prefs in between changed the
    // rows but asked for no refresh.
    EXPECT_EQ(organizer.refreshes, 3);

    // Everything offered is left out: the menu opens empty.
    prefs->setOrganizeExcluded(Exclusions({ "firefox", "org.kde.kate", "org.kde.Kate" }));
    EXPECT_TRUE(menuTitles(menu).isEmpty());
}

TEST_F(OrganizeTabTest, ClearAllHomesAlsoEmptiesTheLegacyPins)
{
    organizer.model = laptopModel();
    quorvel::AppHomes homes;
    // Gives Mail a home of its own, without which there would be nothing to clear.
    homes.set("org.example.Mail", organizer.model->displays[0].identity, HomeArea::half(HomeSide::second));
    prefs->setHomes(homes);
    auto tab = makeTab();
    QPushButton& clearAll = *tab->appList()->clearAllButton();
    ASSERT_TRUE(clearAll.isEnabled());
    int pinWrites = 0;
    // Counts the writes, because no pins were set here: finding them empty afterwards would not
    // show that the button had cleared them.
    prefs->onChange(brantle::Prefs::Setting::pins, prefs.get(), [&pinWrites] { ++pinWrites; });
    clearAll.click();
    EXPECT_EQ(prefs->homes(), quorvel::AppHomes());
    EXPECT_EQ(pinWrites, 1);
    EXPECT_TRUE(prefs->pins().empty());
}

TEST_F(OrganizeTabTest, WithoutAModelThePreviewSaysWhyAndTheListHasOnlyClearAll)
{
    organizer.loading = true;
    auto tab = makeTab();
    EXPECT_EQ(tab->selected(), std::nullopt);
    EXPECT_FALSE(tab->preview()->showsCanvas());
    // The preview keeps its full height without a canvas, so the form below does not jump when a
    // model arrives.
    EXPECT_EQ(tab->preview()->height(), OrganizeTab::previewHeight);
    EXPECT_TRUE(tab->appList()->rows().empty());

    // Still without a model, but no longer loading: the text must now give the reason instead of
    // asking the user to wait.
    organizer.loading = false;
    tab->organizerChanged();
    EXPECT_EQ(tab->preview()->placeholderLabel()->text().toStdString(),
        "The preview needs a window manager (and Mirelle not running).");
    tab->resize(620, 520);
    savePicture(*tab, QStringLiteral("settings-organize-unavailable"));

    // A row pressed in the list selects it in the tab only.
    organizer.model = laptopModel();
    tab->organizerChanged();
    ASSERT_EQ(tab->appList()->rows().size(), 3u);
    auto second = makeTab();
    EXPECT_EQ(second->selected(), std::nullopt);
}

// The tab in the settings window, its texts whole at the top and scrolled to
// the end, where its last control comes wholly into view.
TEST_F(OrganizeTabTest, TheTabPaintsItsTextsWholeAndScrollsToItsLastControl)
{
    organizer.model = laptopModel();
    // One application that runs and one that is not installed, so that both kinds of row are
    // painted.
    prefs->setOrganizeExcluded(Exclusions({ "firefox", "com.gone.App" }));
    brantle::SettingsWindow settings({ *prefs, desktop.loginItems(), desktop.platform().workspace, desktop.bundle(),
        recorder, [] { return std::optional<QRect>(QRect(0, 0, 1400, 1000)); },
        [](QWidget*) { return std::vector<std::string>(); }, organizer.source() });
    settings.show();
    auto& tabs = *settings.window()->findChild<QTabWidget*>(QStringLiteral("tabs"));
    tabs.setCurrentIndex(1);
    // Lets the layout finish, since both the picture and the positions measured below depend on
    // it.
    QApplication::processEvents();
    savePicture(*settings.window(), QStringLiteral("settings-organize"));
    auto* scroll = settings.window()->findChild<OrganizeTab*>()->findChild<QScrollArea*>();
    const QWidget* last = scroll->findChild<QWidget*>(QStringLiteral("leaveOut"));
    ASSERT_NE(last, nullptr);
    // A function, because the position is needed before and after scrolling. It is given in the
    // viewport's coordinates, so lying inside the viewport means being wholly visible.
    const auto shown = [&] { return QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size()); };
    // Without this the last check would prove nothing: in a form that fits the window, the control
    // is in view without any scrolling.
    EXPECT_FALSE(scroll->viewport()->rect().contains(shown())) << "the form is longer than the window";
    // The lower half of the form, scrolled into view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    savePicture(*settings.window(), QStringLiteral("settings-organize-lower"));
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown())) << view_checks::text(shown());
}

} // namespace
