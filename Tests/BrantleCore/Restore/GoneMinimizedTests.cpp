#include "BrantleCore/Restore/GoneMinimized.h"

#include <gtest/gtest.h>

using base::WindowId;
using brantle::GoneMinimized;

namespace {
constexpr WindowId w1 { 1 }, w2 { 2 }, w3 { 3 };
const std::string docked = "A@0,0,2560x1440|B@-1440,0,1440x900";
const std::string laptop = "B@0,0,1440x900";
} // namespace

TEST(GoneMinimized, DueGivesTheWindowsWaitingForTheConfiguration)
{
    GoneMinimized gone;
    EXPECT_TRUE(gone.isEmpty());
    gone.note({ w1, w2 }, docked);
    gone.note({ w3 }, laptop);
    EXPECT_EQ(gone.due(docked), (std::set { w1, w2 }));
    EXPECT_EQ(gone.due(laptop), (std::set { w3 }));
    EXPECT_TRUE(gone.due("other").empty());

    gone.note({ w2 }, laptop); // noting again replaces the key
    EXPECT_EQ(gone.due(docked), (std::set { w1 }));
    EXPECT_EQ(gone.due(laptop), (std::set { w2, w3 }));

    // Keys compare as Unicode texts: a decomposed spelling names the same configuration.
    gone.note({ w1 }, "\u00c9cran@0,0,1440x900");
    EXPECT_EQ(gone.due("E\u0301cran@0,0,1440x900"), (std::set { w1 }));

    gone.done({ w1, WindowId { 99 } });
    EXPECT_TRUE(gone.due(docked).empty());
    EXPECT_FALSE(gone.isEmpty());
}

TEST(GoneMinimized, SyncForgetsClosedAndUnminimizedWindows)
{
    GoneMinimized gone;
    gone.note({ w1, w2, w3 }, docked);
    // w1: still live and minimized; w2: the user unminimized it; w3: closed.
    gone.sync({ w1, w2 }, { w1, w3 });
    EXPECT_EQ(gone.due(docked), (std::set { w1 }));
}
