/*
 * Checks what the desktop reports about applications rather than single windows: observer
 * notifications, the list of running applications with their launches and quits, and the pointer.
 * Most applications here are windows that claim an invented pid, created by a test client in this
 * process; one test starts a real process because it needs a real exit. Notifications are
 * collected by handlers while waitUntil or spin runs, so a test connects its handler first, causes
 * the change, then polls. To show that something does not happen, it spins for a fixed time and
 * looks at what was collected.
 */
#include "X11TestHelpers.h"

#include <xcb/xtest.h>

#include <fstream>

using platform::AXError;
using platform::ElementRef;
using platform::RunningApp;

namespace {

class X11ObserversTest : public x11test::X11DesktopTest {
protected:
    // Two notes are equal when both the element, which includes the pid, and the name match, so a
    // notification sent for the right window under the wrong pid is not found.
    struct Note {
        ElementRef element;
        std::string name;
        friend bool operator==(const Note&, const Note&) = default;
    };

    // Registers six notification names but does not attach: the caller has to call attach() before
    // anything is delivered. What arrives is appended to notes, which all observers made here
    // share.
    std::unique_ptr<platform::AXObserver> observe(std::uint32_t pid)
    {
        auto observer = desk().observers().createObserver(
            base::ProcessId { static_cast<std::int32_t>(pid) }, [this](const ElementRef& e, const std::string& name) {
                notes.push_back({ e, name });
            });
        for (const char* name :
            { platform::ax::notification::windowCreated, platform::ax::notification::uiElementDestroyed,
                platform::ax::notification::windowMoved, platform::ax::notification::windowResized,
                platform::ax::notification::windowMiniaturized, platform::ax::notification::windowDeminiaturized })
            EXPECT_EQ(
                observer->addNotification(ax().application(base::ProcessId { static_cast<std::int32_t>(pid) }), name),
                AXError::success);
        return observer;
    }

    // Searches all notes collected so far, in any order and without removing the match. A test
    // that expects the same notification a second time must clear notes in between.
    bool noted(const std::string& name, xcb_window_t w, std::uint32_t pid)
    {
        return x11test::waitUntil([&] {
            return std::find(notes.begin(), notes.end(), Note { element(w, pid), name }) != notes.end();
        });
    }

