// The quit prompt as the program shows it: painted whole, and opened by the
// Quit key in one of the program's windows. The second test runs again at
// device pixel ratio 2 ("UITests.scale2"); its pictures then carry "@2x".
#include "ViewTest.h"

#include "Brantle/App/Quit/QuitAlert.h"
#include "Brantle/UI/SettingsWindow.h"
#include "SharedUI/StandardMainMenu.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

class QuitPromptTest : public ViewTest {
protected:
    ~QuitPromptTest() override { brantle::StandardMainMenu::uninstall(); }

    // The program's main menu, with its texts, quitting through `quit`.
    static void installMainMenu(std::function<void()> quit)
    {
        brantle::StandardMainMenu::install(QStringLiteral("Brantle"), std::move(quit),
            { [](std::string_view key) { return tolva::TolvaL10n::string(key); },
                [](std::string_view key, const std::string& argument) {
                    return tolva::TolvaL10n::format(key, argument);
                } });
    }

    static QString pictureName(const char* name)
    {
        return QString::fromLatin1(name)
            + (QGuiApplication::primaryScreen()->devicePixelRatio() == 1 ? QString() : QStringLiteral("@2x"));
    }
};

TEST_F(QuitPromptTest, ThePromptPaintsItsQuestionAndButtonsWhole)
{
    brantle::QuitAlert alert([](QMessageBox& box) {
        QTimer::singleShot(0, &box, [&box] {
            savePicture(box, QStringLiteral("quit-prompt"));
            box.findChild<QPushButton*>(QStringLiteral("keep"))->click();
        });
    });
    alert.ask();
}

// Ctrl+Q in the settings window ran the prompt inside the key's shortcut
// dispatch (a nested loop under QShortcutMap::dispatchEvent), where it never
// painted and its keys worked blind. The key now only asks; the prompt opens
// from the event loop once the key press has been delivered.
TEST_F(QuitPromptTest, RegressionTheQuitKeyOpensAPaintedPromptFromTheEventLoop)
{
    brantle::SettingsWindow settings({ *prefs, desktop.loginItems(), desktop.platform().workspace, desktop.bundle(),
        recorder, [] { return std::optional<QRect>(QRect(0, 0, 800, 800)); },
        [](QWidget*) { return std::vector<std::string>(); }, {} });
    bool pressing = false;
    std::optional<bool> openedWhilePressing;
    QImage onScreen;
    brantle::QuitAlert alert([&](QMessageBox& box) {
        openedWhilePressing = pressing;
        QTimer::singleShot(0, &box, [&box, &onScreen] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            // What the prompt's window has painted to be shown: its backing
            // store, in device pixels.
            const QPaintDevice* painted = box.backingStore() ? box.backingStore()->paintDevice() : nullptr;
            if (painted && painted->devType() == QInternal::Image)
                onScreen = static_cast<const QImage*>(painted)->copy();
            box.findChild<QPushButton*>(QStringLiteral("keep"))->click();
        });
    });
    int answers = 0;
    installMainMenu([&] {
        alert.ask();
        ++answers;
    });
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings.window()));

    pressing = true;
    QWidget* focus = settings.window()->focusWidget();
    QTest::keyClick(focus ? focus : settings.window(), Qt::Key_Q, Qt::ControlModifier);
    pressing = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }));

    EXPECT_EQ(answers, 1);
    EXPECT_EQ(openedWhilePressing, false) << "the prompt ran inside the key press";
    ASSERT_FALSE(onScreen.isNull());
    EXPECT_FALSE(view_checks::blank(onScreen));
    QDir().mkpath(QStringLiteral(BRANTLE_UI_PICTURES));
    EXPECT_TRUE(onScreen.save(QStringLiteral(BRANTLE_UI_PICTURES "/") + pictureName("quit-prompt-by-key") + ".png"));
}

} // namespace
