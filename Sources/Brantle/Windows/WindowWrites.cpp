#include "Brantle/Windows/WindowWrites.h"

namespace brantle {

bool WindowWrites::sameSize(const base::Rect& a, const base::Rect& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

bool WindowWrites::place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target) const
{
    if (!frame || !sameSize(*frame, target))
        return window.setFrame(target);
    if (!m_ax.set(window.element(), platform::AXAttribute::position, target.origin).timedOut)
        return true;
    m_backoff.timedOut(window.pid());
    return false;
}

std::vector<AXWindow::FrameResult> WindowWrites::placeAll(std::span<const Move> moves)
{
    std::vector<AXWindow::FrameChange> changes;
    changes.reserve(moves.size());
    for (const Move& move : moves) {
        const bool resize = !move.frame || !sameSize(*move.frame, move.target);
        changes.push_back({ move.window, move.target.origin, resize ? std::optional(move.target.size) : std::nullopt });
    }
    return AXWindow::setFrames(changes);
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
    if (call.timedOut)
        m_backoff.timedOut(window.pid());
    return call.error == platform::AXError::success;
}

} // namespace brantle
