/*
 * Checks which live windows may be learned after a tidy. The ledger records a configuration and a
 * target frame per window in begin; learnable then passes everything in that configuration, but
 * elsewhere holds back windows still at their target.
 */
#include "BrantleCore/Restore/TidyLedger.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::TidyLedger;
using velmor::DisplayMemory;
using velmor::WindowSignature;

namespace {

const std::string laptop = "B@0,0,1440x900";
const std::string docked = "A@0,0,2560x1440|B@2560,0,1440x900";
const Rect tidyTarget { 0, 0, 720, 450 };

DisplayMemory::LiveWindows snapshot(std::initializer_list<std::pair<std::uint64_t, std::optional<Rect>>> windows)
{
    DisplayMemory::LiveWindows live;
    for (const auto& [id, frame] : windows)
        live.emplace(WindowId { id }, DisplayMemory::Live(WindowSignature("com.a", "w" + std::to_string(id)), frame));
    return live;
}

} // namespace

TEST(TidyLedger, BeginWithoutTargetsLeavesNoConfiguration)
{
    TidyLedger ledger;
    ledger.begin(laptop, {});
    // With no targets the configuration stays unset although one was passed, so learnable lets
    // every window through.
    EXPECT_FALSE(ledger.config);
    const auto live = snapshot({ { 1, tidyTarget } });
    EXPECT_EQ(ledger.learnable(live, docked), live);

    ledger.begin(laptop, { { WindowId { 1 }, tidyTarget } });
    EXPECT_EQ(ledger.config, laptop);
    ledger.clear();
    EXPECT_EQ(ledger, TidyLedger {});
}

TEST(TidyLedger, HoldsBackWindowsStillAtTheirTidyTargetInOtherConfigurations)
{
    TidyLedger ledger;
    ledger.begin(
        laptop, { { WindowId { 1 }, tidyTarget }, { WindowId { 2 }, tidyTarget }, { WindowId { 3 }, tidyTarget } });
    const auto live = snapshot({
        { 1, tidyTarget.offsetBy(1, 0) }, // 1 point away: still where the tidy put it
        { 2, tidyTarget.offsetBy(0, 3) }, // 3 points away: the user moved it
        { 3, std::nullopt }, // frame unknown
        { 4, tidyTarget }, // never tidied
    });

    EXPECT_EQ(ledger.learnable(live, laptop), live); // the tidy's own configuration learns everything
    TidyLedger composed;
    // Uses the same targets, so window 1 would be held back if the two spellings were taken for
    // different configurations.
    composed.begin("\u00c9cran@0,0,1440x900", ledger.targets);
    EXPECT_EQ(composed.learnable(live, "E\u0301cran@0,0,1440x900"), live); // the same key, decomposed
    // One point off still counts as at the target and three points do not. A window with an
    // unknown frame passes, as does one without a target.
    const auto learned = ledger.learnable(live, docked);
    EXPECT_FALSE(learned.contains(WindowId { 1 }));
    EXPECT_TRUE(learned.contains(WindowId { 2 }));
    EXPECT_TRUE(learned.contains(WindowId { 3 }));
    EXPECT_TRUE(learned.contains(WindowId { 4 }));
}
