/*
 * Drives the settings window through its real widgets and checks both what they show and what
 * reaches the preferences, the login item and the shortcut recorder. The fixture builds the
 * window's owner over the simulated desktop; each test sets up the state it needs, shows the
 * window, then finds controls by object name. The recorder is shared between window and test, so a
 * test can start a recording with a click and watch it end. Some tests also save pictures of the
 * General tab.
 */
#include "ViewTest.h"

#include "Brantle/UI/GeneralTab.h"
#include "Brantle/UI/SettingsWindow.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

using brantle::GeneralTab;
using brantle::RestoreMode;
using brantle::SettingsWindow;
using brantle::ShortcutKey;
using platform::DefaultsValue;
using Status = platform::LoginItems::Status;
using Flags = platform::KeyModifierFlags;
using velmor::KeyCodes;
using velmor::KeyCombo;

namespace {

class SettingsTest : public ViewTest {
protected:
    // The visible frame is fixed at 1400 x 1000 with its corner at (100, 50), so the window's
    // expected position does not depend on the screen the tests run on.
    SettingsWindow::Services services()
    {
        return { *prefs, desktop.loginItems(), workspace(), desktop.bundle(), recorder,
            [] { return std::optional<QRect>(QRect(100, 50, 1400, 1000)); },
            [](QWidget*) { return std::vector<std::string>(); }, {} };
    }
    platform::Workspace& workspace() { return desktop.platform().workspace; }

