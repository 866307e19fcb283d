/*
 * Turns the platform's screens into an ordered list of displays, from which the keys, name, frames
 * and ids are derived on demand. The work is done in `from`; `current` only supplies the screens
 * and the two id lookups. The vectors of frames, visible frames, homes and mappings keep the order
 * of `displays`, so the same index means the same display in each.
 */
#include "Brantle/Windows/DisplaySetup.h"

#include "BrantleCore/Restore/SetupName.h"
#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Geometry/Geometry.h"

#include <algorithm>

namespace brantle {

DisplaySetup DisplaySetup::current(platform::Screens& screens)
{
    return from(
        screens.screens(), [&](std::uint32_t number) { return screens.uuid(number); },
        [&](std::uint32_t number) { return screens.formerUuid(number); });
}

DisplaySetup DisplaySetup::from(
    const std::vector<platform::Screen>& screens, const Uuids& uuid, const Uuids& formerUuid)
{
    DisplaySetup setup;
    // No screens give an empty setup; going on would read front() and begin() + 1 of an empty
    // list.
    if (screens.empty())
        return setup;
    // The primary holds the global origin; its height turns bottom-left
    // rectangles into top-left ones.
    const double primaryHeight = screens.front().frame.height();
    // Pointers into the caller's vector, valid for this call, so that sorting moves no screens.
    std::vector<const platform::Screen*> ordered;
    for (const platform::Screen& screen : screens)
        ordered.push_back(&screen);
    // The primary stays first even when another display lies to its left: left edges 0 (primary),
    // 1920 and -1280 come out as 0, -1280, 1920. Displays with equal left edges keep the
    // platform's order.
    std::stable_sort(ordered.begin() + 1, ordered.end(),
        [](const platform::Screen* a, const platform::Screen* b) { return a->frame.minX() < b->frame.minX(); });
    for (const platform::Screen* screen : ordered) {
        // With a primary 1080 high, a screen 900 high whose bottom edge is at 180 has its top at
        // 1080 - (180 + 900) = 0 after the flip. A screen without a number gets neither id.
        // `formerUuid` may be left out, and calling an empty std::function would throw, hence its
        // test; `uuid` must be callable.
        setup.displays.push_back(Display {
            .id = screen->displayNumber ? uuid(*screen->displayNumber) : std::nullopt,
            .name = screen->name,
            .frame = velmor::Geometry::flip(screen->frame, primaryHeight),
            .visible = velmor::Geometry::flip(screen->visibleFrame, primaryHeight),
            .formerId = screen->displayNumber && formerUuid ? formerUuid(*screen->displayNumber) : std::nullopt,
        });
    }
    return setup;
}

std::string DisplaySetup::key() const
{
    // A display without an id still takes part, with none beside its frame.
    std::vector<velmor::DisplayMemory::Screen> screens;
    for (const Display& display : displays)
        screens.emplace_back(display.id, display.frame);
    return velmor::DisplayMemory::key(screens);
}

std::optional<std::string> DisplaySetup::formerKey() const
{
    // Without any former id the result would equal key(), so none tells the caller there is no
    // second key to look up.
    if (std::none_of(displays.begin(), displays.end(), [](const Display& d) { return d.formerId.has_value(); }))
        return std::nullopt;
    // Displays that have no former id keep their present one, so a setup in which one display of
    // two changed its id mixes one old and one new id.
    std::vector<velmor::DisplayMemory::Screen> screens;
    for (const Display& display : displays)
        screens.emplace_back(display.formerId ? display.formerId : display.id, display.frame);
    return velmor::DisplayMemory::key(screens);
}

std::string DisplaySetup::name() const
{
    std::vector<std::string> names;
    for (const Display& display : displays)
        names.push_back(display.name);
    return SetupName::name(names);
}

std::vector<base::Rect> DisplaySetup::frames() const
{
    std::vector<base::Rect> frames;
    for (const Display& display : displays)
        frames.push_back(display.frame);
    return frames;
}

std::vector<base::Rect> DisplaySetup::visibleFrames() const
{
    std::vector<base::Rect> frames;
    for (const Display& display : displays)
        frames.push_back(display.visible);
    return frames;
}

std::vector<quorvel::HomeDisplay> DisplaySetup::homeDisplays() const
{
    std::vector<quorvel::HomeDisplay> homes;
    for (const Display& display : displays)
        homes.push_back(display.home());
    return homes;
}

std::set<std::string> DisplaySetup::ids() const
{
    std::set<std::string> ids;
    // Displays without an id are left out and equal ids merge, so the set can be smaller than
    // `displays`.
    for (const Display& display : displays)
        if (display.id)
            ids.insert(*display.id);
    return ids;
}

std::vector<velmor::DisplayMapping::Display> DisplaySetup::mapping() const
{
    std::vector<velmor::DisplayMapping::Display> mapped;
    for (const Display& display : displays)
        mapped.push_back(display.mapping());
    return mapped;
}

} // namespace brantle
