#pragma once
// The views' test fixture: a simulated desktop with the settings store, the
// hot-key registrar and the shortcut recorder installed as the program
// installs them, a trace file of its own, and pictures of views saved as PNG
// files into the build folder, each checked as it is saved (Support/ViewChecks.h).

#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/ViewChecks.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ViewTest : public ::testing::Test {
protected:
    ViewTest()
    {
        trace = std::make_unique<brantle::Trace>(desktop.defaults(), desktop.clock(), m_folder.path() / "trace.log");
        prefs = std::make_unique<brantle::Prefs>(
            desktop.defaults(), desktop.loginItems(), *trace, brantle::Prefs::Run::normal, displays());
        prefsInstallation = std::make_unique<brantle::Prefs::Installation>(*prefs);
        hotKeys = std::make_unique<brantle::HotKeys>(desktop.hotKeys(), *trace, desktop.loop(), desktop.clock());
        hotKeysInstallation = std::make_unique<brantle::HotKeys::Installation>(*hotKeys);
        recorderInstallation = std::make_unique<brantle::ShortcutRecorder::Installation>(recorder);
    }

    ~ViewTest() override
    {
        // Windows and deferred deletions go before the store and the desktop they use.
        QApplication::closeAllWindows();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static std::vector<quorvel::HomeDisplay> displays() { return { { "UUID-A", "Built-in Display", 1440, 900 } }; }

    brantle::MainTimer timer() { return brantle::MainTimer(desktop.loop()); }

    // Saves a picture of the widget, laid out at its current size, as
    // "<name>.png" in the build folder's "pictures", and checks that it is
    // painted with every text whole. Returns the picture.
    static QImage savePicture(QWidget& widget, const QString& name)
    {
        widget.ensurePolished();
        // Layouts settle in posted events, as they would before the next paint.
        QCoreApplication::sendPostedEvents();
        return view_checks::savePicture(widget, QStringLiteral(BRANTLE_UI_PICTURES), name);
    }

    // The keys that close a window as its close button does.
    struct CloseKey {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static constexpr CloseKey closeKeys[] = {
        { "Escape", Qt::Key_Escape, Qt::NoModifier },
        { "Ctrl+W", Qt::Key_W, Qt::ControlModifier },
    };

    // Activates the window and presses the key where its focus is, as a user would.
    static void press(QWidget& window, const CloseKey& key)
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, key.key, key.modifiers);
    }

    platform::sim::SimDesktop desktop;
    std::unique_ptr<brantle::Trace> trace;
    std::unique_ptr<brantle::Prefs> prefs;
    std::unique_ptr<brantle::HotKeys> hotKeys;
    brantle::ShortcutRecorder recorder { desktop.keyMonitor() };

private:
    TemporaryFolder m_folder;
    std::unique_ptr<brantle::Prefs::Installation> prefsInstallation;
    std::unique_ptr<brantle::HotKeys::Installation> hotKeysInstallation;
    std::unique_ptr<brantle::ShortcutRecorder::Installation> recorderInstallation;
};
