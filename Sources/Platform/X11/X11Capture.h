#pragma once
// Pictures of other clients' windows (`platform::ScreenCapture`). Access is always granted.
//
// Shareable content: the window server's on-screen windows (viewable, not
// minimized, on the current desktop or all of them, desktop windows left out),
// front to back, each with its pid when known, its outer frame (top-left,
// primary-relative) and its X window id as the handle.
//
// Capture: the window manager's frame around the client (what the frame
// rectangle covers), read through the Composite extension (redirected for the
// moment of the read, so covered and partly off-screen windows come out whole),
// else copied from the root window (then overlapping windows show and a window
// not wholly on screen fails). The pixels are read on the main thread; scaling
// to the size asked for runs on a worker thread, one picture at a time, and the
// result is posted back to the main thread as premultiplied ARGB32.
//
// Callbacks run later on the main thread, never inside the call; none run once
// this object is gone.

#include "Platform/ScreenCapture.h"
#include "Platform/WindowServer.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Geometry.h"

#include <xcb/xcb.h>

#include <memory>

class QObject;
class QThreadPool;

namespace platform::x11 {

class X11ScreenCapture final : public ScreenCapture {
public:
    enum class Method { composite, rootImage };

    // `connection` is the main connection; it and the window server (X11's)
    // outlive this object. `method`: what to try first (tests ask for the fallback).
    X11ScreenCapture(X11Connection& connection, WindowServer& windows, Method method = Method::composite);
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    bool hasAccess() override { return true; }
    void requestAccess() override { }
    void shareableContent(std::function<void(std::vector<ShareableWindow>)> done) override;
    void capture(
        std::uint64_t handle, int pixelWidth, int pixelHeight, std::function<void(std::optional<Image>)> done) override;

private:
    struct Pixels;

    std::unique_ptr<Pixels> readPixels(xcb_window_t client);
    std::unique_ptr<Pixels> readThroughComposite(xcb_window_t frame, std::uint16_t width, std::uint16_t height);
    std::unique_ptr<Pixels> readFromRoot(const RootRect& frame);
    std::unique_ptr<Pixels> pixelsOf(
        std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply, int width, int height) const;
    void post(std::function<void()> work);

    X11Connection& m_connection;
    WindowServer& m_windows;
    bool m_composite = false; // the server has Composite 0.2 or later and it is to be used
    std::unique_ptr<QObject> m_context; // posted results die with it
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace platform::x11
