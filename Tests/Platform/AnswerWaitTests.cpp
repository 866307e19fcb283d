#include "Platform/AnswerWait.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::AnswerWait;

struct End {
    double at = 0;
    std::size_t heard = 0; // answers that came before it
};

// When a wait that began at 10 for `awaited` windows is over, given the times
// its answers came.
End endOf(std::size_t awaited, const std::vector<double>& answers)
{
    AnswerWait wait(10, awaited);
    End end { 10, 0 };
    for (double at : answers) {
        if (wait.isOver(at))
            break;
        wait.answered(at);
        end = { at, end.heard + 1 };
    }
    if (!wait.isDone())
        end.at = wait.endsAt();
    return end;
}

TEST(AnswerWait, RunsOnWhileAnswersKeepComing)
{
    struct Row {
        const char* name;
        std::size_t awaited;
        std::vector<double> answers;
        double ends;
        std::size_t heard;
    };
    const Row rows[] = {
        { "no answer at all", 3, {}, 10.2, 0 },
        { "every answer at once", 2, { 10.001, 10.002 }, 10.002, 2 },
        // Regression: a window manager that answers 150 windows one after
        // another, 2 ms apart, was cut off after the first hundred.
        { "150 windows 2 ms apart", 150,
            [] {
                std::vector<double> at;
                for (int i = 1; i <= 150; ++i)
                    at.push_back(10 + 0.002 * i);
                return at;
            }(),
            10.3, 150 },
        { "a gap of 0.2 s ends it", 10, { 10.1, 10.3, 10.35 }, 10.3, 1 },
        { "a gap just under 0.2 s does not", 3, { 10.05, 10.249, 10.25 }, 10.25, 3 },
        { "answers 0.19 s apart end with the longest wait", 3, { 10.19, 10.38, 10.57 }, 10.26, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const End end = endOf(row.awaited, row.answers);
        EXPECT_DOUBLE_EQ(end.at, row.ends);
        EXPECT_EQ(end.heard, row.heard);
    }
}

} // namespace
