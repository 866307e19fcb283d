/*
 * Lists the windows on screen and turns one of them into a scaled premultiplied ARGB32 picture. A
 * capture finds the client's frame, fetches its pixels from a Composite pixmap or, when that
 * yields nothing, from the root window, and wraps the server's reply in Pixels without copying it.
 * The waiting for the server happens on the calling thread; a one-thread pool does the scaling.
 * Results and failures alike go through the queue of m_context, so a callback runs after the call
 * has returned and is dropped once that object is destroyed.
 */
#include "Platform/X11/X11Capture.h"

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Windows.h"

#include <xcb/composite.h>

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <bit>
#include <cstring>
#include <utility>

namespace platform::x11 {

namespace {

// Limits one deadline, not a whole capture. The frame and geometry lookup, the Composite read and
// the root read each start a new one, so a capture that tries all three can hold the calling
// thread for about three times this long.
constexpr double requestSeconds = 2.0;

// The pixel layout the scaling reads: 32 bits a pixel of depth 24 or 32, least
// significant byte first, rows without padding.
bool isReadable(const X11Connection& connection, const xcb_get_image_reply_t& reply, int width, int height)
{
    static_assert(std::endian::native == std::endian::little, "pixels are read as native 32-bit values");
    // The length test rules out padded rows and other pixel sizes: a 100 × 50 window must come as
    // exactly 20000 bytes. The product is taken in 64 bits because two 16-bit sides times 4 can
    // exceed an int.
    return xcb_get_setup(connection.get())->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST
        && (reply.depth == 24 || reply.depth == 32)
        && static_cast<std::int64_t>(xcb_get_image_data_length(&reply))
        == static_cast<std::int64_t>(width) * height * 4;
}

} // namespace

// One window's pixels as the server sent them: 32 bits a pixel, rows without
// padding, in the server's (little-endian) byte order.
struct X11ScreenCapture::Pixels {
    // Owns the bytes that scaled() reads in place, so it has to live until the scaling is done.
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply;
    int width = 0;
    int height = 0;
    bool hasAlpha = false; // a 32-bit (ARGB) window; else the high byte is padding

