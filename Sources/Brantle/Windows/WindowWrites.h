#pragma once
// How the controllers write another application's window and read it back:
// through the window access layer, striking a process whose write timed out
// in the timeout back-off. Holds two references, both outliving it. The
// program makes one, with the services of its restore controller, and hands
// that same one to the organize controller. Main thread only. Frames are
// top-left coordinates relative to the primary display, y down.

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/AXWindow.h"
#include "Brantle/Windows/Backoff.h"

#include "Base/Rect.h"

#include <optional>
#include <span>
#include <vector>

namespace brantle {

class WindowWrites {
public:
    WindowWrites(AX& ax, Backoff& backoff)
        : m_ax(ax)
        , m_backoff(backoff)
    {
    }

    // Whether two frames have exactly the same size.
    static bool sameSize(const base::Rect& a, const base::Rect& b);

    // Writes the target: only the position when the size already matches
    // exactly, else position and size. False when the write timed out (a
    // position write's timeout strikes the process here; setFrame strikes it itself).
    bool place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target) const;

    // One window's move in a batch: where it is (none: unknown) and where it goes.
    struct Move {
        AXWindow window;
        std::optional<base::Rect> frame;
        base::Rect target;
    };
    // Writes every target at once (AXWindow::setFrames: all sent before any
    // wait, each window's frame as it was when its window manager answered),
    // each as `place` would: only the position when the size already matches
    // exactly. One result per move, in order; a timeout strikes the process.
    static std::vector<AXWindow::FrameResult> placeAll(std::span<const Move> moves);
    // The window's frame as its window manager has it now, read back after a
    // write; none when it cannot be read.
    std::optional<base::Rect> readFrame(const AXWindow& window) const;
    // Asks the window manager to maximize the window: true when it took the
    // request (the write returns once the state is in force); false without
    // the state, or when the write timed out, which strikes the process.
    bool maximize(const AXWindow& window) const;

private:
    AX& m_ax;
    Backoff& m_backoff;
};

} // namespace brantle
