/*
 * Turns a list of windows into a plan of target frames. `plan` sorts the windows by id, sets aside
 * those that cannot be organized, ranks the applications of the rest, has `areas` divide the
 * displays among them, and lets `pile` lay out each area's windows. Sorting first and breaking
 * ties by id or key keeps the result independent of the order in which the windows were passed, as
 * long as their ids are distinct.
 */
#include "BrantleCore/Organize/AutoOrganize.h"

#include "Base/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace brantle {

namespace {

// Share of the area's shorter side that a whole cascade may take.
constexpr double cascadeShare = 0.3;

// The first reason that applies is the one reported: a minimized window of an excluded application
// is skipped as `excluded`.
std::optional<OrganizeSkip> skipReason(const OrganizeWindow& w, const quorvel::BundleSet& excluded)
{
    if (excluded.contains(w.bundleID))
        return OrganizeSkip::excluded;
    if (w.minimized)
        return OrganizeSkip::minimized;
    if (w.fullScreen)
        return OrganizeSkip::fullScreen;
    if (w.otherSpace)
        return OrganizeSkip::otherSpace;
    if (!w.frame)
        return OrganizeSkip::noFrame;
    return std::nullopt;
}

bool byId(const OrganizeWindow* a, const OrganizeWindow* b)
{
    return base::raw(a->id) < base::raw(b->id);
}

} // namespace

std::vector<std::string> AutoOrganize::rank(const std::vector<OrganizeWindow>& windows, OrganizeRanking by)
{
    struct App {
        std::string bundleID;
        // Normalization form C: the text order of canonically equal spellings is one.
        std::string key;
        std::size_t count = 0;
        std::int64_t lowestOrder = OrganizeWindow::notInFrontToBackList;
    };
    std::vector<App> apps;
    quorvel::BundleMap<std::size_t> index;
    for (const OrganizeWindow& w : windows) {
        // The map stores a position in `apps`, not a pointer, because push_back may move the
        // elements. For a new application that position is the size before the push, which is
        // where it then lands.
        const auto [it, added] = index.try_emplace(w.bundleID, apps.size());
        if (added)
            apps.push_back(App { w.bundleID, base::text::nfc(w.bundleID) });
        App& app = apps[it->second];
        ++app.count;
        app.lowestOrder = std::min(app.lowestOrder, w.order);
        // Spellings of one identifier may differ; keep the smallest so that the
        // input order does not matter.
        app.bundleID = std::min(app.bundleID, w.bundleID);
    }
    std::sort(apps.begin(), apps.end(), [&](const App& a, const App& b) {
        // The counts are swapped between the sides to sort them descending while the rest ascends:
        // with 3 windows for a and 2 for b, 2 < 3 puts a first. The key settles what is still
        // equal.
        if (by == OrganizeRanking::windowCount)
            return std::tie(b.count, a.lowestOrder, a.key) < std::tie(a.count, b.lowestOrder, b.key);
        return std::tie(a.lowestOrder, b.count, a.key) < std::tie(b.lowestOrder, a.count, b.key);
    });
    std::vector<std::string> result;
    result.reserve(apps.size());
    for (App& app : apps)
        result.push_back(std::move(app.bundleID));
    return result;
}

std::map<base::WindowId, base::Rect> AutoOrganize::pile(
    const std::vector<base::WindowId>& ids, const base::Rect& area, PileStyle style, double step)
{
    std::map<base::WindowId, base::Rect> frames;
    const std::size_t n = ids.size();
    if (n == 0)
        return frames;
    // A single window must leave here too, since `steps` below would be 0 and is divided by.
    if (style == PileStyle::stack || n == 1) {
        for (base::WindowId id : ids)
            frames[id] = area.integral();
        return frames;
    }
    const double steps = static_cast<double>(n - 1);
    // For 8 windows in an area of 1000 by 800 with a step of 40, the share allows 800 * 0.3 / 7 =
    // 34.28, which is below the step and is floored to 34. Each window then measures 762 by 562,
    // as 7 * 34 = 238 is taken off both sides.
    const double offset = std::floor(std::min(std::min(area.height(), area.width()) * cascadeShare / steps, step));
    const double width = area.width() - steps * offset;
    const double height = area.height() - steps * offset;
    for (std::size_t k = 0; k < n; ++k) {
        // The frontmost window lies lowest and rightmost, the last at the top-left corner.
        const double shift = static_cast<double>(n - 1 - k) * offset;
        // In that example the first id is shifted by 238 and so ends exactly at the area's right
        // and bottom edges, while the last is shifted by 0.
        frames[ids[k]] = base::Rect(area.minX() + shift, area.minY() + shift, width, height).integral();
    }
    return frames;
}

OrganizePlan AutoOrganize::plan(const std::vector<OrganizeWindow>& windows, const std::vector<base::Rect>& displays,
    const OrganizeSettings& settings, const std::vector<base::Rect>& avoid)
{
    std::vector<const OrganizeWindow*> sorted;
    sorted.reserve(windows.size());
    for (const OrganizeWindow& w : windows)
        sorted.push_back(&w);
    std::stable_sort(sorted.begin(), sorted.end(), byId);

    OrganizePlan plan;
    std::vector<OrganizeWindow> kept;
    for (const OrganizeWindow* w : sorted) {
        if (const auto reason = skipReason(*w, settings.excluded))
            plan.skipped.insert_or_assign(w->id, *reason);
        else
            kept.push_back(*w);
    }
    // Without a display there is nowhere to put a window, so the remaining ones are reported under
    // `noFrame` even though they have a frame.
    if (displays.empty()) {
        for (const OrganizeWindow& w : kept)
            plan.skipped.insert_or_assign(w.id, OrganizeSkip::noFrame);
        return plan;
    }

    plan.areas = areas(rank(kept, settings.ranking), displays, settings.pins, settings.homes, settings.gap, avoid);

    quorvel::BundleMap<std::vector<const OrganizeWindow*>> byApp;
    // These pointers refer to elements of `kept`, which must not grow or be reordered from here
    // on.
    for (const OrganizeWindow& w : kept)
        byApp[w.bundleID].push_back(&w);
    for (OrganizeArea& area : plan.areas) {
        std::vector<const OrganizeWindow*> members;
        quorvel::BundleSet seen;
        for (const std::string& app : area.apps) {
            const auto it = byApp.find(app);
            // `seen` keeps an application listed twice in one area from adding its windows twice.
            if (it != byApp.end() && seen.insert(app).second)
                members.insert(members.end(), it->second.begin(), it->second.end());
        }
        // Windows of different applications are interleaved by their front-to-back order, because
        // `pile` takes the first id as the frontmost. Equal orders fall back to the id.
        std::stable_sort(members.begin(), members.end(), [](const OrganizeWindow* a, const OrganizeWindow* b) {
            return std::pair(a->order, base::raw(a->id)) < std::pair(b->order, base::raw(b->id));
        });
        area.windows.clear();
        for (const OrganizeWindow* w : members)
            area.windows.push_back(w->id);
        for (const auto& [id, frame] : pile(area.windows, area.frame, settings.style, settings.step))
            plan.targets[id] = frame;
    }
    return plan;
}

} // namespace brantle
