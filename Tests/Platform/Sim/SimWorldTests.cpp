/*
 * Checks the simulated desktop through the same service interfaces that the program uses:
 * accessibility, window server, observers, screens, workspace and hot keys. A test sets up
 * applications and windows, changes the world directly or through accessibility calls, and
 * compares what the services report. Knobs on an application or window make it slow, hung or
 * stubborn, and the simulated clock shows what a call cost. Changes to the world take effect at
 * once, while notifications and signals wait for the next turn of the loop, so tests call
 * runUntilIdle() or advance() before they look at what was heard.
 */
#include "Platform/Accessibility.h"
#include "Platform/Screens.h"
#include "Platform/Sim/SimDesktop.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::AXError;
using platform::AXValue;
using platform::ElementRef;
using platform::WindowServerRecord;
using namespace platform::sim;

namespace {

constexpr base::ProcessId mailPid { 501 };
constexpr base::ProcessId notesPid { 502 };

struct WorldFixture : ::testing::Test {
    SimDesktop desktop;
    platform::Platform services = desktop.platform();
    // These three members build on one another, the services on the desktop and this reference on
    // the services, so their order has to stay.
    platform::Accessibility& ax = services.accessibility;

    WorldFixture()
    {
        desktop.addApp({ mailPid, "com.example.mail", "Mail" });
        desktop.addApp({ notesPid, "com.example.notes", "Notes" });
    }