    // A fixture member, so it outlives the observers that the test bodies hold as locals and whose
    // handlers write to it.
    std::vector<Note> notes;
};

TEST_F(X11ObserversTest, ReportEveryChangeOfTheApplicationsWindows)
{
    constexpr std::uint32_t pid = 515151;
    auto observer = observe(pid);
    // Attached before the window exists, so its creation is heard as it happens and not caught up
    // on later.
    observer->attach();

    testsupport::TestWindow wanted;
    wanted.pid = pid;
    const xcb_window_t w = client->create(wanted);
    EXPECT_TRUE(noted(platform::ax::notification::windowCreated, w, pid));
    // Each change is waited for before the next is made. Otherwise minimizing and showing, for
    // instance, could pass so quickly that neither state is seen.
    client->move(w, 333, 222);
    EXPECT_TRUE(noted(platform::ax::notification::windowMoved, w, pid));
    client->resize(w, 500, 350);
    EXPECT_TRUE(noted(platform::ax::notification::windowResized, w, pid));
    client->minimize(w);
    EXPECT_TRUE(noted(platform::ax::notification::windowMiniaturized, w, pid));
    // Activating a minimized window brings it back, which is what the deminiaturized notification
    // reports.
    client->activate(w);
    EXPECT_TRUE(noted(platform::ax::notification::windowDeminiaturized, w, pid));
    client->destroy(w);
    EXPECT_TRUE(noted(platform::ax::notification::uiElementDestroyed, w, pid));

    // Another process's windows are not this observer's business.
    testsupport::TestWindow other;
    other.pid = pid + 1;
    // Cleared so that the check below is about the other process alone.
    notes.clear();
    client->create(other);
    x11test::spin(0.1);
    EXPECT_TRUE(notes.empty());
}

TEST_F(X11ObserversTest, DeliverNothingBeforeAttachOrAfterTheObserverIsGone)
{
    constexpr std::uint32_t pid = 525252;
    auto observer = observe(pid);
    EXPECT_EQ(
        observer->addNotification(ax().application(base::ProcessId { pid }), platform::ax::notification::windowMoved),
        AXError::notificationAlreadyRegistered);
    // A name that is not supported is told apart from one registered twice: each has its own
    // error.
    EXPECT_EQ(observer->addNotification(ax().application(base::ProcessId { pid }), "AXTitleChanged"), AXError::other);

    testsupport::TestWindow wanted;
    wanted.pid = pid;
    const xcb_window_t w = client->create(wanted);
    x11test::spin(0.1);
    EXPECT_TRUE(notes.empty()) << "not attached yet";

    observer->attach();
    client->move(w, 10, 10);
    EXPECT_TRUE(noted(platform::ax::notification::windowMoved, w, pid));
    // The observer goes first and the notes are cleared after it, so anything found after the
    // second move would have been delivered on behalf of an observer that no longer exists.
    observer.reset();
    notes.clear();
    client->move(w, 20, 20);
    x11test::spin(0.1);
    EXPECT_TRUE(notes.empty());
}

// An application is known as launched through its first window, so nobody
// observes it when that window is created: the first observer attached for it
// hears the creation after all, once; a window gone meanwhile is not reported.
TEST_F(X11ObserversTest, WindowsCreatedBeforeAnyoneObservedReachTheFirstObserverAttached)
{
    constexpr std::uint32_t pid = 535353;
    testsupport::TestWindow first;
    first.pid = pid;
    const xcb_window_t w = client->create(first);
    testsupport::TestWindow gone;
    gone.pid = pid;
    // Created and destroyed before anyone observes; its creation must not be passed on later.
    client->destroy(client->create(gone));
    x11test::spin(0.1);

    auto observer = observe(pid);
    // Creations from before are kept for the first observer, but delivered from the event loop.
    // That is why the list is still empty right after this call and filled by the wait that
    // follows.
    observer->attach();
    EXPECT_TRUE(notes.empty()) << "not inside attach: its caller is still setting up";
    EXPECT_TRUE(noted(platform::ax::notification::windowCreated, w, pid));
    x11test::spin(0.1);
    // Compared as a whole list after a further spin, so a repeated notification or one for the
    // window already gone would show as an extra entry.
    const std::vector<Note> once { { element(w, pid), platform::ax::notification::windowCreated } };
    EXPECT_EQ(notes, once);

    // The second observer for the same pid must not get the creation again: handing it over once
    // used it up.
    observer.reset();
    notes.clear();
    auto later = observe(pid);
    later->attach();
    x11test::spin(0.1);
    EXPECT_TRUE(notes.empty()) << "heard once";
}

TEST_F(X11ObserversTest, AnObserverGoneWhileHearingLeavesTheRestForTheNext)
{
    constexpr std::uint32_t pid = 545454;
    testsupport::TestWindow wanted;
    wanted.pid = pid;
    const xcb_window_t first = client->create(wanted);
    const xcb_window_t second = client->create(wanted);
    x11test::spin(0.1);

    // Its first notification ends it.
    std::unique_ptr<platform::AXObserver> shortLived;
    // Two creations are pending, so a count of 1 shows that delivery stopped when the observer
    // went away.
    int heard = 0;
    // Captures the pointer by reference, since it is assigned from the result of this very call.
    shortLived = desk().observers().createObserver(base::ProcessId { pid }, [&](const ElementRef&, const std::string&) {
        // Counted before the reset, because destroying the observer may destroy this handler along
        // with what it captured.
        ++heard;
        shortLived.reset();
    });
    ASSERT_EQ(shortLived->addNotification(
                  ax().application(base::ProcessId { pid }), platform::ax::notification::windowCreated),
        AXError::success);
    shortLived->attach();
    x11test::spin(0.1);
    EXPECT_EQ(heard, 1);
    ASSERT_EQ(shortLived, nullptr);

    auto next = observe(pid);
    next->attach();
    EXPECT_TRUE(noted(platform::ax::notification::windowCreated, second, pid));
    x11test::spin(0.1);
    // Exactly the second window: the first has been heard and must not come twice, and the second
    // must not be lost with the observer that ended early.
    const std::vector<Note> rest { { element(second, pid), platform::ax::notification::windowCreated } };
    EXPECT_EQ(notes, rest) << "window " << first << " was heard by the first observer";
}

class X11AppsTest : public x11test::X11DesktopTest {
protected:
    // Fetches the list on each call and returns a copy, so callers see the current state but must
    // not expect an earlier result to follow changes. Empty when no application has the pid.
    std::optional<RunningApp> running(std::int32_t pid)
    {
        for (const RunningApp& app : desk().workspace().runningApplications()) {
            if (base::raw(app.pid) == pid)
                return app;
        }
        return std::nullopt;
    }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read right away. The directory has to exist, as ofstream does not create it.
    void writeEntry(const std::string& file, const std::string& text)
    {
        std::ofstream(fixture->dataHome() + "/applications/" + file) << text;
        written.push_back(fixture->dataHome() + "/applications/" + file);
    }

