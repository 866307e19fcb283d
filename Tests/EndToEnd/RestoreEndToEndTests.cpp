// The restore road on a real X server: a monitor goes, its windows are tidied
// onto the remaining one, the monitor comes back, every window goes back; when
// the monitor at the left goes, the primary's windows keep their places; and
// under i3 tiling the settle checks leave refused windows alone.

#include "RestoreDesk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace endtoend {
namespace {

TEST(RestoreEndToEnd, WindowsOfADetachedMonitorComeBackWhenItIsReattached)
{
    struct Row {
        const char* name;
        RestoreDesk::Edids edids;
    };
    const Row rows[] = {
        { "monitors without EDIDs", RestoreDesk::Edids::none },
        // The one that stayed used to take another id when its twin went, so
        // the program took it for gone too and tidied its windows with those of
        // the one that went.
        { "twin monitors, reporting one EDID, serial and all", RestoreDesk::Edids::twins },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        constexpr int windows = 12;
        std::string failure;
        const std::unique_ptr<RestoreDesk> desk
            = RestoreDesk::open(windows, &failure, 2, RestoreDesk::Layout::secondRight, row.edids);
        ASSERT_NE(desk, nullptr) << failure;
        const std::string both = desk->key();
        desk->restorer->start();

        // Learned: a snapshot 2 s after the start, committed 3 s later and written 2 s after that.
        ASSERT_TRUE(waitUntil([&] { return desk->savedMemory().entries(both).size() == windows; }, 20))
            << joined(desk->traced());

        ASSERT_TRUE(desk->detachSecond());
        const std::string alone = desk->key();
        ASSERT_NE(alone, both);
        const std::string primaryId = alone.substr(0, alone.find('@'));
        EXPECT_TRUE(both.starts_with(primaryId + "@") || both.find("|" + primaryId + "@") != std::string::npos)
            << "the primary keeps its id: " << both << " -> " << alone;
        ASSERT_TRUE(waitUntil([&] { return desk->traces("restore (displayChange) on " + alone); }, 20))
            << joined(desk->traced());
        // The second monitor's windows now lie on the first; the first's stay where they were.
        const Rect primary(0, 0, RestoreDesk::primaryWidth, RestoreDesk::primaryHeight);
        for (std::size_t i = windows / 2; i < windows; ++i) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto frame = desk->frame(i);
                    return frame && primary.intersection(*frame) == *frame;
                },
                5))
                << "window " << i << " at " << desk->frame(i).value_or(Rect());
        }
        for (std::size_t i = 0; i < windows / 2; ++i) {
            EXPECT_TRUE(desk->settlesAt(i, desk->homes[i]))
                << "window " << i << " at " << desk->frame(i).value_or(Rect()) << ", was " << desk->homes[i];
        }

        ASSERT_TRUE(desk->attachSecond());
        ASSERT_EQ(desk->key(), both);
        ASSERT_TRUE(waitUntil([&] { return desk->traces("restore (displayChange) on " + both); }, 20))
            << joined(desk->traced());
        for (std::size_t i = 0; i < windows; ++i) {
            EXPECT_TRUE(desk->settlesAt(i, desk->homes[i]))
                << "window " << i << " at " << desk->frame(i).value_or(Rect()) << ", was " << desk->homes[i];
        }

        // The road, in order. (The outcome of each move is read back at once;
        // the window manager may not have moved the window yet.)
        std::vector<std::string> road;
        std::size_t moves = 0;
        for (const std::string& line : desk->traced()) {
            if (line.starts_with("displays settled: ") || line.starts_with("unplug tidy: ")
                || line.starts_with("restore (displayChange) on ") || line.starts_with("freeze: "))
                road.push_back(line);
            else if (line.starts_with("restore ") && line.find(" -> ") != std::string::npos)
                ++moves;
        }
        const std::string half = std::to_string(windows / 2);
        ASSERT_EQ(road.size(), 8u) << joined(desk->traced());
        EXPECT_EQ(road[0], "freeze: displayChange");
        EXPECT_EQ(road[1], "displays settled: " + both + " -> " + alone);
        EXPECT_TRUE(road[2].starts_with("unplug tidy: " + half + " windows tidied into ")) << road[2];
        EXPECT_TRUE(road[3].starts_with("restore (displayChange) on " + alone + ": ")) << road[3];
        EXPECT_EQ(road[4], "freeze: displayChange");
        EXPECT_EQ(road[5], "displays settled: " + alone + " -> " + both);
        EXPECT_EQ(road[6],
            "unplug tidy: 0 windows tidied into 0 areas, " + std::to_string(windows) + " kept remembered spots");
        EXPECT_TRUE(road[7].starts_with("restore (displayChange) on " + both + ": ")) << road[7];
        EXPECT_EQ(moves, static_cast<std::size_t>(windows))
            << "each of the second monitor's windows moved there and back";
    }
}