    // The title and frame arguments replace whatever `details` holds for them. The other fields,
    // such as minimized, desktop or sticky, are kept.
    SimWindowId window(base::ProcessId pid, std::string title, base::Rect frame, NewWindow details = {})
    {
        details.title = std::move(title);
        details.frame = frame;
        return desktop.addWindow(pid, std::move(details));
    }
    AXValue::Elements listed(base::ProcessId pid)
    {
        // Dereferences the list without a check, so it may be used just for applications that
        // answer the call with one.
        return *ax.copy(ax.application(pid), platform::AXAttribute::windows).value.elements();
    }
    std::vector<std::int64_t> serverNumbers()
    {
        std::vector<std::int64_t> numbers;
        // A record without a window number shows up as -1, so it would still be noticed in a
        // comparison.
        for (const WindowServerRecord& record : services.windowServer.onScreenWindows())
            numbers.push_back(record.number.value_or(-1));
        return numbers;
    }
    static std::int64_t number(SimWindowId id) { return static_cast<std::int64_t>(raw(id)); }
};

TEST_F(WorldFixture, ListsOfWindowsFollowDesktopsMinimizingAndStacking)
{
    // A window added later lies in front of the earlier ones: Draft comes before Inbox in the
    // lists below, though Inbox was created first.
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    const auto draft = window(mailPid, "Draft", { 100, 100, 400, 300 }, { .minimized = true });
    const auto elsewhere = window(mailPid, "Elsewhere", { 0, 25, 400, 300 }, { .desktop = 1 });
    const auto pinned = window(notesPid, "Pinned", { 50, 50, 300, 300 }, { .sticky = Sticky::yes });
    desktop.addServerRecord({ std::nullopt, 7, 9999, base::Rect(0, 0, 1, 1) }, SimDesktop::Placement::front);

    // "AXWindows": current desktop and sticky windows, minimized included, front to back.
    EXPECT_EQ(listed(mailPid), (AXValue::Elements { desktop.element(draft), desktop.element(inbox) }));
    // The window server: on-screen windows only, after the planted record.
    EXPECT_EQ(serverNumbers(), (std::vector<std::int64_t> { 9999, number(pinned), number(inbox) }));

    desktop.raise(inbox);
    // Raising Inbox does not carry it along to desktop 1. The switch also drops the minimized
    // Draft from the list, since a minimized window still belongs to its own desktop, while the
    // sticky Pinned stays on screen.
    desktop.setCurrentDesktop(1);
    EXPECT_EQ(listed(mailPid), (AXValue::Elements { desktop.element(elsewhere) }));
    EXPECT_EQ(serverNumbers(), (std::vector<std::int64_t> { 9999, number(pinned), number(elsewhere) }));
}

TEST_F(WorldFixture, CallsTakeTheApplicationsTimeAndAHungOneTheElementsLimit)
{
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    const ElementRef element = desktop.element(inbox);
    const base::Date start = desktop.now();

    desktop.appKnobs(mailPid).latency = 0.05;
    EXPECT_EQ(*ax.copy(element, platform::AXAttribute::title).value.string(), "Inbox");
    // The clock moves by the application's latency, here 0.05 s for one call. The later checks add
    // up from the same start.
    EXPECT_NEAR(desktop.now() - start, 0.05, 1e-6);

    desktop.appKnobs(mailPid).answer = Answer::hangs;
    ax.setMessagingTimeout(element, 0.25f);
    EXPECT_EQ(ax.copy(element, platform::AXAttribute::title).error, AXError::cannotComplete);
    // 0.05 s from the first call and the element's own limit of 0.25 s make 0.30 s. A hung
    // application costs the caller the whole limit.
    EXPECT_NEAR(desktop.now() - start, 0.30, 1e-6);
    // Without a limit of its own, the application element waits the system-wide one.
    ax.setMessagingTimeout(ax.systemWide(), 1.0f);
    EXPECT_EQ(ax.copy(ax.application(mailPid), platform::AXAttribute::windows).error, AXError::cannotComplete);
    // The limit of 0.25 s was set on the window's element and does not apply here, so the
    // system-wide 1.0 s is added: 1.30 s.
    EXPECT_NEAR(desktop.now() - start, 1.30, 1e-6);

    desktop.appKnobs(mailPid).answer = Answer::failsQuickly;
    EXPECT_EQ(ax.set(element, platform::AXAttribute::main, true), AXError::cannotComplete);
    // A quick failure gives the same error as a hang but costs just the latency of 0.05 s, which
    // brings the sum to 1.35 s.
    EXPECT_NEAR(desktop.now() - start, 1.35, 1e-6);

    // One window can hang while its application answers.
    desktop.appKnobs(mailPid) = {};
    desktop.windowKnobs(inbox).answer = Answer::hangs;
    EXPECT_TRUE(ax.copy(ax.application(mailPid), platform::AXAttribute::windows).ok());
    EXPECT_EQ(ax.copy(element, platform::AXAttribute::position).error, AXError::cannotComplete);
}

TEST_F(WorldFixture, GoneElementsUnsupportedAttributesAndMissingTrust)
{
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    const ElementRef element = desktop.element(inbox);
    // The knob belongs to the application but affects its window's element. The application
    // element below lacks its attribute without any knob.
    desktop.appKnobs(mailPid).unsupported.insert(platform::AXAttribute::document);
    EXPECT_EQ(ax.copy(element, platform::AXAttribute::document).error, AXError::attributeUnsupported);
    EXPECT_EQ(ax.copy(ax.application(mailPid), platform::AXAttribute::enhancedUserInterface).error,
        AXError::attributeUnsupported);

    desktop.setTrusted(false);
    // Missing trust has an error of its own, distinct from an element that is gone. The same
    // element would answer with its title otherwise.
    EXPECT_EQ(ax.copy(element, platform::AXAttribute::title).error, AXError::other);
    desktop.setTrusted(true);

    desktop.closeWindow(inbox);
    // The element outlives its window as a reference, and calls on it report that it is invalid.
    // The same holds for the element of an application that quit.
    EXPECT_EQ(ax.copy(element, platform::AXAttribute::title).error, AXError::invalidElement);
    desktop.quit(notesPid);
    EXPECT_EQ(ax.copy(ax.application(notesPid), platform::AXAttribute::windows).error, AXError::invalidElement);
}

TEST_F(WorldFixture, SizeWritesKeepToTheWindowsLimits)
{
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    const ElementRef element = desktop.element(inbox);
    desktop.windowKnobs(inbox).minSize = base::Size { 500, 400 };
    desktop.windowKnobs(inbox).maxSize = base::Size { 1000, 700 };
    // The two sides are limited separately: the width of 300 rises to the minimum of 500, the
    // height of 900 falls to the maximum of 700. The call still reports success, so a caller
    // learns the real size just by reading it back.
    EXPECT_EQ(ax.set(element, platform::AXAttribute::size, base::Size { 300, 900 }), AXError::success);
    EXPECT_EQ(desktop.window(inbox).frame, base::Rect(0, 25, 500, 700));

    desktop.windowKnobs(inbox).refusesSize = true;
    // A refused size also reports success. The frame stays at 500 by 700, and the position write
    // after it works on its own.
    EXPECT_EQ(ax.set(element, platform::AXAttribute::size, base::Size { 800, 600 }), AXError::success);
    EXPECT_EQ(ax.set(element, platform::AXAttribute::position, base::Point { 40, 60 }), AXError::success);
    EXPECT_EQ(desktop.window(inbox).frame, base::Rect(40, 60, 500, 700));
}

TEST_F(WorldFixture, AnApplicationMovesAWindowAgainAfterOurWrite)
{
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    // One second after a write, the application puts the window at this frame, once.
    desktop.windowKnobs(inbox).movesAgain = MovesAgain { 1.0, base::Rect(300, 300, 800, 600) };
    std::vector<std::string> heard;
    auto observer = services.observers.createObserver(
        mailPid, [&](const ElementRef&, const std::string& name) { heard.push_back(name); });
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(
        observer->addNotification(ax.application(mailPid), platform::ax::notification::windowMoved), AXError::success);
    observer->attach();

    ax.set(desktop.element(inbox), platform::AXAttribute::position, base::Point { 10, 30 });
    // Delivers the notification of our own write without moving the clock, so the application's
    // move is not yet due.
    desktop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string> { platform::ax::notification::windowMoved }));
    // Stops a hundredth of a second short of the move, to show that the written frame holds until
    // then.
    desktop.advance(0.99);
    EXPECT_EQ(desktop.window(inbox).frame, base::Rect(10, 30, 800, 600));
    desktop.advance(0.01);
    EXPECT_EQ(desktop.window(inbox).frame, base::Rect(300, 300, 800, 600));
    // The application's own move is heard like ours, so an observer cannot tell the two apart by
    // the name.
    EXPECT_EQ(heard.size(), 2u);
    // Spent: the next write stays.
    ax.set(desktop.element(inbox), platform::AXAttribute::position, base::Point { 10, 30 });
    desktop.advance(5);
    EXPECT_EQ(desktop.window(inbox).frame.origin, (base::Point { 10, 30 }));
}

