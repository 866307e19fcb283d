/*
 * Paces preview captures and checks whether a captured size still fits. noteActivity() opens a
 * burst, due() computes its capture time and decision() compares that with the clock without
 * changing anything. request() is the direct route and calls began() itself; a caller acting on
 * decision() must call it. finished() must follow each capture, or later requests only queue.
 */
#include "VelmorCore/Stages/PreviewPacing.h"

#include <algorithm>
#include <cmath>

namespace velmor {

using base::Date;
using Decision = PreviewRefresh::Decision;
using Request = PreviewRefresh::Request;

void PreviewRefresh::noteActivity(Date at, Change change)
{
    m_lastActivity = at;
    if (!m_activeSince)
        m_activeSince = at;
    if (change == Change::structural)
        m_structural = true;
}

std::optional<Date> PreviewRefresh::due() const
{
    if (!m_activeSince)
        return std::nullopt;
    // Each new activity pushes the settle time back, but maxWait from the start of the burst caps
    // the delay.
    const Date first = std::min(m_lastActivity + settle, *m_activeSince + maxWait);
    const double gap = m_structural ? dedupe : m_watched ? minGap : unwatchedGap;
    return std::max(first, m_lastShot + gap);
}

Decision PreviewRefresh::decision(Date now) const
{
    const auto when = due();
    // An activity dated before the last shot is already covered by it.
    if (!when || m_lastActivity < m_lastShot)
        return Decision::idle();
    if (*when <= now + earlyFire)
        return Decision::capture();
    return Decision::wait(*when);
}

Request PreviewRefresh::request(Date now)
{
    if (m_inFlight) {
        // Repeated requests keep the first queue time.
        if (!m_queuedAt)
            m_queuedAt = now;
        return Request::queue;
    }
    if (now - m_lastShot < dedupe)
        return Request::skip;
    began(now);
    return Request::capture;
}

void PreviewRefresh::began(Date at)
{
    m_inFlight = true;
    // Gaps count from the start of a capture, not its end.
    m_lastShot = at;
    m_activeSince.reset();
    m_structural = false;
}

bool PreviewRefresh::finished()
{
    m_inFlight = false;
    // Must be read before the reset below; a request queued within dedupe of the start needs no
    // second capture.
    const bool again = m_queuedAt && *m_queuedAt - m_lastShot >= dedupe;
    m_queuedAt.reset();
    return again;
}

void PreviewRefresh::switched()
{
    // m_lastShot stays, so the gap still applies after a switch.
    m_activeSince.reset();
    m_structural = false;
}

bool PreviewFit::fits(std::optional<base::Size> captured, base::Size current)
{
    return captured && std::fabs(captured->width - current.width) <= tolerance
        && std::fabs(captured->height - current.height) <= tolerance;
}

void PrintTo(const Decision& decision, std::ostream* os)
{
    switch (decision.kind) {
    case Decision::Kind::wait:
        *os << "wait(until: " << decision.until.value_or(Date()) << ")";
        return;
    case Decision::Kind::idle:
        *os << "idle";
        return;
    case Decision::Kind::capture:
        *os << "capture";
        return;
    }
}

void PrintTo(Request request, std::ostream* os)
{
    switch (request) {
    case Request::capture:
        *os << "capture";
        return;
    case Request::skip:
        *os << "skip";
        return;
    case Request::queue:
        *os << "queue";
        return;
    }
}

} // namespace velmor
