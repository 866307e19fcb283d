/*
 * Computes a deadline that later answers push back, up to a fixed cap.
 */
#include "Platform/AnswerWait.h"

#include <algorithm>

namespace platform {

AnswerWait::AnswerWait(double start, std::size_t awaited)
    : m_start(start)
    , m_awaited(awaited)
    , m_last(start)
{
}

void AnswerWait::answered(double at)
{
    ++m_answered;
    m_last = std::max(m_last, at);
}

double AnswerWait::endsAt() const
{
    const double longest = m_start + quiet + perWindow * static_cast<double>(m_awaited);
    // With ten windows from 0, a last answer at 0.3 gives 0.4, not 0.5.
    return std::min(m_last + quiet, longest);
}

} // namespace platform