    // The entries go before the base fixture is torn down, so they do not linger as installed
    // applications.
    void TearDown() override
    {
        for (const std::string& path : written)
            std::remove(path.c_str());
        X11DesktopTest::TearDown();
    }

    std::vector<std::string> written;
};

TEST_F(X11AppsTest, AProcessWithWindowsIsARunningApplicationNamedByItsDesktopEntry)
{
    writeEntry("org.example.Planner.desktop",
        "[Desktop Entry]\nType=Application\nName=Planner\nName[de]=Planer\nIcon=planner\n"
        "StartupWMClass=PlannerWindow\nExec=planner\n");
    // The language has to be in place when the desktop is opened, so the existing one is dropped
    // and a new one opened after both the entry and the variable exist. The variable is removed
    // again because it belongs to the whole process.
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    desktop.reset();
    desktop = std::move(platform::x11::X11Desktop::open(fixture->display())).value();
    unsetenv("LC_MESSAGES");

    std::vector<RunningApp> launched;
    auto onLaunch = desk().workspace().didLaunch.connect([&](const RunningApp& app) { launched.push_back(app); });
    testsupport::TestWindow wanted;
    wanted.pid = 616161;
    // Matches StartupWMClass of the entry, not its file name or its Name. That link leads to the
    // id, which is the file name without ".desktop", and to the German name "Planer" for de_DE.
    wanted.windowClass = "PlannerWindow";
    client->create(wanted);
    ASSERT_TRUE(x11test::waitUntil([&] { return !launched.empty(); }));
    EXPECT_EQ(base::raw(launched[0].pid), 616161);
    EXPECT_EQ(launched[0].bundleID, "org.example.Planner");
    EXPECT_EQ(launched[0].localizedName, "Planer");
    EXPECT_EQ(launched[0].policy, platform::ActivationPolicy::regular);
    // The application handed to the launch handler and the one in the running list must be equal
    // in full, not just in pid.
    EXPECT_EQ(running(616161), launched[0]);

    const auto installed = desk().workspace().installedApplication("org.example.Planner");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->displayName, "Planer");
    EXPECT_EQ(installed->iconName, "planner");
    // Looking the entry up by its path must lead back to the same application as looking it up by
    // id.
    EXPECT_EQ(desk().workspace().installedApplicationAt(installed->path), installed);
    EXPECT_FALSE(desk().workspace().installedApplication("org.example.Missing"));
}

TEST_F(X11AppsTest, AnApplicationIdHintNamesItsDesktopEntry)
{
    writeEntry("org.example.Notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\n");
    testsupport::TestWindow wanted;
    wanted.pid = 717171;
    wanted.windowClass = "unrelated-class";
    // Both windows stay unmapped until their hints are written, so the hint is there when the
    // application is first recognized and the class does not win by being earlier.
    wanted.map = false;
    const xcb_window_t w = client->create(wanted);
    client->setText(w, "_GTK_APPLICATION_ID", "UTF8_STRING", "org.example.Notes");
    // A hint without an installed entry is not trusted: the class stands in.
    wanted.pid = 727272;
    const xcb_window_t unknown = client->create(wanted);
    client->setText(unknown, "_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING", "org.example.NotInstalled");
    client->map(w);
    client->map(unknown);
    ASSERT_TRUE(x11test::waitUntil([&] { return running(717171) && running(727272); }));
    EXPECT_EQ(running(717171)->bundleID, "org.example.Notes");
    EXPECT_EQ(running(717171)->localizedName, "Notes");
    EXPECT_EQ(running(727272)->bundleID, "unrelated-class");
}