TEST_F(WorldFixture, ABatchWaitsForLateAnswersWhileTheyKeepComingAndTheRestLandAfterIt)
{
    const base::Rect from(0, 25, 400, 300);
    const base::Rect to(500, 100, 300, 200);
    struct Row {
        const char* name;
        // Seconds from the start of the batch until the window takes its new frame.
        std::vector<double> answersAfter; // one window each
        double takes; // seconds the batch takes
        // Whether the window had its new frame when the batch returned. The others get it later.
        std::vector<bool> landedAtOnce;
    };
    // Two limits end a batch early. With answers at 0.01 and 0.25 the gap exceeds 0.2 s, so it
    // ends at 0.01 + 0.2 = 0.21. With five windows the longest wait is 0.2 + 5 * 0.02 = 0.3 s, so
    // the answer at 0.15 counts and the one at 0.32 comes too late, though no gap reached 0.2 s.
    const Row rows[] = {
        { "every answer at once", { 0, 0 }, 0, { true, true } },
        { "answers 0.12 s apart", { 0.1, 0.22 }, 0.22, { true, true } },
        { "an answer 0.24 s after the one before", { 0.01, 0.25 }, 0.21, { true, false } },
        { "no answer within the wait", { 0.5 }, 0.2, { false } },
        // 0.2 s and 20 ms a window at the longest.
        { "answers that keep trickling in", { 0.15, 0.32, 0.49, 0.66, 0.83 }, 0.3,
            { true, false, false, false, false } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, so neither late answers nor elapsed time carry over to the
        // next one.
        SimDesktop world;
        world.addApp({ mailPid, "com.example.mail", "Mail" });
        platform::Accessibility& batch = world.platform().accessibility;
        std::vector<SimWindowId> windows;
        std::vector<platform::AXFrameChange> changes;
        for (double after : row.answersAfter) {
            windows.push_back(world.addWindow(mailPid, { .title = "Window", .frame = from }));
            // Set per window, so the windows of one application can answer at different times
            // within the batch.
            world.windowKnobs(windows.back()).answersAfter = after;
            changes.push_back({ world.element(windows.back()), to.origin, to.size });
        }
        const base::Date start = world.now();

        const std::vector<platform::AXFrameResult> results = batch.setFrames(changes);
        EXPECT_NEAR(world.now() - start, row.takes, 1e-6);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            const base::Rect now = row.landedAtOnce[i] ? to : from;
            // A late window reports success as well, with its old frame. The frame in the result,
            // not the error, tells whether the change has landed.
            EXPECT_EQ(results[i], (platform::AXFrameResult { AXError::success, now }))
                << "as it was when the batch returned";
            EXPECT_EQ(world.window(windows[i]).frame, now);
        }
        // The latest answer in the table comes 0.83 s after the start, so one more second covers
        // them all: ending the wait does not cancel a change.
        world.advance(1);
        for (SimWindowId id : windows)
            EXPECT_EQ(world.window(id).frame, to) << "landed after the batch";
    }
}

