/*
 * Sends frame, maximized and minimized writes to a window, and after each one invalidates the scan
 * gate whatever the outcome, as a write that timed out may still take effect. `place` and
 * `placeAll` make the same choice between moving and resizing, while `readFrame` only reads and
 * touches neither the back-off nor the gate.
 */
#include "Brantle/Windows/WindowWrites.h"

namespace brantle {

bool WindowWrites::sameSize(const base::Rect& a, const base::Rect& b)
{
    // Exact on purpose: a width of 800 against 800.5 counts as a different size and gets the full
    // write.
    return a.width() == b.width() && a.height() == b.height();
}

bool WindowWrites::answered(const AXWindow& window, const AX::Call& call) const
{
    if (call.timedOut)
        m_backoff.timedOut(window.pid());
    // Errors other than a timeout also give true, so this means the application replied, not that
    // the write succeeded.
    return !call.timedOut;
}

bool WindowWrites::place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target) const
{
    // An unknown frame counts as a resize, since nothing shows that the size already fits.
    const bool resize = !frame || !sameSize(*frame, target);
    const bool written = resize
        ? window.setFrame(target)
        : answered(window, m_ax.set(window.element(), platform::AXAttribute::position, target.origin));
    m_scans.invalidate();
    return written;
}

std::vector<AXWindow::FrameResult> WindowWrites::placeAll(std::span<const Move> moves) const
{
    // Returning here also leaves the latest scan valid, as nothing was moved.
    if (moves.empty())
        return {};
    std::vector<AXWindow::FrameChange> changes;
    changes.reserve(moves.size());
    for (const Move& move : moves) {
        const bool resize = !move.frame || !sameSize(*move.frame, move.target);
        changes.push_back({ move.window, move.target.origin, resize ? std::optional(move.target.size) : std::nullopt });
    }
    std::vector<AXWindow::FrameResult> results = AXWindow::setFrames(changes);
    m_scans.invalidate();
    return results;
}

std::optional<base::Rect> WindowWrites::readFrame(const AXWindow& window) const
{
    const std::optional<base::Point> position = m_ax.point(window.element(), platform::AXAttribute::position);
    const std::optional<base::Size> size = m_ax.size(window.element(), platform::AXAttribute::size);
    if (!position || !size)
        return std::nullopt;
    return base::Rect(*position, *size);
}

bool WindowWrites::maximize(const AXWindow& window) const
{
    const AX::Call call = m_ax.set(window.element(), platform::AXAttribute::maximized, true);
    // Called for its back-off strike alone; the result below is stricter and demands success.
    answered(window, call);
    m_scans.invalidate();
    return call.error == platform::AXError::success;
}

bool WindowWrites::setMinimized(const AXWindow& window, bool minimized) const
{
    const bool written = answered(window, m_ax.set(window.element(), platform::AXAttribute::minimized, minimized));
    m_scans.invalidate();
    return written;
}

} // namespace brantle
