// What the program relies on of the window access (platform::Accessibility),
// checked on the simulated desktop and on a real X server with a window
// manager alike, so that the twin the controller tests run on cannot drift
// from the desktop it stands for.

#include "X11TestHelpers.h"

#include "Platform/Sim/SimDesktop.h"
#include "VelmorCore/Geometry/Geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using base::Point;
using base::Rect;
using base::Size;
using platform::AXError;
using platform::AXValue;
using platform::AXWindowRead;
using platform::ElementRef;

namespace {

const Rect startFrame(100, 100, 400, 300);

class WindowAccessContract : public x11test::X11DesktopTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        if (onX11())
            X11DesktopTest::SetUp();
    }
    void TearDown() override
    {
        if (onX11())
            X11DesktopTest::TearDown();
    }

    bool onX11() const { return std::string_view(GetParam()) == "x11"; }
    platform::Accessibility& access() { return onX11() ? ax() : m_sim.platform().accessibility; }

    // A new window of the test's own application, shown and managed, its
    // frame at `startFrame` (top-left, primary-relative).
    ElementRef open(const std::string& title)
    {
        if (!onX11()) {
            const base::ProcessId pid { 501 };
            if (!m_simApp) {
                m_sim.addApp({ pid, "com.example.contract", "Contract" });
                m_simApp = true;
            }
            const auto id = m_sim.addWindow(pid, { .title = title, .frame = startFrame });
            return m_sim.element(id);
        }
        testsupport::TestWindow wanted;
        wanted.title = title;
        const xcb_window_t w = client->create(wanted);
        const ElementRef e = element(w);
        m_windows.emplace(e.id, w);
        platform::AXFrameChange change { e, startFrame.origin, startFrame.size };
        EXPECT_EQ(access().setFrames({ &change, 1 }).front().frame, startFrame);
        return e;
    }

    void close(const ElementRef& window)
    {
        if (onX11())
            client->destroy(m_windows.at(window.id));
        else
            m_sim.closeWindow(*m_sim.windowOf(window));
    }

    // The primary's visible frame, top-left: what a maximized window there fills.
    Rect visibleFrame()
    {
        if (onX11())
            return desk().screens().layout()->visibleFrames().front();
        const auto& primary = m_sim.displays().front();
        return velmor::Geometry::flip(primary.visibleFrame, primary.frame.height());
    }

    // Where a maximize write leaves the window. A window manager makes it fill
    // the monitor's visible frame; the simulated desktop leaves the frame as
    // it was, which controller tests rely on when they give a maximized window
    // a frame of their own (a difference kept on purpose, the one here).
    Rect maximizedFrame(const Rect& before) { return onX11() ? visibleFrame() : before; }

    // Some requests are answered later by the window manager: whether `done`
    // holds once it has had its time.
    bool eventually(const std::function<bool()>& done)
    {
        if (onX11())
            return x11test::waitUntil(done, 2);
        m_sim.runUntilIdle();
        return done();
    }

    // Arranges for the window to go while a batch that writes it is under way:
    // on the simulated desktop its application closes it as its write
    // arrives; on X11 another client destroys it then, while the window
    // manager leaves it (full screen) and the batch still waits for it.
    void goesWhenWritten(const ElementRef& window)
    {
        if (!onX11()) {
            m_sim.windowKnobs(*m_sim.windowOf(window)).goesWhenWritten = true;
            return;
        }
        const xcb_window_t w = m_windows.at(window.id);
        client->changeState(w, true, "_NET_WM_STATE_FULLSCREEN");
        // Until the window manager is done with the change (it passes through
        // other frames): what is left of it must not arrive while the batch
        // waits, as an answer to the write.
        const Rect monitor = velmor::Geometry::flip(
            desk().screens().screens().front().frame, desk().screens().screens().front().frame.height());
        ASSERT_TRUE(x11test::waitUntil([&] {
            return flag(window, platform::AXAttribute::fullScreen) == true && frame(window) == monitor;
        })) << *frame(window);
        m_vanishing = std::make_unique<x11test::WriteJournal>(desk().connection().displayName(), w);
    }

    std::optional<Rect> frame(const ElementRef& window)
    {
        const auto position = access().copy(window, platform::AXAttribute::position).value.point();
        const auto size = access().copy(window, platform::AXAttribute::size).value.size();
        return position && size ? std::optional(Rect(*position, *size)) : std::nullopt;
    }

    std::optional<bool> flag(const ElementRef& window, platform::AXAttribute attribute)
    {
        return access().copy(window, attribute).value.flag();
    }

    // The window system keeps every call waiting until `letGo`: on X11 another
    // client holds the server grabbed; the simulated one answers later than
    // any limit.
    void hold()
    {
        if (!onX11()) {
            m_sim.setServerLatency(10);
            return;
        }
        auto holder = testsupport::TestClient::connect(desk().connection().displayName());
        ASSERT_TRUE(holder.ok()) << holder.error();
        m_holder = std::move(holder).value();
        xcb_grab_server(m_holder->get());
        m_holder->sync();
    }
    void letGo()
    {
        if (!onX11()) {
            m_sim.setServerLatency(0);
            return;
        }
        xcb_ungrab_server(m_holder->get());
        m_holder->sync();
        m_holder.reset();
    }

    static constexpr platform::AXWindowFields everything
        = { .title = true, .frame = true, .minimized = true, .fullScreen = true, .maximized = true };