TEST_F(X11AppsTest, BundleIdsFallBackToTheWindowClassThenToNone)
{
    testsupport::TestWindow wanted;
    wanted.pid = 626262;
    // No entry is written for this class, so the class itself becomes both the id and the visible
    // name.
    wanted.windowClass = "NoEntryHere";
    client->create(wanted);
    wanted.pid = 636363;
    client->create(wanted);
    ASSERT_TRUE(x11test::waitUntil([&] { return running(626262) && running(636363); }));
    EXPECT_EQ(running(626262)->bundleID, "NoEntryHere");
    EXPECT_EQ(running(626262)->localizedName, "NoEntryHere");

    testsupport::TestWindow classless;
    classless.pid = 646464;
    classless.map = true;
    const xcb_window_t w = client->create(classless);
    // Removed after creation, so the application may briefly be known with a class. The wait
    // therefore asks for an application without an id, not just for an application.
    client->deleteProperty(w, "WM_CLASS");
    client->sync();
    ASSERT_TRUE(x11test::waitUntil([&] { return running(646464) && !running(646464)->bundleID; }));
}

TEST_F(X11AppsTest, OnlyDocksAndPanelsMakeAnAccessoryApplication)
{
    testsupport::TestWindow dock;
    dock.pid = 656565;
    dock.types = { "_NET_WM_WINDOW_TYPE_DOCK" };
    dock.waitUntilManaged = false;
    client->create(dock);
    testsupport::TestWindow skipped;
    skipped.pid = 666666;
    // A window that asks to be left out of the taskbar is enough for accessory, even without the
    // dock type.
    skipped.states = { "_NET_WM_STATE_SKIP_TASKBAR" };
    client->create(skipped);
    ASSERT_TRUE(x11test::waitUntil([&] { return running(656565) && running(666666); }));
    EXPECT_EQ(running(656565)->policy, platform::ActivationPolicy::accessory);
    EXPECT_EQ(running(666666)->policy, platform::ActivationPolicy::accessory);

    testsupport::TestWindow normal;
    // The same pid as the dock: one ordinary window beside it is enough to make the whole
    // application regular.
    normal.pid = 656565;
    client->create(normal);
    EXPECT_TRUE(x11test::waitUntil([&] { return running(656565)->policy == platform::ActivationPolicy::regular; }));
}

TEST_F(X11AppsTest, AQuitIsSeenOnceWhenTheProcessEnds)
{
    std::vector<RunningApp> launched;
    std::vector<RunningApp> terminated;
    auto onLaunch = desk().workspace().didLaunch.connect([&](const RunningApp& app) { launched.push_back(app); });
    auto onQuit = desk().workspace().didTerminate.connect([&](const RunningApp& app) { terminated.push_back(app); });

    // A real process this time, because a quit is to be seen from its exit, which an invented pid
    // cannot provide.
    auto process = testsupport::TestClientProcess::launch(fixture->display(), "Separate", "SeparateApp");
    ASSERT_TRUE(process.ok()) << process.error();
    const std::int32_t pid = process.value()->pid();
    ASSERT_TRUE(x11test::waitUntil([&] { return running(pid).has_value(); }));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].bundleID, "SeparateApp");

    // Ending the process produces two signs of one quit, the exit and the disappearance of its
    // window. The spin further down leaves time for a second report to show up.
    process.value()->stop();
    ASSERT_TRUE(x11test::waitUntil([&] { return !terminated.empty(); }));
    EXPECT_EQ(base::raw(terminated[0].pid), pid);
    EXPECT_TRUE(terminated[0].terminated);
    EXPECT_TRUE(x11test::waitUntil([&] { return !running(pid); }));
    x11test::spin(0.1);
    EXPECT_EQ(terminated.size(), 1u) << "the exit and the last window going are one quit";
}

