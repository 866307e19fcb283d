/*
 * Checks the record of windows whose restore was declined. As long as such a window stays where it
 * was, its frame must not be learned for either of the two configurations involved. decline notes
 * the frame and both configurations. learnable filters a present snapshot and also releases the
 * windows that have moved, so it changes the record, while unheld filters a past snapshot and
 * releases none.
 */
#include "BrantleCore/Restore/DeclinedRestore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using base::Rect;
using base::WindowId;
using brantle::DeclinedRestore;
using velmor::DisplayMemory;
using velmor::WindowSignature;

namespace {

const std::string heldLaptopKey = "B@0,0,1440x900";
const std::string heldDockedKey = "A@0,0,2560x1440|B@2560,0,1440x900";
const std::string heldElsewhereKey = "C@0,0,1920x1080";
// On the laptop display, which is 1440 wide, a window starting at 1360 shows only its leftmost 80
// points.
const Rect heldParked { 1360, 100, 800, 600 };

// Each title is made from the id, so no two windows in a snapshot share a signature.
DisplayMemory::LiveWindows heldSnapshot(std::initializer_list<std::pair<std::uint64_t, std::optional<Rect>>> windows)
{
    DisplayMemory::LiveWindows live;
    for (const auto& [id, frame] : windows)
        live.emplace(WindowId { id }, DisplayMemory::Live(WindowSignature("com.a", "w" + std::to_string(id)), frame));
    return live;
}

std::vector<std::uint64_t> learnedIds(const DisplayMemory::LiveWindows& windows)
{
    std::vector<std::uint64_t> result;
    for (const auto& [id, live] : windows)
        result.push_back(base::raw(id));
    return result;
}

} // namespace

TEST(DeclinedRestore, AHeldWindowIsLeftOutOfBothConfigurationsUntilItMoves)
{
    struct Row {
        const char* name;
        std::string config;
        std::optional<Rect> frame;
        std::vector<std::uint64_t> learned;
        bool stillHeld;
    };
    // Window 2 was not declined and is learned in every row. An offset of 2 points still counts as
    // the held place, and 3 points release the window. Being learned and being released are
    // separate: in a third configuration, or without a frame to compare, window 1 is learned but
    // stays held.
    const Row rows[] = {
        { "where it was declined, in the configuration it was for", heldLaptopKey, heldParked, { 2 }, true },
        { "where it was declined, in the configuration it came from", heldDockedKey, heldParked, { 2 }, true },
        { "in another configuration it is learned", heldElsewhereKey, heldParked, { 1, 2 }, true },
        { "2 points off still counts as not moved", heldLaptopKey, heldParked.offsetBy(2, -2), { 2 }, true },
        { "moved by the user: learned and released", heldLaptopKey, heldParked.offsetBy(3, 0), { 1, 2 }, false },
        { "resized by the user: learned and released", heldDockedKey, Rect(1360, 100, 700, 600), { 1, 2 }, false },
        { "without a frame it is not released", heldLaptopKey, std::nullopt, { 1, 2 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeclinedRestore declined;
        // The docked setup is the one the window came from and the laptop setup the one it was to
        // be restored for.
        declined.decline({ { WindowId { 1 }, heldParked } }, heldDockedKey, heldLaptopKey);
        EXPECT_EQ(
            learnedIds(declined.learnable(heldSnapshot({ { 1, row.frame }, { 2, Rect(0, 0, 500, 400) } }), row.config)),
            row.learned);
        // Looked at only after learnable has run, since that call is what releases a moved window.
        EXPECT_EQ(declined.windows.contains(WindowId { 1 }), row.stillHeld);
    }
}

TEST(DeclinedRestore, ASecondDeclineKeepsTheConfigurationsAndTakesTheNewFrame)
{
    DeclinedRestore declined;
    declined.decline({ { WindowId { 1 }, heldParked } }, heldDockedKey, heldLaptopKey);
    const Rect shifted = heldParked.offsetBy(1920, 0);
    // The configurations are passed the other way round this time. The held pair stays in its
    // first order and only the frame is replaced.
    declined.decline({ { WindowId { 1 }, shifted } }, heldLaptopKey, heldDockedKey);
    EXPECT_EQ(
        declined.windows.at(WindowId { 1 }), (DeclinedRestore::Held { shifted, { heldDockedKey, heldLaptopKey } }));
    // Measured against the first frame, the window would be 1920 points off and count as moved. It
    // is left out because the second decline updated the frame.
    EXPECT_TRUE(declined.learnable(heldSnapshot({ { 1, shifted } }), heldLaptopKey).empty());
    declined.clear();
    EXPECT_EQ(declined, DeclinedRestore {});
}

TEST(DeclinedRestore, ARolledBackSnapshotLeavesOutTheHeldWindowsWithoutReleasingAny)
{
    DeclinedRestore declined;
    declined.decline({ { WindowId { 1 }, heldParked }, { WindowId { 2 }, heldParked } }, heldDockedKey, heldLaptopKey);
    // Window 1 is at its held frame, window 2 is held but was elsewhere at that time, and window 3
    // was not declined. For the laptop setup only window 1 is left out, and for a setup outside
    // the held pair nothing is.
    const auto earlier = heldSnapshot({ { 1, heldParked }, { 2, Rect(0, 0, 500, 400) }, { 3, heldParked } });
    EXPECT_EQ(learnedIds(declined.unheld(earlier, heldLaptopKey)), (std::vector<std::uint64_t> { 2, 3 }));
    EXPECT_EQ(learnedIds(declined.unheld(earlier, heldElsewhereKey)), (std::vector<std::uint64_t> { 1, 2, 3 }));
    EXPECT_EQ(declined.windows.size(), 2u) << "an earlier frame says nothing about a move since";
}