private:
    platform::sim::SimDesktop m_sim;
    bool m_simApp = false;
    std::map<std::uint64_t, xcb_window_t> m_windows;
    std::unique_ptr<x11test::WriteJournal> m_vanishing;
    std::unique_ptr<testsupport::TestClient> m_holder;
};

TEST_P(WindowAccessContract, AWindowReadsTheSameInOneCallAndAttributeByAttribute)
{
    const ElementRef window = open("Inbox — 3 unread");
    const AXWindowRead read = access().readWindow(window, everything);
    EXPECT_EQ(read.error, AXError::success);
    EXPECT_EQ(read.title, "Inbox — 3 unread");
    EXPECT_EQ(read.frame(), startFrame);
    EXPECT_EQ(read.minimized, false);
    EXPECT_EQ(read.fullScreen, false);
    EXPECT_EQ(read.maximized, false);

    EXPECT_EQ(access().copy(window, platform::AXAttribute::title).value, AXValue(*read.title));
    EXPECT_EQ(frame(window), read.frame());
    EXPECT_EQ(flag(window, platform::AXAttribute::minimized), read.minimized);
    EXPECT_EQ(flag(window, platform::AXAttribute::fullScreen), read.fullScreen);
    EXPECT_EQ(flag(window, platform::AXAttribute::maximized), read.maximized);
    EXPECT_EQ(access().copy(window, platform::AXAttribute::role).value, AXValue(platform::ax::role::window));
    EXPECT_EQ(
        access().copy(window, platform::AXAttribute::subrole).value, AXValue(platform::ax::subrole::standardWindow));

    // Only what was asked for.
    const AXWindowRead titleOnly = access().readWindow(window, { .title = true });
    EXPECT_EQ(titleOnly, (AXWindowRead { .title = read.title }));
}

TEST_P(WindowAccessContract, SeveralWindowsReadAtOnceReadAsEachAlone)
{
    const std::vector<ElementRef> windows = { open("first"), open("going"), open("third") };
    close(windows[1]);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        eventually([&] { return access().readWindow(windows[1], everything).error == AXError::invalidElement; }));
    const std::vector<AXWindowRead> reads = access().readWindows(windows, everything);
    ASSERT_EQ(reads.size(), windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reads[i], access().readWindow(windows[i], everything));
    }
    EXPECT_EQ(reads[0].frame(), startFrame);
    EXPECT_EQ(reads[1].error, AXError::invalidElement) << "a window that is gone fails alone";
    for (const std::size_t i : { 0u, 2u })
        close(windows[i]);
}