    QTabWidget& tabs() { return *settings.window()->findChild<QTabWidget*>(QStringLiteral("tabs")); }
    // A control of the General tab.
    template <class Widget> Widget& child(const char* name)
    {
        // Looks below the General tab only, so a control of the same name on another tab cannot be
        // picked up. The tab exists only after the first show(), so call that before this.
        auto* general = settings.window()->findChild<QWidget*>(QStringLiteral("general"));
        EXPECT_NE(general, nullptr);
        auto* found = general->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // A label's text as it reads: without the word joiners that keep paths whole.
    static std::string shown(const QLabel& label)
    {
        // U+2060 is invisible but counts in a comparison: with it left in, a label that reads
        // right would differ from the plain text expected.
        QString text = label.text();
        text.remove(QChar(0x2060));
        return text.toStdString();
    }

    // Built after the base fixture, whose preferences, desktop and recorder services() hands over,
    // and destroyed before them.
    SettingsWindow settings { services() };
};

TEST_F(SettingsTest, OneFixedWindowWithItsFourTabsCentredOnTheScreen)
{
    // The window is made by the first show(), not by the constructor; a second show() must reuse
    // it, or its state would be lost.
    EXPECT_EQ(settings.window(), nullptr);
    settings.show();
    QWidget* first = settings.window();
    ASSERT_NE(first, nullptr);
    settings.show();
    EXPECT_EQ(settings.window(), first);

    EXPECT_EQ(first->windowTitle().toStdString(), "Brantle Settings");
    EXPECT_EQ(first->size(), QSize(600, 600));
    // Equal minimum and maximum sizes are what keep the user from resizing it.
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    // Half the room left over on each axis: (1400 - 600) / 2 = 400 and (1000 - 600) / 2 = 200,
    // added to the frame's corner.
    EXPECT_EQ(first->pos(), QPoint(100 + 400, 50 + 200));
    EXPECT_FALSE(first->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(first->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    QStringList titles;
    for (int index = 0; index < tabs().count(); ++index) {
        titles << tabs().tabText(index);
        EXPECT_FALSE(tabs().tabIcon(index).isNull()) << index;
    }
    EXPECT_EQ(titles, (QStringList { "General", "Organize", "Apps", "About" }));
}

TEST_F(SettingsTest, EscapeAndCtrlWCloseTheWindowAsItsCloseButtonDoes)
{
    for (const CloseKey& key : closeKeys) {
        SCOPED_TRACE(key.name);
        // The previous key hid the window, so each round has to show it again before pressing.
        settings.show();
        QWidget* window = settings.window();
        press(*window, key);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(settings.window(), window) << "hidden, kept for the next show";
    }
}

TEST_F(SettingsTest, ClosingHidesAndTheNextShowKeepsTheTab)
{
    settings.show();
    tabs().setCurrentIndex(3);
    settings.window()->close();
    EXPECT_FALSE(settings.window()->isVisible());
    settings.show();
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(tabs().currentIndex(), 3);
}

TEST_F(SettingsTest, HidingTheWindowStopsARecordingSoTheHotKeysComeBack)
{
    int resumes = 0;
    const platform::Connection ended = recorder.ended.connect([&] { ++resumes; });
    settings.show();
    child<QPushButton>("record").click();
    // Stops here if the click started no recording; the checks after closing would otherwise prove
    // nothing.
    ASSERT_EQ(recorder.active(), "restore");

    settings.window()->close();

    EXPECT_EQ(recorder.active(), std::nullopt);
    EXPECT_EQ(resumes, 1);
    // A monitor left behind would go on taking key presses with no window to show for it.
    EXPECT_EQ(desktop.keyMonitor().monitorCount(), 0u);
    // Keys pressed later in the program go where they belong again.
    EXPECT_FALSE(desktop.keyMonitor().typeKey({ KeyCodes::k, Flags::command }));
    // The K typed after closing was not recorded: the shortcut still has its default.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), brantle::Prefs::defaultShortcut(ShortcutKey::restoreKey));
}

TEST_F(SettingsTest, ChoosingAskChangesTheHelpAtOnceAndWritesTheMode)
{
    settings.show();
    auto& mode = child<QComboBox>("mode");
    EXPECT_EQ(child<QLabel>("modeHelp").text().toStdString(), "Windows go back on their own.");
    mode.setCurrentIndex(1);
    // QComboBox emits activated() only when the user picks an item, not from setCurrentIndex(), so
    // the test sends it by hand.
    Q_EMIT mode.activated(1);
    EXPECT_EQ(prefs->mode(), RestoreMode::ask);
    // The stored value is checked as well as the getter, which shows that the choice was written
    // under the key "mode" as text.
    EXPECT_EQ(desktop.defaults().values().at("mode"), DefaultsValue(std::string("ask")));
    EXPECT_EQ(
        child<QLabel>("modeHelp").text().toStdString(), "A small panel asks first; it goes away after 15 seconds.");

    auto& gone = child<QComboBox>("goneDisplay");
    EXPECT_EQ(gone.itemText(0).toStdString(), "Tidy on the laptop");
    gone.setCurrentIndex(2);
    Q_EMIT gone.activated(2);
    EXPECT_EQ(prefs->goneDisplay(), brantle::GoneDisplayChoice::minimize);
    EXPECT_EQ(child<QLabel>("goneDisplayHelp").text().toStdString(),
        "Windows with no saved spot are minimized, and go back to their places when the monitor returns.");
}

TEST_F(SettingsTest, LaunchAtLoginShowsWhatThePlatformReports)
{
    struct Row {
        const char* name;
        Status status;
        bool checked;
        const char* text;
        bool openButton;
    };
    // Waiting for approval counts as checked, because the user has already asked for it, and it is
    // the one status that offers the button to the desktop's settings. The two unchecked rows
    // differ in their text: one is a problem to solve, the other plain off.
    const Row rows[] = {
        { "enabled", Status::enabled, true,
            "On: Brantle starts when you log in, from an entry in your autostart folder (usually "
            "~/.config/autostart).",
            false },
        { "waiting for approval", Status::requiresApproval, true,
            "Waiting for your approval in your desktop's autostart settings.", true },
        { "not found", Status::notFound, false,
            "Brantle cannot find its own program file, so it cannot be started at login. Reinstall Brantle and try "
            "again.",
            false },
        { "not registered", Status::notRegistered, false, "Off.", false },
    };
    settings.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.loginItems().setStatus(row.status);
        // Read again each time the tab is shown.
        settings.window()->hide();
        settings.show();
        EXPECT_EQ(child<QCheckBox>("launchAtLogin").isChecked(), row.checked);
        EXPECT_EQ(shown(child<QLabel>("loginStatus")), row.text);
        EXPECT_EQ(child<QPushButton>("openLoginItems").isVisible(), row.openButton);
    }
    // The last row left this button hidden. click() still works on it, since Qt ignores the call
    // only for a disabled button.
    child<QPushButton>("openLoginItems").click();
    EXPECT_EQ(desktop.loginItems().settingsOpened(), 1);
}

// The autostart folder's path was split over two lines ("~/.config/" and "autostart).").
TEST_F(SettingsTest, RegressionTheAutostartPathStaysOnOneLine)
{
    desktop.loginItems().setStatus(Status::enabled);
    settings.show();
    const QLabel& status = child<QLabel>("loginStatus");
    // Steps through 111 widths, 120 to 560 pixels, so that a line end falls at many places in the
    // text, whatever the font's exact measures are.
    for (int width = 120; width <= 560; width += 4) {
        SCOPED_TRACE(width);
        // Takes the label's raw text, word joiners included, since they are what forbids the
        // break; shown() would strip them.
        QTextLayout layout(status.text(), status.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, for it decides
            // how much text the line takes. createLine() returns an invalid line once the text is
            // used up.
            line.setLineWidth(width);
            const QString text = status.text().mid(line.textStart(), line.textLength()).trimmed();
            // A line ending in a slash or in a word joiner was broken inside the path.
            EXPECT_FALSE(text.endsWith(QLatin1Char('/')) || text.endsWith(QChar(0x2060))) << text.toStdString();
        }
        layout.endLayout();
    }
    // One picture at the window's real width, beside the measured layouts above.
    savePicture(*settings.window(), QStringLiteral("settings-general-autostart"));
}

TEST_F(SettingsTest, ARefusedLaunchAtLoginFallsBackToOff)
{
    // Set before the click, so that the attempt to turn the login item on is refused.
    desktop.loginItems().setFailure("no autostart folder");
    settings.show();
    auto& box = child<QCheckBox>("launchAtLogin");
    box.click();
    // The click itself checked the box; the refusal has to take the check mark back, or the box
    // would claim a state the platform does not have.
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(child<QLabel>("loginStatus").text().toStdString(), "Off.");

    desktop.loginItems().setFailure(std::nullopt);
    // The same box must work again after a refusal, without reopening the window.
    box.click();
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(desktop.loginItems().status(), Status::enabled);
}

// The longest shortcut there is (every modifier and Return), and a row
// recording with its hint: both painted with their texts whole.
TEST_F(SettingsTest, TheGeneralTabPaintsItsLongestShortcutAndARecordingWhole)
{
    prefs->setShortcut(ShortcutKey::saveKey, KeyCombo(KeyCodes::returnKey, KeyCombo::allModifiers));
    settings.show();
    savePicture(*settings.window(), QStringLiteral("settings-general"));
    // A recording row with its hint.
    child<QPushButton>("record").click();
    // K without a modifier is rejected, which brings up the hint and leaves the row recording.
    desktop.keyMonitor().typeKey({ KeyCodes::k, 0 });
    savePicture(*settings.window(), QStringLiteral("settings-general-recording"));
}

// Also at device pixel ratio 2 ("UITests.scale2"), where the picture's name carries "@2x".
TEST_F(SettingsTest, PictureOfTheGeneralTabWithAShortcutAnotherProgramHolds)
{
    const std::optional<KeyCombo> restore = prefs->shortcut(ShortcutKey::restoreKey);
    ASSERT_TRUE(restore);
    // The other program must hold the combination before hotKeys->set() tries to register it; in
    // the reverse order the registration would succeed and there would be no conflict to show.
    desktop.hotKeys().take(restore->keyCode, restore->modifiers);
    hotKeys->set({ { *restore, [] {} } });
    settings.show();
    EXPECT_TRUE(child<QLabel>("taken").isVisible());
    const bool ratio2 = settings.window()->devicePixelRatio() != 1;
    savePicture(*settings.window(), QStringLiteral("settings-general-taken") + (ratio2 ? "@2x" : ""));
}

} // namespace