    // Scaled to `pixelWidth` × `pixelHeight`, premultiplied ARGB32.
    Image scaled(int pixelWidth, int pixelHeight) const
    {
        // This QImage only borrows the reply's memory, with a row stride of width * 4. RGB32
        // ignores the padding byte, and the later conversion makes such pixels fully opaque.
        const QImage source(xcb_get_image_data(reply.get()), width, height, width * 4,
            hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // The aspect ratio is ignored so that the result has exactly the size asked for.
        const QImage result = source.scaled(pixelWidth, pixelHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Image image;
        image.width = result.width();
        image.height = result.height();
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        // Rows are copied one at a time through constScanLine, so the packed target does not
        // depend on QImage's row stride. A null result has width and height 0 and gives an empty
        // image.
        for (int y = 0; y < image.height; ++y)
            std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                result.constScanLine(y), static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
        return image;
    }
};

X11ScreenCapture::X11ScreenCapture(X11Connection& connection, WindowServer& windows, Method method)
    : m_connection(connection)
    , m_windows(windows)
    , m_context(std::make_unique<QObject>())
    , m_worker(std::make_unique<QThreadPool>())
{
    // One picture at a time.
    m_worker->setMaxThreadCount(1);
    // If the extension is absent, the version query fails or the server answers 0.1, m_composite
    // stays false and each capture reads the root window. 0.2 and 1.0 both pass.
    if (method == Method::composite && connection.extension(xcb_composite_id)) {
        // Naming a window's pixmap came with version 0.2.
        const auto version = connection.reply<xcb_composite_query_version_reply_t>(
            xcb_composite_query_version(connection.get(), 0, 4).sequence, Deadline::after(requestSeconds));
        m_composite = version.ok() && (version->major_version > 0 || version->minor_version >= 2);
    }
}

// The pool has to end before m_context does, because a running task posts its result to the raw
// context pointer.
X11ScreenCapture::~X11ScreenCapture()
{
    // Waits for a scaling in progress; its result is dropped with the context.
    m_worker.reset();
}

void X11ScreenCapture::shareableContent(std::function<void(std::vector<ShareableWindow>)> done)
{
    std::vector<ShareableWindow> windows;
    for (const WindowServerRecord& record : m_windows.onScreenWindows()) {
        // Records without a number or bounds are skipped, as are numbers that cannot be a window
        // id, since the number becomes the handle that capture() takes.
        if (!record.number || !record.bounds || *record.number <= 0 || !std::in_range<xcb_window_t>(*record.number))
            continue;
        ShareableWindow window;
        // A pid that is unknown or does not fit 32 bits leaves window.pid at its default; the
        // window is still listed.
        if (record.pid && std::in_range<std::int32_t>(*record.pid))
            window.pid = base::ProcessId { static_cast<std::int32_t>(*record.pid) };
        window.frame = *record.bounds;
        window.handle = static_cast<std::uint64_t>(*record.number);
        windows.push_back(window);
    }
    post([done = std::move(done), windows = std::move(windows)] { done(windows); });
}

void X11ScreenCapture::capture(
    std::uint64_t handle, int pixelWidth, int pixelHeight, std::function<void(std::optional<Image>)> done)
{
    // Shared rather than unique because the pool stores its task as a std::function, which must be
    // copyable. X window ids have 32 bits and 0 names no window, hence the range test on the
    // handle.
    std::shared_ptr<Pixels> pixels;
    if (pixelWidth > 0 && pixelHeight > 0 && handle > 0 && handle <= 0xffffffff)
        pixels = readPixels(static_cast<xcb_window_t>(handle));
    if (!pixels) {
        post([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // The task holds the pixels and the context pointer but not this object. The image travels in
    // a shared_ptr for the same reason as the pixels, and is moved out when the callback finally
    // runs.
    m_worker->start([pixels, pixelWidth, pixelHeight, done = std::move(done), context = m_context.get()] {
        auto image = std::make_shared<Image>(pixels->scaled(pixelWidth, pixelHeight));
        QMetaObject::invokeMethod(
            context, [done, image] { done(std::move(*image)); }, Qt::QueuedConnection);
    });
}

std::unique_ptr<X11ScreenCapture::Pixels> X11ScreenCapture::readPixels(xcb_window_t client)
{
    // Shared by the frame lookup and the geometry request, so that a slow first answer shortens
    // the wait for the second.
    const Deadline deadline = Deadline::after(requestSeconds);
    const auto frame = frameWindowOf(m_connection, client, deadline);
    if (!frame)
        return nullptr;
    const auto geometry
        = m_connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(m_connection.get(), *frame).sequence, deadline);
    if (!geometry.ok() || geometry->width == 0 || geometry->height == 0)
        return nullptr;
    // A failed Composite read is not final: the same frame is then tried through the root window.
    if (m_composite) {
        if (auto pixels = readThroughComposite(*frame, geometry->width, geometry->height))
            return pixels;
    }
    // The frame is a child of the root: its position is a root position.
    return readFromRoot({ geometry->x, geometry->y, geometry->width, geometry->height });
}

std::unique_ptr<X11ScreenCapture::Pixels> X11ScreenCapture::readThroughComposite(
    xcb_window_t frame, std::uint16_t width, std::uint16_t height)
{
    xcb_connection_t* c = m_connection.get();
    // While redirected the server keeps the whole window in a pixmap of its own,
    // covered parts included. Automatic redirection changes nothing on screen
    // and can be stacked on a compositing manager's.
    xcb_composite_redirect_window(c, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // All requests are sent before any answer is awaited, which costs one round trip and keeps the
    // redirection short. The server handles them in order, so the pixmap can be freed here
    // although the image reply has not been read yet.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const auto named = xcb_composite_name_window_pixmap_checked(c, frame, pixmap);
    const auto image = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, width, height, ~0u);
    xcb_free_pixmap(c, pixmap);
    xcb_composite_unredirect_window(c, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    m_connection.flush();

    const Deadline deadline = Deadline::after(requestSeconds);
    // Both answers are collected before either is judged, so a failed naming does not leave the
    // image reply unread.
    const auto checked = m_connection.check({ named }, deadline);
    auto reply = m_connection.reply<xcb_get_image_reply_t>(image.sequence, deadline);
    if (checked.status != ReplyStatus::ok || !reply.ok())
        return nullptr;
    return pixelsOf(std::move(reply.value), width, height);
}

std::unique_ptr<X11ScreenCapture::Pixels> X11ScreenCapture::readFromRoot(const RootRect& frame)
{
    // What the screen shows there, overlapping windows included; only what lies
    // wholly on the screen can be read.
    const xcb_screen_t& screen = m_connection.screen();
    // X refuses an image request that reaches outside the root. On a screen 1920 wide, a frame at
    // x 1800 with width 200 ends at 2000 and gives nullptr. Passing this test also bounds both
    // sides by the screen's 16-bit size, so the casts below lose nothing.
    if (frame.x < 0 || frame.y < 0 || frame.right() > screen.width_in_pixels
        || frame.bottom() > screen.height_in_pixels)
        return nullptr;
    const auto width = static_cast<std::uint16_t>(frame.width);
    const auto height = static_cast<std::uint16_t>(frame.height);
    const auto image = xcb_get_image(m_connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(),
        static_cast<std::int16_t>(frame.x), static_cast<std::int16_t>(frame.y), width, height, ~0u);
    auto reply = m_connection.reply<xcb_get_image_reply_t>(image.sequence, Deadline::after(requestSeconds));
    if (!reply.ok())
        return nullptr;
    return pixelsOf(std::move(reply.value), width, height);
}

std::unique_ptr<X11ScreenCapture::Pixels> X11ScreenCapture::pixelsOf(
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply, int width, int height) const
{
    if (!isReadable(m_connection, *reply, width, height))
        return nullptr;
    auto pixels = std::make_unique<Pixels>();
    pixels->width = width;
    pixels->height = height;
    // Has to be read before the reply is moved away on the next line.
    pixels->hasAlpha = reply->depth == 32;
    pixels->reply = std::move(reply);
    return pixels;
}

void X11ScreenCapture::post(std::function<void()> work)
{
    // Queued even when called on the context's own thread, which keeps callbacks from running
    // inside the call that asked for them.
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

} // namespace platform::x11