TEST_P(WindowAccessContract, WindowsReadAheadReadAsEachAlone)
{
    const std::vector<ElementRef> windows = { open("first"), open("moved"), open("third") };
    platform::AXFrameChange change { windows[1], { 300, 200 }, Size { 500, 350 } };
    ASSERT_EQ(access().setFrames({ &change, 1 }).front().frame, Rect(300, 200, 500, 350));
    // The requests the reads of the windows send; none where the reads made
    // ahead serve them (as they do on X11 when taken at once: a try that lost
    // the processor for longer than that is made again).
    const auto requestsOfReads = [&](std::vector<AXWindowRead>& reads) {
        reads.clear();
        const auto mark = [&] {
            const auto cookie = xcb_get_input_focus(desk().connection().get());
            xcb_discard_reply(desk().connection().get(), cookie.sequence);
            return cookie.sequence;
        };
        const unsigned int before = onX11() ? mark() : 0;
        for (const ElementRef& window : windows)
            reads.push_back(access().readWindow(window, everything));
        return onX11() ? mark() - before - 1 : 0;
    };
    std::vector<AXWindowRead> reads;
    unsigned int requests = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        access().prepareWindowReads(windows, everything);
        requests = requestsOfReads(reads);
        if (requests == 0)
            break;
    }
    EXPECT_EQ(requests, 0u) << "the windows were read again";
    ASSERT_EQ(reads.size(), windows.size());
    EXPECT_EQ(reads[0].frame(), startFrame);
    EXPECT_EQ(reads[1].frame(), Rect(300, 200, 500, 350));
    EXPECT_EQ(reads[2].title, "third");
    // Each read made ahead serves once: the next reads are the windows' own.
    std::vector<AXWindowRead> again;
    if (onX11())
        EXPECT_GT(requestsOfReads(again), 0u);
    else
        requestsOfReads(again);
    EXPECT_EQ(again, reads);
    for (const ElementRef& window : windows)
        close(window);
}

TEST_P(WindowAccessContract, FrameWritesLandWhereAskedAndReadBackSo)
{
    struct Row {
        const char* name;
        Point position;
        std::optional<Size> size; // none: a position alone
        Rect lands;
    };
    const Row rows[] = {
        { "position and size", { 300, 200 }, Size { 500, 350 }, { 300, 200, 500, 350 } },
        { "a position alone keeps the size", { 250, 150 }, std::nullopt, { 250, 150, 400, 300 } },
        { "one pixel off", { 101, 100 }, Size { 400, 300 }, { 101, 100, 400, 300 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ElementRef window = open(row.name);
        platform::AXFrameChange change { window, row.position, row.size };
        const auto results = access().setFrames({ &change, 1 });
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].error, AXError::success);
        EXPECT_EQ(results[0].frame, row.lands) << "the frame the batch reports";
        EXPECT_EQ(frame(window), row.lands) << "read right after";
    }

    // The three writes of one frame change, one call each.
    const ElementRef window = open("three writes");
    const Rect target(600, 300, 450, 320);
    x11test::setFrame(access(), window, target);
    EXPECT_EQ(frame(window), target);
}

TEST_P(WindowAccessContract, AWindowThatGoesFailsAloneInItsBatchAndTheOthersLand)
{
    enum class Goes { beforeTheBatch, whileItIsUnderWay };
    struct Row {
        const char* name;
        Goes goes;
    };
    const Row rows[] = {
        { "closed after the batch was made, before it runs", Goes::beforeTheBatch },
        { "closed as its write arrives, while the batch waits", Goes::whileItIsUnderWay },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<ElementRef> windows = { open("first"), open("going"), open("third") };
        const std::vector<Rect> targets = { { 200, 150, 420, 310 }, { 300, 250, 430, 320 }, { 400, 350, 440, 330 } };
        std::vector<platform::AXFrameChange> changes;
        for (std::size_t i = 0; i < windows.size(); ++i)
            changes.push_back({ windows[i], targets[i].origin, targets[i].size });
        if (row.goes == Goes::beforeTheBatch)
            close(windows[1]);
        else
            goesWhenWritten(windows[1]);
        ASSERT_FALSE(HasFatalFailure());

        const auto results = access().setFrames(changes);
        ASSERT_EQ(results.size(), 3u);
        EXPECT_EQ(results[0], (platform::AXFrameResult { AXError::success, targets[0] }));
        EXPECT_EQ(results[1], (platform::AXFrameResult { AXError::invalidElement, std::nullopt }));
        EXPECT_EQ(results[2], (platform::AXFrameResult { AXError::success, targets[2] }));

        // Every other call on it fails the same way.
        EXPECT_TRUE(
            eventually([&] { return access().readWindow(windows[1], everything).error == AXError::invalidElement; }));
        EXPECT_EQ(access().copy(windows[1], platform::AXAttribute::title).error, AXError::invalidElement);
        EXPECT_EQ(access().set(windows[1], platform::AXAttribute::position, Point { 1, 1 }), AXError::invalidElement);
        EXPECT_EQ(access().perform(windows[1], platform::AXAction::raise), AXError::invalidElement);
        for (const std::size_t i : { 0u, 2u })
            close(windows[i]);
    }
}

