/*
 * Exercises X11ScreenCapture against real windows that a separate test client creates in plain
 * colours. The fixture builds the window server over the backend's connection, and each test makes
 * its own capture service from the two. Answers come through callbacks from the event loop, so the
 * helpers content() and picture() start a request, check that nothing was answered inside the
 * call, and wait for the result. The tests compare the default method with copying from the root
 * image, and cover the window listing, vanished windows and a service destroyed with requests
 * pending.
 */
#include "X11TestHelpers.h"

#include "Platform/X11/X11Capture.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11WindowServer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unistd.h>

using platform::Image;
using platform::ShareableWindow;
using platform::x11::X11ScreenCapture;

namespace {

constexpr std::uint32_t red = 0xff0000;
constexpr std::uint32_t green = 0x00ff00;
// Windows are created with a colour without alpha, while captured pixels are compared with the
// alpha byte set to 0xff.
constexpr std::uint32_t opaqueRed = 0xffff0000;
constexpr std::uint32_t opaqueGreen = 0xff00ff00;

// Windows of the test client in known colours, and the capture service over the
// backend's connection.
class X11CaptureTest : public x11test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it is checked
        // here before the connection is used.
        ASSERT_FALSE(HasFatalFailure());
        threads = std::make_unique<platform::x11::X11ThreadConnections>(*connection);
        screens = std::make_unique<platform::x11::X11Screens>(*connection);
        windowServer = std::make_unique<platform::x11::X11WindowServer>(*threads, *screens);
    }
    void TearDown() override
    {
        // Reverse order of creation: the window server was given references to the other two, and
        // all of them were built on the connection the base class tears down.
        windowServer.reset();
        screens.reset();
        threads.reset();
        X11Test::TearDown();
    }

    xcb_window_t window(std::uint32_t colour, std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
        std::optional<std::uint32_t> pid = std::nullopt)
    {
        testsupport::TestWindow wanted;
        wanted.colour = colour;
        wanted.x = x;
        wanted.y = y;
        wanted.width = width;
        wanted.height = height;
        wanted.pid = pid;
        const xcb_window_t id = client->create(wanted);
        // Waits until the server has handled the creation, because the capture asks about the
        // window over a different connection.
        client->sync();
        return id;
    }

    std::vector<ShareableWindow> content(X11ScreenCapture& capture)
    {
        std::optional<std::vector<ShareableWindow>> windows;
        capture.shareableContent([&](std::vector<ShareableWindow> listed) { windows = std::move(listed); });
        EXPECT_FALSE(windows) << "answered inside the call";
        EXPECT_TRUE(x11test::waitUntil([&] { return windows.has_value(); }));
        // On a time-out the failure is already recorded, and the caller gets an empty list instead
        // of reading an unset optional.
        return windows.value_or(std::vector<ShareableWindow> {});
    }

    std::optional<Image> picture(X11ScreenCapture& capture, xcb_window_t window, int width, int height)
    {
        // An empty image is a legitimate answer, so a separate flag tells it from no answer yet.
        bool answered = false;
        std::optional<Image> image;
        capture.capture(window, width, height, [&](std::optional<Image> captured) {
            answered = true;
            image = std::move(captured);
        });
        EXPECT_FALSE(answered) << "answered inside the call";
        EXPECT_TRUE(x11test::waitUntil([&] { return answered; }));
        return image;
    }

    // The pixel at the middle of a picture, where the client's own area is
    // whatever the frame's decorations add around it.
    static std::uint32_t middle(const Image& image) { return image.pixel(image.width / 2, image.height / 2); }

    std::unique_ptr<platform::x11::X11ThreadConnections> threads;
    std::unique_ptr<platform::x11::X11Screens> screens;
    std::unique_ptr<platform::x11::X11WindowServer> windowServer;
};

TEST_F(X11CaptureTest, ACoveredWindowIsCapturedInItsColourAtTheRequestedSize)
{
    // The green window spans 100 to 700 by 100 to 600 and hides the red one, 200 to 500 by 200 to
    // 400, entirely, so red pixels can only come from the window's own contents.
    const xcb_window_t covered = window(red, 200, 200, 300, 200, 4242);
    window(green, 100, 100, 600, 500);
    X11ScreenCapture capture(*connection, *windowServer);
    ASSERT_TRUE(capture.hasAccess());

    const auto image = picture(capture, covered, 151, 101);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 151);
    EXPECT_EQ(image->height, 101);
    EXPECT_EQ(image->pixels.size(), 151u * 101u);
    EXPECT_EQ(middle(*image), opaqueRed);
    // Samples away from the centre, at (50, 50) and (100, 67), show that the colour fills the
    // picture and not just its middle.
    EXPECT_EQ(image->pixel(image->width / 3, image->height / 2), opaqueRed);
    EXPECT_EQ(image->pixel(2 * image->width / 3, 2 * image->height / 3), opaqueRed);
}

