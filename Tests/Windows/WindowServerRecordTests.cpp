/*
 * Feeds one list of window server records to WindowScanner::trustedRecords and checks that only
 * the three well-formed ones come back, in their original order.
 */
#include "Brantle/Windows/WindowScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using base::ProcessId;
using base::Rect;
using base::WindowNumber;
using brantle::CGWindowRecord;
using brantle::WindowScanner;
using platform::WindowServerRecord;

TEST(WindowServerRecords, MalformedRecordsAmongGoodOnesAreSkipped)
{
    const Rect bounds(10, 20, 300, 200);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each rejected record breaks just one field, so a missing check shows up as an extra result.
    // Pids must fit a signed 32-bit integer: 1 << 31 is one above the maximum and -(1 << 31) - 1
    // one below the minimum. Window numbers must fit an unsigned one: 1 << 32 is one above
    // 0xFFFFFFFF.
    const std::vector<WindowServerRecord> records = {
        { .layer = 0, .pid = 100, .number = 1, .bounds = bounds },
        { .layer = std::nullopt, .pid = 100, .number = 2, .bounds = bounds }, // no layer
        { .layer = 25, .pid = 100, .number = 3, .bounds = bounds }, // a panel or menu
        { .layer = 0, .pid = std::nullopt, .number = 4, .bounds = bounds },
        { .layer = 0, .pid = std::int64_t { 1 } << 31, .number = 5, .bounds = bounds }, // pid too large
        { .layer = 0, .pid = -(std::int64_t { 1 } << 31) - 1, .number = 6, .bounds = bounds },
        { .layer = 0, .pid = 100, .number = std::nullopt, .bounds = bounds },
        { .layer = 0, .pid = 100, .number = std::int64_t { 1 } << 32, .bounds = bounds }, // number too large
        { .layer = 0, .pid = 100, .number = -1, .bounds = bounds },
        { .layer = 0, .pid = 100, .number = 10, .bounds = std::nullopt },
        { .layer = 0, .pid = 100, .number = 11, .bounds = Rect(nan, 0, 10, 10) },
        { .layer = 0, .pid = 200, .number = 0xFFFFFFFF, .bounds = Rect(-5, -5, 50, 50) },
        { .layer = 0, .pid = -(std::int64_t { 1 } << 31), .number = 0, .bounds = bounds },
    };
    // The extremes 0, 0xFFFFFFFF and the smallest 32-bit pid are kept, so these limits are
    // inclusive. A negative origin is no reason to drop a record.
    const std::vector<CGWindowRecord> expected = {
        { WindowNumber { 1 }, ProcessId { 100 }, bounds, true },
        { WindowNumber { 0xFFFFFFFF }, ProcessId { 200 }, Rect(-5, -5, 50, 50), true },
        { WindowNumber { 0 }, ProcessId { std::numeric_limits<std::int32_t>::min() }, bounds, true },
    };
    EXPECT_EQ(WindowScanner::trustedRecords(records), expected);
}