TEST_P(WindowAccessContract, MinimizingHidesTheWindowAndShowingItBringsItBack)
{
    const ElementRef window = open("minimized");
    ASSERT_EQ(access().set(window, platform::AXAttribute::minimized, true), AXError::success);
    EXPECT_TRUE(eventually([&] { return flag(window, platform::AXAttribute::minimized) == true; }));
    EXPECT_EQ(access().readWindow(window, everything).minimized, true);
    EXPECT_EQ(frame(window), startFrame) << "a minimized window keeps its frame";

    ASSERT_EQ(access().set(window, platform::AXAttribute::minimized, false), AXError::success);
    EXPECT_TRUE(eventually([&] { return flag(window, platform::AXAttribute::minimized) == false; }));
    EXPECT_EQ(frame(window), startFrame);
}

TEST_P(WindowAccessContract, TakingTheMaximizedStateOffPutsTheWindowBackWhereItWas)
{
    const ElementRef window = open("maximized, then not");
    ASSERT_EQ(access().set(window, platform::AXAttribute::maximized, true), AXError::success);
    ASSERT_EQ(frame(window), maximizedFrame(startFrame));

    ASSERT_EQ(access().set(window, platform::AXAttribute::maximized, false), AXError::success);
    EXPECT_EQ(flag(window, platform::AXAttribute::maximized), false);
    EXPECT_TRUE(eventually([&] { return frame(window) == startFrame; })) << *frame(window);
}

TEST_P(WindowAccessContract, AMaximizedWindowStaysSoUntilAWriteMovesItElsewhere)
{
    const ElementRef window = open("maximized");
    // The write returns once the state is in force with its frame.
    ASSERT_EQ(access().set(window, platform::AXAttribute::maximized, true), AXError::success);
    EXPECT_EQ(flag(window, platform::AXAttribute::maximized), true);
    EXPECT_EQ(frame(window), maximizedFrame(startFrame));

    // A frame write elsewhere takes the state off. On X11 one right after
    // the maximize write used to reuse what the window's last frame write had
    // read, from before the maximize, and left it maximized where it was.
    const Rect target(150, 120, 500, 400);
    platform::AXFrameChange change { window, target.origin, target.size };
    EXPECT_EQ(access().setFrames({ &change, 1 }).front().error, AXError::success);
    // Not checked at once: under openbox the batch now and then returns with a
    // frame in between (the one from before the window was maximized, or the
    // target's position at that size) and the window lands a moment later.
    EXPECT_TRUE(eventually([&] {
        return flag(window, platform::AXAttribute::maximized) == false && frame(window) == target;
    })) << *frame(window);
}

// The scan asks the window system after a read timed out, to tell a slow
// window system from an application that does not answer.
TEST_P(WindowAccessContract, AReadTheWindowSystemHeldPastItsLimitFailsTheNextPing)
{
    const ElementRef window = open("Held");
    EXPECT_EQ(access().pingServer(1.0f), AXError::success) << "an idle desk answers";
    access().setMessagingTimeout(window, 0.2f);
    hold();
    const AXError whileHeld = access().copy(window, platform::AXAttribute::title).error;
    letGo();
    EXPECT_EQ(whileHeld, AXError::cannotComplete);
    EXPECT_EQ(access().pingServer(1.0f), AXError::cannotComplete) << "it held a read since the last ping";
    EXPECT_EQ(access().pingServer(1.0f), AXError::success) << "told once, the next ping asks afresh";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowAccessContract, ::testing::Values("sim", "x11"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
