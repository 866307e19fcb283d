// The organize road on a real X server: five applications with four windows
// each over two monitors are organized into their applications' areas, and
// undo puts every window back.

#include "RestoreDesk.h"

#include "Brantle/App/Organizer.h"

#include <gtest/gtest.h>

namespace endtoend {
namespace {

using brantle::Organizer;

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The window of the latest scan that shows `element`.
const brantle::ScannedWindow* scanned(brantle::Restorer& restorer, const platform::ElementRef& element)
{
    for (const auto& [id, window] : restorer.list().latest)
        if (window.window.element() == element)
            return &window;
    return nullptr;
}

TEST(OrganizeEndToEnd, EveryWindowLandsInItsApplicationsAreaAndUndoPutsEveryOneBack)
{
    constexpr int apps = 5;
    constexpr int windows = apps * 4;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windows, &failure, apps);
    ASSERT_NE(desk, nullptr) << failure;
    desk->restorer->prefs().setPlannerSeen(true);
    desk->restorer->start();
    const std::shared_ptr<Organizer> organizer = Organizer::create(desk->restorer);
    ASSERT_TRUE(waitUntil([&] { return desk->restorer->canOrganize(); }, 10));

    organizer->requestOrganize(Organizer::Source::menu);
    ASSERT_TRUE(waitUntil([&] { return organizer->lastRun() && !organizer->busy(); }, 20)) << joined(desk->traced());
    ASSERT_TRUE(organizer->plan());
    const brantle::OrganizePlan& plan = *organizer->plan();
    EXPECT_TRUE(desk->traces("auto-organize: " + std::to_string(plan.areas.size()) + " areas on 2 displays, "))
        << joined(desk->traced());
    for (std::size_t i = 0; i < windows; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        const brantle::ScannedWindow* window = scanned(*desk->restorer, desk->element(i));
        ASSERT_NE(window, nullptr);
        const auto target = plan.targets.find(window->id);
        ASSERT_NE(target, plan.targets.end());
        const auto area = plan.areaForApp(window->signature.bundleID);
        ASSERT_TRUE(area);
        EXPECT_TRUE(plan.areas[*area].frame.contains(target->second));
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto frame = desk->frame(i);
                return frame && near(*frame, target->second, 2);
            },
            5))
            << "at " << desk->frame(i).value_or(Rect()) << ", planned " << target->second;
    }

    bool undone = false;
    organizer->undo([&] { undone = true; });
    ASSERT_TRUE(waitUntil([&] { return undone; }, 20)) << joined(desk->traced());
    EXPECT_TRUE(desk->traces("auto-organize undo: ")) << joined(desk->traced());
    for (std::size_t i = 0; i < windows; ++i) {
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto frame = desk->frame(i);
                return frame && near(*frame, desk->homes[i], 2);
            },
            5))
            << "window " << i << " at " << desk->frame(i).value_or(Rect()) << ", was " << desk->homes[i];
    }
}

} // namespace
} // namespace endtoend
