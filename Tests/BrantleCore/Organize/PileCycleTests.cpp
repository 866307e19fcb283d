/*
 * Checks how repeated presses step through a pile of windows. sync brings the kept order in line
 * with the present members and turns it until the window in front comes first; next then turns it
 * by one place and returns the window that has come to the start. Both work on the same order, and
 * sync has to run first, or next would step from a front that may be out of date.
 */
#include "BrantleCore/Organize/PileCycle.h"

#include "Base/Json.h"
#include "BrantleCore/WindowIds.h"

#include <gtest/gtest.h>

#include <algorithm>

using base::WindowId;
using brantle::PileCycle;

TEST(PileCycle, SyncMergesTheCurrentIdsAndRotatesToTheFront)
{
    struct Row {
        const char* name;
        std::vector<WindowId> order, current;
        std::optional<WindowId> front;
        std::vector<WindowId> expected;
    };
    // The merge comes before the turn. From 1, 2, 3 and the members 3, 4, 1, window 2 drops out, 1
    // and 3 keep their old order and 4 goes to the end, giving 1, 3, 4. With 4 in front this turns
    // into 4, 1, 3. The order of the members counts only for ids that are new to the cycle.
    const Row rows[] = {
        { "gone ids drop, new ids append", ids({ 1, 2, 3 }), ids({ 3, 4, 1 }), std::nullopt, ids({ 1, 3, 4 }) },
        { "front rotates to the start", ids({ 1, 2, 3 }), ids({ 3, 4, 1 }), WindowId { 4 }, ids({ 4, 1, 3 }) },
        { "front already first", ids({ 1, 2 }), ids({ 1, 2 }), WindowId { 1 }, ids({ 1, 2 }) },
        { "front not among the ids leaves the order unrotated", ids({ 1, 2, 3 }), ids({ 1, 2, 3 }), WindowId { 9 },
            ids({ 1, 2, 3 }) },
        { "empty cycle takes the pile order", {}, ids({ 5, 3, 4 }), std::nullopt, ids({ 5, 3, 4 }) },
        { "a repeated id is taken once", {}, ids({ 5, 5, 3 }), std::nullopt, ids({ 5, 3 }) },
        { "empty pile empties the cycle", ids({ 1, 2 }), {}, std::nullopt, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PileCycle cycle(row.order);
        cycle.sync(row.current, row.front);
        EXPECT_EQ(cycle.order, row.expected);
    }
}

TEST(PileCycle, NextRotatesAndReturnsTheNewFront)
{
    struct Row {
        const char* name;
        std::vector<WindowId> order;
        PileCycle::Direction direction;
        std::optional<WindowId> result;
        std::vector<WindowId> after;
    };
    // Forwards sends the first id to the end and backwards brings the last one to the start, so
    // one undoes the other. An empty order has no front to return and stays empty.
    const Row rows[] = {
        { "forwards", ids({ 5, 6, 7 }), PileCycle::Direction::forwards, WindowId { 6 }, ids({ 6, 7, 5 }) },
        { "backwards", ids({ 5, 6, 7 }), PileCycle::Direction::backwards, WindowId { 7 }, ids({ 7, 5, 6 }) },
        { "a single window stays", ids({ 9 }), PileCycle::Direction::forwards, WindowId { 9 }, ids({ 9 }) },
        { "empty gives none", {}, PileCycle::Direction::backwards, std::nullopt, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PileCycle cycle(row.order);
        EXPECT_EQ(cycle.next(row.direction), row.result);
        EXPECT_EQ(cycle.order, row.after);
    }
}

TEST(PileCycle, RepeatedSyncAndNextWalksTheWholePile)
{
    // What the organize controller does on each press: sync with the member in
    // front first, then step.
    PileCycle cycle;
    std::vector<WindowId> members = ids({ 1, 2, 3 });
    std::vector<WindowId> seen;
    for (int press = 0; press < 3; ++press) {
        // The first press starts at 1, 2, 3 and gives 2, which the rotation below puts in front of
        // the members. The second press therefore starts from 2 and gives 3, and the third gives
        // 1.
        cycle.sync(members, members.front());
        const auto next = cycle.next(PileCycle::Direction::forwards);
        // An empty result would make the dereference below undefined, so the test stops here
        // instead.
        ASSERT_TRUE(next);
        seen.push_back(*next);
        // The window brought forward is now the front member.
        std::rotate(members.begin(), std::find(members.begin(), members.end(), *next), members.end());
    }
    EXPECT_EQ(seen, ids({ 2, 3, 1 }));
}

TEST(PileCycle, JsonRoundTripAndStrictDecoding)
{
    const PileCycle cycle(ids({ 3, 1, 18446744073709551615ull }));
    const auto decoded = PileCycle::fromJson(cycle.toJson());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, cycle);
    // Each text is valid JSON, so the parse result can be dereferenced and the refusal comes from
    // decoding. The order is missing, holds a negative id, holds an id as text, or is not a list.
    for (const char* bad : { "{}", R"({"order": [-1]})", R"({"order": ["1"]})", R"({"order": 1})" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PileCycle::fromJson(*base::json::parse(bad)).ok());
    }
}
