#pragma once
// How long a batch of frame writes waits for the window manager's answers
// (`Accessibility::setFrames`): as long as they keep coming. A window manager
// answers one window after another (openbox: 1.3 to 2.9 ms a window), so one
// deadline for the whole batch cut off its last windows, which then read as
// if they had refused. The wait ends once every window has answered, or once
// `quiet` seconds pass without a new answer, and never later than `quiet` plus
// `perWindow` for each window it awaits.
//
// Pure: times are seconds on any clock that does not run back; the caller
// waits and tells it of each answer.

#include <cstddef>

namespace platform {

class AnswerWait {
public:
    // Seconds without a new answer that end the wait (from the start until the first one).
    static constexpr double quiet = 0.2;
    // Seconds the longest wait grows by for each window awaited.
    static constexpr double perWindow = 0.02;

    AnswerWait(double start, std::size_t awaited);

    // One more window answered (or went) at `at`.
    void answered(double at);
    // Every window awaited has answered.
    bool isDone() const { return m_answered >= m_awaited; }
    // When the wait ends unless another answer comes first.
    double endsAt() const;
    bool isOver(double now) const { return isDone() || now >= endsAt(); }

private:
    double m_start;
    std::size_t m_awaited;
    std::size_t m_answered = 0;
    double m_last; // the last answer, or the start
};

} // namespace platform
