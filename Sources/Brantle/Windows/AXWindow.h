#pragma once
// A handle to one window of another application: its accessibility element, the
// owning process and that application's bundle identifier ("pid." and the
// process id when it has none). It brings the window forward, raises it, tells
// whether it is an ordinary document window, reads its document path, and moves
// and resizes it. Made by the window scanner (nothing else creates one).
//
// A small value over shared immutable state: copies are cheap and may be used
// from the main thread and the scan queue at once. The controllers call it on
// the main thread; `isStandard` and `documentPath` also run on the scan queue.
//
// Frames are in top-left coordinates relative to the primary display's
// top-left corner, y down, as the accessibility interface uses them.

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Platform/MainLoop.h"
#include "Platform/Types.h"
#include "Platform/Workspace.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

// What a window handle acts through. All outlive every handle.
struct WindowAccess {
    AX& ax;
    Backoff& backoff;
    platform::MainLoop& loop; // setFrame's re-check runs on it
    platform::Workspace& workspace; // bringToFront activates the application
};

// The scanner's name for an application: its bundle identifier, or "pid." and
// the process id when it has none (or an empty one).
std::string bundleIdentifier(const std::optional<std::string>& bundleID, base::ProcessId pid);

class AXWindow {
public:
    static constexpr double recheckDelay = 0.15; // seconds after setFrame
    // The re-check writes again when x, y, width and height are off by more than
    // this in total, in points.
    static constexpr double recheckSlack = 4;

    AXWindow(WindowAccess access, platform::ElementRef element, base::ProcessId pid, std::string bundleID);

    const platform::ElementRef& element() const { return m_data->element; }
    base::ProcessId pid() const { return m_data->pid; }
    const std::string& bundleID() const { return m_data->bundleID; }

    // Makes the application frontmost and the window its focused main window.
    // Does nothing while the process is backed off; a timeout strikes it.
    void bringToFront() const;
    // Raises the window and makes it its application's main window. False when
    // the process is backed off or a call timed out (which strikes it).
    bool raise() const;
    // Role "AXWindow" and subrole "AXStandardWindow"; the subrole is read only
    // when the role matched.
    bool isStandard() const;
    // The path of the window's document when "AXDocument" is a file URL.
    std::optional<std::string> documentPath() const;
    // Moves and resizes the window, with the application's enhanced user
    // interface off for the move (where the platform has such a thing), and
    // checks once 0.15 s later that it stayed.
    // False only when the first size write timed out (which strikes the
    // process); a backed-off process is not skipped here: the caller decides.
    bool setFrame(const base::Rect& rect) const;

    // One window's move in a batch, and how it went (below the class).
    struct FrameChange;
    struct FrameResult;
    // Moves several windows at once (AX::setFrames: every write is sent before
    // any wait): a change with a size as setFrame does it (the enhanced
    // interface off for the move), one without as a position write alone. One
    // result per change, in order: whether that window's write timed out,
    // which strikes its process once for the batch, or the window closed
    // before the batch ended, and the frame it had once the window manager
    // answered, so that the caller need not read it back.
    // Backed-off processes are not skipped here: the caller decides.
    //
    // One re-check for the batch, 0.15 s later, reads the windows with a size
    // that took their frame (or the nearest size their application allows,
    // as a restore judges it), each once and all at once, and writes again,
    // together and once, those then more than 4 points off and not at such a
    // nearest size. A window that refused its frame is not written again.
    static std::vector<FrameResult> setFrames(std::span<const FrameChange> changes);

    // Pure: whether a window read back at `position` and `size` is far enough off
    // `target` for the re-check to write again.
    static bool needsRewrite(const base::Rect& target, base::Point position, base::Size size);
    // Pure: the path of a "file:" URL, percent escapes decoded; none for any
    // other URL or text that is not a URL.
    static std::optional<std::string> filePath(std::string_view url);

    // Same element, process and bundle identifier.
    friend bool operator==(const AXWindow& a, const AXWindow& b);

private:
    struct Data {
        WindowAccess access;
        platform::ElementRef element;
        base::ProcessId pid;
        std::string bundleID;
    };

    void recheck(const base::Rect& rect) const;
    enum class Recheck : std::uint8_t { no, yes };
    static std::vector<FrameResult> write(std::span<const FrameChange> changes, Recheck recheck);
    static void recheckAll(std::span<const FrameChange> changes);

    std::shared_ptr<const Data> m_data;
};

// One window's move in a batch: where its frame's top-left corner goes and,
// unless none, its new size.
struct AXWindow::FrameChange {
    AXWindow window;
    base::Point origin;
    std::optional<base::Size> size;
};

// How one window's move in a batch went: a write that timed out left the
// window alone; a window that closed before the batch ended went nowhere;
// `frame` is where it was once its window manager answered (none when it
// could not be read, or closed).
struct AXWindow::FrameResult {
    enum class Write : std::uint8_t { sent, timedOut, closed };

    Write write = Write::sent;
    std::optional<base::Rect> frame;

    friend bool operator==(const FrameResult&, const FrameResult&) = default;
};
void PrintTo(const AXWindow::FrameResult& result, std::ostream* os);

std::ostream& operator<<(std::ostream& os, const AXWindow& window);

} // namespace brantle