TEST_F(WorldFixture, ObserversHearWorldChangesAtTheNextTurnAndNothingOnceDropped)
{
    std::vector<std::string> heard;
    auto observer = services.observers.createObserver(
        mailPid, [&](const ElementRef&, const std::string& name) { heard.push_back(name); });
    // Affects registering for this one notification. The other two registrations are answered at
    // once.
    desktop.appKnobs(mailPid).notificationAnswers[platform::ax::notification::windowMoved] = Answer::hangs;
    const base::Date start = desktop.now();
    for (const char* name : { platform::ax::notification::windowCreated, platform::ax::notification::windowMoved,
             platform::ax::notification::windowMiniaturized })
        observer->addNotification(ax.application(mailPid), name);
    EXPECT_EQ(desktop.now() - start, 6.0); // the hung registration waited the default limit
    // The first registration succeeded, so repeating it is refused with an error of its own.
    EXPECT_EQ(observer->addNotification(ax.application(mailPid), platform::ax::notification::windowCreated),
        AXError::notificationAlreadyRegistered);
    observer->attach();

    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    desktop.moveWindow(inbox, { 10, 25, 800, 600 }); // not registered: the registration hung
    desktop.setMinimized(inbox, true);
    // The window exists and is already minimized, but the observer hears of it when the loop
    // turns.
    EXPECT_TRUE(heard.empty());
    desktop.runUntilIdle();
    EXPECT_EQ(heard,
        (std::vector<std::string> {
            platform::ax::notification::windowCreated, platform::ax::notification::windowMiniaturized }));

    desktop.setMinimized(inbox, false);
    desktop.postNotification(mailPid, desktop.element(inbox), platform::ax::notification::windowCreated);
    // Dropped with two notifications still waiting, which must not reach the handler: it captures
    // a local vector, and the count stays at 2.
    observer.reset();
    desktop.runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(WorldFixture, TabGroupsShowTheirTabsAsTheTabBarDoes)
{
    const auto first = window(mailPid, "One", { 0, 25, 800, 600 });
    const auto second = window(mailPid, "Two", { 50, 50, 300, 300 });
    const auto third = window(mailPid, "Three", { 50, 50, 300, 300 });
    // The first window of the group is the selected tab. The second moves to its frame, as the
    // check further down shows, and hides behind it.
    desktop.groupTabs({ first, second }, TabStyle::tabsAttribute);
    desktop.groupTabs({ third, window(mailPid, "Four", {}) }, TabStyle::radioButtons);

    // Counts tabs from the outside, as a client of the accessibility interface has to: it looks
    // for a tab group among the window's children and returns 0 if there is none.
    auto tabCount = [&](SimWindowId id) -> std::size_t {
        // A window may have no list of children to give, so a missing value is read as an empty
        // list.
        const auto children = ax.copy(desktop.element(id), platform::AXAttribute::children)
                                  .value.elements()
                                  .value_or(AXValue::Elements {});
        for (const ElementRef& child : children) {
            if (ax.copy(child, platform::AXAttribute::role).value.string() != platform::ax::role::tabGroup)
                continue;
            // The first style lists its tabs in an attribute of the group. If that is missing or
            // empty, the radio buttons inside the group are counted instead.
            if (const auto tabs = ax.copy(child, platform::AXAttribute::tabs).value.elements(); tabs && !tabs->empty())
                return tabs->size();
            std::size_t buttons = 0;
            const auto buttonList
                = ax.copy(child, platform::AXAttribute::children).value.elements().value_or(AXValue::Elements {});
            // Each comparison adds 0 or 1, so children of the group with other roles do not count.
            for (const ElementRef& button : buttonList)
                buttons
                    += ax.copy(button, platform::AXAttribute::role).value.string() == platform::ax::role::radioButton;
            return buttons;
        }
        return 0;
    };
    EXPECT_EQ(tabCount(first), 2u);
    // The tab bar belongs to the selected tab alone, so a window behind it looks like one without
    // tabs.
    EXPECT_EQ(tabCount(second), 0u);
    EXPECT_EQ(tabCount(third), 2u);
    EXPECT_EQ(desktop.window(second).frame, base::Rect(0, 25, 800, 600));

    desktop.selectTab(second);
    // Four windows in two groups, and each group lists its selected tab: the second and the third.
    EXPECT_EQ(listed(mailPid).size(), 2u);
    // The last entry is the rearmost window. The newly selected tab takes the place of the first
    // window, behind the other group, and does not come to the front.
    EXPECT_EQ(listed(mailPid).back(), desktop.element(second));
    // The tab bar has moved over to the second window.
    EXPECT_EQ(tabCount(first), 0u);
}

TEST_F(WorldFixture, DisplaysChangeInWavesOfOneSignal)
{
    int waves = 0;
    const auto connection = services.screens.parametersChanged.connect([&] { ++waves; });
    desktop.changeDisplays([](std::vector<Display>& displays) {
        displays.push_back(Display::make(2, base::Rect(1440, 0, 1920, 1080), "DELL U2720Q"));
        displays.front().visibleFrame.size.height -= 50;
    });
    // Sets the displays to what they already are, as another change before the loop turns. Both
    // changes together must give one signal.
    desktop.setDisplays(desktop.displays());
    // The new displays are in place already, but the signal waits for the loop.
    EXPECT_EQ(waves, 0);
    desktop.runUntilIdle();
    EXPECT_EQ(waves, 1);
    ASSERT_EQ(services.screens.screens().size(), 2u);
    EXPECT_EQ(services.screens.uuid(2), uuidFor(2));
    // A display number that is not connected gives no value.
    EXPECT_EQ(services.screens.uuid(3), std::nullopt);
}

TEST_F(WorldFixture, TheMainScreenHoldsTheFocusedWindow)
{
    desktop.addDisplay(Display::make(2, base::Rect(1440, 0, 1920, 1080), "DELL U2720Q"));
    // With no focused window the first display counts as the main one.
    EXPECT_EQ(services.screens.mainScreen()->displayNumber, 1u);
    // Lies on the second display, whose left edge is at 1440. It matters once its application
    // becomes frontmost.
    window(mailPid, "Inbox", { 1500, 100, 800, 600 });
    desktop.setFrontmost(mailPid);
    EXPECT_EQ(services.screens.mainScreen()->displayNumber, 2u);
}

TEST_F(WorldFixture, LaunchAndQuitAreHeardAndChangeTheRunningList)
{
    std::vector<std::string> heard;
    const auto launched = services.workspace.didLaunch.connect(
        [&](const platform::RunningApp& app) { heard.push_back("launch " + app.bundleID.value_or("?")); });
    const auto quit = services.workspace.didTerminate.connect([&](const platform::RunningApp& app) {
        heard.push_back("quit " + app.bundleID.value_or("?") + (app.terminated ? " terminated" : ""));
    });
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    desktop.launch({ base::ProcessId { 600 }, std::nullopt, "tool" });
    // The window disappears together with its application, before the loop turns.
    desktop.quit(mailPid);
    EXPECT_FALSE(desktop.exists(inbox));
    // Two applications from the fixture, one launched and one quit, leave two.
    EXPECT_EQ(services.workspace.runningApplications().size(), 2u);
    desktop.runUntilIdle();
    // The signals arrive in the order of the events, and the one for quitting already describes
    // the application as terminated.
    EXPECT_EQ(heard, (std::vector<std::string> { "launch ?", "quit com.example.mail terminated" }));
}

TEST_F(WorldFixture, TheJournalKeepsTheOrderOfCallsWhenAskedTo)
{
    const auto inbox = window(mailPid, "Inbox", { 0, 25, 800, 600 });
    ax.copy(desktop.element(inbox), platform::AXAttribute::title);
    // Recording starts here, so the title read before it is absent and the journal holds just the
    // two calls that follow.
    desktop.startAXJournal();
    ax.set(desktop.element(inbox), platform::AXAttribute::size, base::Size { 640, 480 });
    ax.perform(desktop.element(inbox), platform::AXAction::raise);
    ASSERT_EQ(desktop.axJournal().size(), 2u);
    // An entry keeps the kind of call, the element, the attribute, the value written and the
    // result, so entries can be compared as a whole.
    EXPECT_EQ(desktop.axJournal()[0],
        (AXCall { AXCall::Kind::set, desktop.element(inbox), platform::AXAttribute::size, base::Size { 640, 480 },
            AXError::success }));
    EXPECT_EQ(desktop.axJournal()[1].name, platform::AXAction::raise);
}

TEST_F(WorldFixture, HotKeysTakenByOthersFailAndPressesReachTheHandler)
{
    SimHotKeys& keys = desktop.hotKeys();
    constexpr std::uint32_t signature = 0x4B575048; // "KWPH"
    // Marks this key and modifier combination as held by another program.
    keys.take(0x2F, 0x100);
    std::vector<std::uint32_t> pressed;
    keys.installHandler([&](std::uint32_t id) { pressed.push_back(id); });
    EXPECT_EQ(keys.registerHotKey(0x2F, 0x100, signature, 1), SimHotKeys::takenStatus);
    // The same key with other modifiers is a different combination and still free. 0 is the status
    // for success.
    EXPECT_EQ(keys.registerHotKey(0x2F, 0x300, signature, 2), 0);
    // The result tells whether the press belongs to a hot key registered here. The failed
    // registration left nothing behind that could react.
    EXPECT_FALSE(keys.press(0x2F, 0x100));
    EXPECT_TRUE(keys.press(0x2F, 0x300));
    // The press was accepted, but the handler runs at the next turn of the loop and then gets the
    // id given at registration.
    EXPECT_TRUE(pressed.empty());
    desktop.runUntilIdle();
    EXPECT_EQ(pressed, (std::vector<std::uint32_t> { 2 }));
}

} // namespace
