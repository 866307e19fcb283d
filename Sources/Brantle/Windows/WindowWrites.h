#pragma once
// How the controllers write another application's window and read it back:
// the one road every window write of the restore and organize controllers
// takes. A write that timed out strikes its process in the timeout back-off
// (one whose window closed does not), and every write marks the window list's
// latest scan stale, its windows no longer being where it saw them. Holds
// three references, all outliving it. The program makes one, with the services
// of its restore controller, and hands that same one to the organize
// controller. Main thread only. Frames are top-left coordinates relative to
// the primary display, y down.

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/AXWindow.h"
#include "Brantle/Windows/Backoff.h"
#include "BrantleCore/Scan/ScanGate.h"

#include "Base/Rect.h"

#include <optional>
#include <span>
#include <vector>

namespace brantle {

class WindowWrites {
public:
    // `scans`: the gate of the window list whose latest scan the writes make stale.
    WindowWrites(AX& ax, Backoff& backoff, ScanGate& scans)
        : m_ax(ax)
        , m_backoff(backoff)
        , m_scans(scans)
    {
    }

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
    // An empty batch writes nothing.
    std::vector<AXWindow::FrameResult> placeAll(std::span<const Move> moves) const;
    // The window's frame as its window manager has it now, read back after a
    // write; none when it cannot be read.
    std::optional<base::Rect> readFrame(const AXWindow& window) const;
    // Asks the window manager to maximize the window: true when it took the
    // request (the write returns once the state is in force); false without
    // the state, or when the write timed out, which strikes the process.
    bool maximize(const AXWindow& window) const;
    // Minimizes the window or shows it again: false when the write timed out,
    // which strikes the process.
    bool setMinimized(const AXWindow& window, bool minimized) const;

private:
    static bool sameSize(const base::Rect& a, const base::Rect& b);
    // Strikes the window's process when the call timed out; true when it did not.
    bool answered(const AXWindow& window, const AX::Call& call) const;

    AX& m_ax;
    Backoff& m_backoff;
    ScanGate& m_scans;
};

} // namespace brantle