// The primary at the right of the second monitor: when the second goes, the
// primary moves to the root origin and the window manager keeps the windows'
// root coordinates, which used to leave the primary's windows 2,560 px right
// of their places, most of them past its right edge.
TEST(RestoreEndToEnd, WindowsOfThePrimaryKeepTheirPlacesWhenTheMonitorAtTheLeftGoes)
{
    constexpr int windows = 12;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windows, &failure, 2, RestoreDesk::Layout::secondLeft);
    ASSERT_NE(desk, nullptr) << failure;
    const std::string both = desk->key();
    desk->restorer->start();
    ASSERT_TRUE(waitUntil([&] { return desk->savedMemory().entries(both).size() == windows; }, 20))
        << joined(desk->traced());

    ASSERT_TRUE(desk->detachSecond());
    const std::string alone = desk->key();
    ASSERT_TRUE(waitUntil([&] { return desk->traces("restore (displayChange) on " + alone); }, 20))
        << joined(desk->traced());
    for (std::size_t i = 0; i < windows / 2; ++i)
        EXPECT_TRUE(desk->settlesAt(i, desk->homes[i]))
            << "window " << i << " at " << desk->frame(i).value_or(Rect()) << ", was " << desk->homes[i] << "\n"
            << joined(desk->traced());

    ASSERT_TRUE(desk->attachSecond());
    ASSERT_EQ(desk->key(), both);
    ASSERT_TRUE(waitUntil([&] { return desk->traces("restore (displayChange) on " + both); }, 20))
        << joined(desk->traced());
    for (std::size_t i = 0; i < windows; ++i)
        EXPECT_TRUE(desk->settlesAt(i, desk->homes[i]))
            << "window " << i << " at " << desk->frame(i).value_or(Rect()) << ", was " << desk->homes[i];
}

// Regression: under i3 tiling a restore's windows were all refused, and the
// settle checks at 2, 5 and 10 s wrote every one of them again and traced it
// "moved again", though none had moved since.
TEST(RestoreEndToEnd, UnderTiledI3ARefusedRestoreWritesNothingAfterItsBatch)
{
    constexpr int windows = 4;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windows, &failure, 2, RestoreDesk::Layout::secondRight,
        RestoreDesk::Edids::none, testsupport::WindowManager::i3);
    ASSERT_NE(desk, nullptr) << failure;
    const std::string key = desk->key();
    desk->restorer->start();
    ASSERT_TRUE(waitUntil([&] { return desk->savedMemory().entries(key).size() == windows; }, 20))
        << joined(desk->traced());

    // Tiled (the test configuration floats every window), and restored before
    // the tiles are learned: i3 takes no frame write for a tiled window.
    ASSERT_EQ(desk->server().run({ "i3-msg", "[class=\".*\"] floating disable" }), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (std::size_t i = 0; i < windows; ++i) {
                if (const auto now = desk->frame(i); !now || near(*now, desk->homes[i], 2))
                    return false;
            }
            return true;
        },
        5));
    desk->restorer->request(brantle::RestoreTrigger::manual);
    ASSERT_TRUE(waitUntil([&] { return desk->traces("restore (manual) on " + key + ": "); }, 20))
        << joined(desk->traced());
    const std::vector<std::string> judged = desk->traced();
    EXPECT_TRUE(std::ranges::any_of(judged, [](const std::string& line) {
        return line.ends_with(": refused, did not move");
    })) << joined(judged);
    ASSERT_TRUE(waitUntil([&] { return desk->traces("settle: done"); }, 20)) << joined(desk->traced());
    for (const std::string& line : desk->traced())
        EXPECT_EQ(line.find(" moved again to "), std::string::npos) << line;
}

} // namespace
} // namespace endtoend
