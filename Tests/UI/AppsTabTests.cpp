/*
 * Tests the settings tab that lists excluded applications, and the About tab, against a simulated
 * desktop. The choice of running apps on offer is tested alone, as a static function over rows.
 * The other tests share a fixture that shows a real tab over preferences and fake apps, finds its
 * widgets by object name, works them as a user would and reads the list back. The file dialog is
 * replaced by a queue of prepared answers.
 */
#include "ViewTest.h"

#include "Brantle/UI/AboutTab.h"
#include "Brantle/UI/AppsTab.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using brantle::AppsTab;
using brantle::Exclusions;
using platform::ActivationPolicy;
using platform::RunningApp;
using RunningEntry = AppsTab::RunningEntry;

namespace {

// The policy defaults to regular, the only kind the menu offers, so a row names one only to have
// its app left out.
RunningApp running(int pid, std::optional<std::string> bundleID, std::optional<std::string> name,
    ActivationPolicy policy = ActivationPolicy::regular)
{
    return { base::ProcessId { pid }, std::move(bundleID), std::move(name), policy, false };
}

TEST(AppsTabRunningEntries, OffersOtherRegularAppsNotListedSortedByName)
{
    const std::string own = "org.brantle.Brantle";
    // Used as a process id only in the regression row, so the other rows recognise this program by
    // its identifier alone and that row by its process id alone.
    const int ownPid = 99;
    struct Row {
        const char* name;
        std::vector<RunningApp> apps;
        std::vector<std::string> listed;
        std::vector<RunningEntry> entries;
    };
    // Equal names stay in the order given and are not ordered by identifier: org.two comes before
    // org.one. A missing name is replaced before sorting, so "org.b" stands ahead of "Zed"; by
    // byte order the capital Z would come first, so this row also depends on case being ignored. A
    // regular app without an identifier is dropped, as an exclusion has nothing to store for it.
    const Row rows[] = {
        { "this program, accessory, background and nameless-id apps are left out",
            { running(1, own, "Brantle"), running(2, "org.tray", "Tray", ActivationPolicy::accessory),
                running(3, "org.daemon", "Daemon", ActivationPolicy::prohibited), running(4, std::nullopt, "Loose"),
                running(5, "org.gimp.GIMP", "GIMP") },
            {}, { { "org.gimp.GIMP", "GIMP" } } },
        { "already listed apps are left out", { running(1, "a.one", "One"), running(2, "a.two", "Two") }, { "a.two" },
            { { "a.one", "One" } } },
        { "case does not count in the order",
            { running(1, "z", "zebra"), running(2, "a", "Apple"), running(3, "m", "mango") }, {},
            { { "a", "Apple" }, { "m", "mango" }, { "z", "zebra" } } },
        { "equal names keep the platform's order",
            { running(1, "org.two", "Terminal"), running(2, "org.one", "terminal"), running(3, "org.a", "Atom") }, {},
            { { "org.a", "Atom" }, { "org.two", "Terminal" }, { "org.one", "terminal" } } },
        { "no name: the identifier is the name", { running(1, "org.b", std::nullopt), running(2, "org.a", "Zed") }, {},
            { { "org.b", "org.b" }, { "org.a", "Zed" } } },
        { "nothing left to offer", { running(1, own, "Brantle") }, {}, {} },
        // Brantle was offered under "Brantle", the id its window class gives.
        { "regression: this program under another id is left out",
            { running(ownPid, "Brantle", "Brantle"), running(5, "org.gimp.GIMP", "GIMP") }, {},
            { { "org.gimp.GIMP", "GIMP" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            AppsTab::runningEntries(row.apps, own, base::ProcessId { ownPid }, Exclusions(row.listed)), row.entries);
    }
}

class AppsTabTest : public ViewTest {
protected:
    // The tab is a member, so it is built before this body runs and the desktop is filled
    // afterwards. Kate runs without being installed, Firefox is both, and Brantle is the program
    // itself, which the menu must not offer.
    AppsTabTest()
    {
        desktop.installApp(
            { "org.gimp.GIMP", "/usr/share/applications/org.gimp.GIMP.desktop", "GNU Image Manipulation Program", "" });
        desktop.installApp(
            { "org.inkscape.Inkscape", "/usr/share/applications/org.inkscape.Inkscape.desktop", "Inkscape", "" });
        desktop.installApp({ "firefox", "/usr/share/applications/firefox.desktop", "Firefox", "" });
        desktop.addApp({ base::ProcessId { 11 }, "org.kde.kate", "Kate" });
        desktop.addApp({ base::ProcessId { 12 }, "firefox", "Firefox" });
        desktop.addApp({ base::ProcessId { 13 }, "org.brantle.Brantle", "Brantle" });
        tab.show();
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> ids;
        auto& list = *tab.findChild<QListWidget*>(QStringLiteral("list"));
        // The identifier is read from the item's user data, so the rows can be compared without
        // regard to the names shown.
        for (int index = 0; index < list.count(); ++index)
            ids.push_back(list.item(index)->data(Qt::UserRole).toString().toStdString());
        return ids;
    }
    // These helpers depend on the object names set in the tab. If one is renamed there, findChild
    // returns null and the tests crash instead of failing a check.
    QListWidget& list() { return *tab.findChild<QListWidget*>(QStringLiteral("list")); }
    QPushButton& removeButton() { return *tab.findChild<QPushButton*>(QStringLiteral("remove")); }
    QMenu& runningMenu() { return *tab.findChild<QPushButton*>(QStringLiteral("addRunning"))->menu(); }

    // Declared before the tab, so it exists before the dialog callback can run and is destroyed
    // after the tab.
    std::vector<std::vector<std::string>> chosen; // answers of the file dialog, in turn
    AppsTab tab { *prefs, desktop.platform().workspace, desktop.bundle(), [this](QWidget*) {
                     // An empty answer stands for a cancelled dialog, so a click with nothing
                     // queued is a cancel.
                     if (chosen.empty())
                         return std::vector<std::string>();
                     auto files = chosen.front();
                     // Each answer is used up, so two clicks in a row get two different answers.
                     chosen.erase(chosen.begin());
                     return files;
                 } };
};

TEST_F(AppsTabTest, ListsTheExclusionsByIdentifierWithNameAndIcon)
{
    // Set after the tab is shown and in no particular order: the list must follow the preferences
    // by itself and sort by identifier.
    prefs->setExclusions(Exclusions({ "org.inkscape.Inkscape", "com.gone.App", "firefox" }));
    EXPECT_EQ(rows(), (std::vector<std::string> { "com.gone.App", "firefox", "org.inkscape.Inkscape" }));

    // An application no longer installed: no icon, its identifier as its name and on the right.
    QWidget* gone = list().itemWidget(list().item(0));
    QStringList texts;
    for (QLabel* label : gone->findChildren<QLabel*>())
        texts << label->text();
    // The whole list is compared, so an extra label in the row would fail the test as well.
    EXPECT_EQ(texts, (QStringList { "com.gone.App", "com.gone.App" }));
}

TEST_F(AppsTabTest, TheRunningAppsMenuIsBuiltWhenItOpensAndAddsItsChoice)
{
    QMenu& menu = runningMenu();
    // Sent by hand, so the menu is filled without being opened on screen.
    Q_EMIT menu.aboutToShow();
    QStringList titles;
    for (QAction* action : menu.actions())
        titles << action->text();
    // Brantle is running too but is missing here, and the order is by name, not by process id.
    EXPECT_EQ(titles, (QStringList { "Firefox", "Kate" }));

    // The second action is Kate. Triggering it goes the way of a real click and writes the
    // exclusion, which the list then shows.
    menu.actions().at(1)->trigger();
    EXPECT_EQ(rows(), (std::vector<std::string> { "org.kde.kate" }));

    // Rebuilt at the next opening: Kate is listed now.
    Q_EMIT menu.aboutToShow();
    // Exactly one action: rebuilding replaces the old entries and does not add to them. The check
    // is fatal because the next line takes the first action.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().at(0)->text().toStdString(), "Firefox");
}

TEST_F(AppsTabTest, ChoosingAppsWritesOncePerApplication)
{
    int writes = 0;
    prefs->onChange(brantle::Prefs::Setting::exclusions, prefs.get(), [&writes] { ++writes; });
    // One answer with four files, of which the text file is no application and must be passed over
    // without stopping the ones after it.
    chosen.push_back({ "/usr/share/applications/org.gimp.GIMP.desktop", "/usr/share/applications/firefox.desktop",
        "/home/me/notes.txt", "/usr/share/applications/org.inkscape.Inkscape.desktop" });
    tab.findChild<QPushButton*>(QStringLiteral("chooseApp"))->click();
    // Applications are added one at a time, each with its own change notice, so three are expected
    // and not one for the whole answer.
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(rows(), (std::vector<std::string> { "firefox", "org.gimp.GIMP", "org.inkscape.Inkscape" }));
    // The stored form is a sorted list of identifiers under "dontMove", not the file paths that
    // were chosen.
    EXPECT_EQ(desktop.defaults().values().at("dontMove"),
        platform::DefaultsValue(std::vector<platform::DefaultsValue> {
            std::string("firefox"), std::string("org.gimp.GIMP"), std::string("org.inkscape.Inkscape") }));

    // Choosing a listed one changes nothing; cancelling writes nothing.
    chosen.push_back({ "/usr/share/applications/firefox.desktop" });
    tab.findChild<QPushButton*>(QStringLiteral("chooseApp"))->click();
    // The queue is empty by now, so this click is the cancelled one.
    tab.findChild<QPushButton*>(QStringLiteral("chooseApp"))->click();
    EXPECT_EQ(rows(), (std::vector<std::string> { "firefox", "org.gimp.GIMP", "org.inkscape.Inkscape" }));
    // Choosing Firefox again still counts as a write although the list stays the same, which takes
    // the count from 3 to 4; the cancelled click adds none.
    EXPECT_EQ(writes, 4);
}

TEST_F(AppsTabTest, RemoveTakesTheSelectedAppAndClearsTheSelection)
{
    prefs->setExclusions(Exclusions({ "a.one", "a.two" }));
    EXPECT_FALSE(removeButton().isEnabled());
    // The second row is a.two, since the list is sorted by identifier.
    list().item(1)->setSelected(true);
    EXPECT_TRUE(removeButton().isEnabled());
    removeButton().click();
    EXPECT_EQ(rows(), (std::vector<std::string> { "a.one" }));
    // The selection must not move on to the remaining row, or a second click would remove an app
    // the user never picked.
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_FALSE(removeButton().isEnabled());
}

// Both tabs at the settings window's size, a row selected: each painted with
// its texts whole.
TEST_F(AppsTabTest, TheAppsAndAboutTabsPaintTheirTextsWhole)
{
    prefs->setExclusions(Exclusions({ "org.gimp.GIMP", "com.gone.App", "firefox" }));
    tab.resize(576, 540);
    // Sorted, the rows are com.gone.App, firefox and org.gimp.GIMP, so the picture shows Firefox
    // selected and an app that is no longer installed above it.
    list().item(1)->setSelected(true);
    savePicture(tab, QStringLiteral("settings-apps"));

    brantle::AboutTab about(desktop.bundle());
    about.resize(576, 540);
    about.show();
    savePicture(about, QStringLiteral("settings-about"));
}

TEST_F(AppsTabTest, AboutShowsNameVersionAndTheLinuxDataFolder)
{
    // Both values are set before the tab is built, so it finds them whenever it reads them. They
    // appear joined as "1.4 (57)".
    desktop.bundle().setInfoString("CFBundleShortVersionString", "1.4");
    desktop.bundle().setInfoString("CFBundleVersion", "57");
    brantle::AboutTab about(desktop.bundle());
    QStringList texts;
    // U+2060, the word joiner, is invisible and prevents a line break. It is removed so that the
    // texts compare with plain literals.
    for (QLabel* label : about.findChildren<QLabel*>())
        texts << label->text().remove(QChar(0x2060));
    EXPECT_TRUE(texts.contains("Brantle"));
    EXPECT_TRUE(texts.contains("1.4 (57)"));
    EXPECT_TRUE(texts.contains("Corvinade"));
    EXPECT_TRUE(texts.contains(
        "No account, no analytics. Window positions stay in your data folder, usually ~/.local/share/Brantle."));
    auto* version = about.findChild<QLabel*>(QStringLiteral("version"));
    // The version can be selected with the mouse, so that a user can copy it.
    EXPECT_TRUE(version->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

} // namespace