TEST_F(X11CaptureTest, AWindowPartlyOffTheScreenIsCapturedWhole)
{
    // The window spans -150 to 150 across, so half of it lies left of the screen. At 60 by 40 the
    // picture is about a fifth of its size, and column 5 shows roughly x = -125, which the screen
    // never holds.
    const xcb_window_t offScreen = window(red, -150, 300, 300, 200);
    X11ScreenCapture composite(*connection, *windowServer);
    const auto image = picture(composite, offScreen, 60, 40);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(5, 25), opaqueRed) << "the part left of the screen";

    X11ScreenCapture fromScreen(*connection, *windowServer, X11ScreenCapture::Method::rootImage);
    EXPECT_EQ(picture(fromScreen, offScreen, 60, 40), std::nullopt) << "the screen holds only half of it";
}

TEST_F(X11CaptureTest, WithoutCompositeTheScreenIsCopiedOverlapIncluded)
{
    // The first window ends at 1200, clear of the green one that starts at 1300; the second, 1400
    // to 1700, lies wholly beneath it, so a copy of the screen shows green there.
    const xcb_window_t shown = window(red, 900, 200, 300, 200);
    const xcb_window_t covered = window(red, 1400, 200, 300, 200);
    window(green, 1300, 100, 600, 500);
    X11ScreenCapture capture(*connection, *windowServer, X11ScreenCapture::Method::rootImage);
    const auto uncovered = picture(capture, shown, 30, 20);
    ASSERT_TRUE(uncovered);
    EXPECT_EQ(middle(*uncovered), opaqueRed);
    const auto overlapped = picture(capture, covered, 30, 20);
    ASSERT_TRUE(overlapped);
    EXPECT_EQ(middle(*overlapped), opaqueGreen);
}

TEST_F(X11CaptureTest, ShareableContentIsTheViewableWindowsFrontToBack)
{
    const xcb_window_t back = window(red, 200, 200, 300, 200, 4242);
    const xcb_window_t front = window(green, 700, 200, 300, 200);
    const xcb_window_t minimized = window(red, 200, 600, 300, 200);
    client->minimize(minimized);
    testsupport::TestWindow unmappedSpec;
    unmappedSpec.map = false;
    const xcb_window_t unmapped = client->create(unmappedSpec);
    client->activate(front);
    client->sync();

    X11ScreenCapture capture(*connection, *windowServer);
    std::vector<ShareableWindow> windows;
    // The window manager minimizes and raises in its own time, so the listing is fetched afresh
    // until the minimized window is gone and the activated one is first.
    ASSERT_TRUE(x11test::waitUntil([&] {
        windows = content(capture);
        return std::ranges::none_of(windows, [&](const ShareableWindow& w) { return w.handle == minimized; })
            && windows.size() >= 2 && windows[0].handle == front;
    }));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].handle, front);
    EXPECT_EQ(windows[0].pid, base::ProcessId { ::getpid() })
        << "without _NET_WM_PID the server tells a local client's";
    EXPECT_EQ(windows[1].handle, back);
    EXPECT_EQ(windows[1].pid, base::ProcessId { 4242 });
    EXPECT_TRUE(std::ranges::none_of(windows, [&](const ShareableWindow& w) { return w.handle == unmapped; }));

    // The outer frame, primary-relative: the client's 300 × 200 at (200, 200)
    // and the window manager's decorations around it.
    const base::Rect frame = windows[1].frame;
    EXPECT_LE(frame.origin.x, 200);
    EXPECT_LE(frame.origin.y, 200);
    // The client area ends at 200 + 300 = 500 across and 200 + 200 = 400 down. The frame must
    // enclose it, with decorations adding less than 20 to the width and 50 to the height.
    EXPECT_GE(frame.origin.x + frame.size.width, 500);
    EXPECT_GE(frame.origin.y + frame.size.height, 400);
    EXPECT_LT(frame.size.width, 300 + 20);
    EXPECT_LT(frame.size.height, 200 + 50);
}

TEST_F(X11CaptureTest, AWindowThatIsGoneGivesNoPicture)
{
    const xcb_window_t gone = window(red, 200, 200, 100, 100);
    client->destroy(gone);
    client->sync();
    X11ScreenCapture capture(*connection, *windowServer);
    // A failed capture must still answer, with no image: picture() would report a callback that
    // never came. The id 0 names no window at all.
    EXPECT_EQ(picture(capture, gone, 10, 10), std::nullopt);
    EXPECT_EQ(picture(capture, 0, 10, 10), std::nullopt);
}

TEST_F(X11CaptureTest, NoAnswerComesOnceTheServiceIsGone)
{
    const xcb_window_t shown = window(red, 200, 200, 300, 200);
    bool answered = false;
    {
        // The event loop does not run inside this block, so both requests are still unanswered
        // when the service is destroyed.
        X11ScreenCapture capture(*connection, *windowServer);
        capture.capture(shown, 100, 100, [&](std::optional<Image>) { answered = true; });
        capture.shareableContent([&](std::vector<ShareableWindow>) { answered = true; });
    }
    // Runs the event loop for a while, so that a late answer would have the chance to set the
    // flag.
    x11test::spin(0.2);
    EXPECT_FALSE(answered);
}

} // namespace