TEST_F(X11AppsTest, ActivatingAnApplicationMakesItFrontmost)
{
    testsupport::TestWindow wanted;
    wanted.pid = 676767;
    client->create(wanted);
    wanted.pid = 686868;
    client->create(wanted);
    ASSERT_TRUE(x11test::waitUntil([&] { return running(676767) && running(686868); }));
    // The return value says that there was something to activate; the window manager makes the
    // switch later, so the frontmost application is polled.
    ASSERT_TRUE(desk().workspace().activate(base::ProcessId { 676767 }));
    EXPECT_TRUE(x11test::waitUntil([&] {
        const auto front = desk().workspace().frontmostApplication();
        return front && base::raw(front->pid) == 676767;
    }));
    EXPECT_EQ(ax().copy(ax().application(base::ProcessId { 676767 }), platform::AXAttribute::frontmost).value,
        platform::AXValue(true));
    // No window claims this pid, so there is nothing to bring forward and the call says so.
    EXPECT_FALSE(desk().workspace().activate(base::ProcessId { 999999 }));
}

TEST_F(X11AppsTest, SwitchingTheDesktopIsASpaceChange)
{
    int changes = 0;
    auto counted = desk().workspace().activeSpaceDidChange.connect([&] { ++changes; });
    ASSERT_EQ(fixture->run({ "wmctrl", "-s", "1" }), 0);
    // Waits for the first switch to be counted before switching back. Two quick switches could
    // otherwise cancel out, and the count would not show one change for each.
    EXPECT_TRUE(x11test::waitUntil([&] { return changes == 1; }));
    ASSERT_EQ(fixture->run({ "wmctrl", "-s", "0" }), 0);
    EXPECT_TRUE(x11test::waitUntil([&] { return changes == 2; }));
}

class X11PointerTest : public x11test::X11DesktopTest {
protected:
    // Sends a button event through XTEST at the pointer's present place; type is a press or a
    // release. Each press needs its release, since the server keeps a simulated button down until
    // then. The sync makes sure the server has it before the state is read on the other
    // connection.
    void press(std::uint8_t type, std::uint8_t button)
    {
        xcb_test_fake_input(client->get(), type, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        client->sync();
    }
};

TEST_F(X11PointerTest, TheLocationIsBottomLeftFromThePrimary)
{
    placePrimaryRightOfTallerMonitor();
    // With the root as destination, the coordinates are absolute. The primary starts at x = 1920
    // and is 1080 high, and y counts upwards from its bottom: 1930 - 1920 = 10 and 1080 - 20 =
    // 1060.
    xcb_warp_pointer(client->get(), XCB_WINDOW_NONE, client->root(), 0, 0, 0, 0, 1930, 20);
    client->sync();
    EXPECT_EQ(desk().pointer().mouseLocation(), (base::Point { 10, 1060 }));
    // Near the bottom left of the taller monitor both values turn negative: 5 - 1920 = -1915 and
    // 1080 - 1439 = -359.
    xcb_warp_pointer(client->get(), XCB_WINDOW_NONE, client->root(), 0, 0, 0, 0, 5, 1439);
    client->sync();
    EXPECT_EQ(desk().pointer().mouseLocation(), (base::Point { -1915, -359 }));
}

TEST_F(X11PointerTest, LeftPressesAnywhereReachTheMonitor)
{
    ASSERT_TRUE(desk().pointer().hasGlobalMonitor());
    int presses = 0;
    auto counted = desk().pointer().globalLeftMouseDown.connect([&] { ++presses; });
    xcb_warp_pointer(client->get(), XCB_WINDOW_NONE, client->root(), 0, 0, 0, 0, 2000, 700);
    press(XCB_BUTTON_PRESS, 1);
    // The button state is asked for between press and release and without a wait, whereas the
    // press notification comes through the event loop and is polled for.
    EXPECT_EQ(desk().pointer().pressedMouseButtons(), platform::Pointer::leftButton);
    press(XCB_BUTTON_RELEASE, 1);
    EXPECT_TRUE(x11test::waitUntil([&] { return presses == 1; }));

    press(XCB_BUTTON_PRESS, 3);
    EXPECT_EQ(desk().pointer().pressedMouseButtons(), platform::Pointer::rightButton);
    press(XCB_BUTTON_RELEASE, 3);
    x11test::spin(0.1);
    EXPECT_EQ(presses, 1) << "a right press is not a left press";
    // After both releases no button may be left in the mask.
    EXPECT_EQ(desk().pointer().pressedMouseButtons(), 0u);
}

} // namespace
