/*
 * Turns a display setup, an area plan and a list of windows into the model that the planner shows,
 * and answers questions about it. build() fills the displays, areas, targets and window counts;
 * areas and targets refer to displays by their index in the setup. The homes are not part of the
 * model: listedApps(), size() and sizeDisplay() take them as an argument, so one model can be
 * asked again after a home changes. The last two rely on displayIndex() to find a home's display.
 */
#include "Brantle/UI/Planner/HomesModel.h"

#include "Base/Text.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "BrantleCore/Organize/OrganizeAreas.h"
#include "QuorvelCore/BundleMap.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace brantle {

namespace {

// Orders names as the user's language sorts them, ignoring case.
class NameOrder {
public:
    NameOrder()
    {
        icu::Locale locale = OrganizeUIText::currentLocale();
        // The C locale reads as "en_US_POSIX", whose order puts every capital
        // before every small letter: case would decide after all.
        if (std::string_view(locale.getVariant()) == "POSIX")
            locale = icu::Locale::getRoot();
        // If no collator can be made, the pointer stays null and less() compares lowercased text
        // instead.
        UErrorCode status = U_ZERO_ERROR;
        m_collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status))
            m_collator.reset();
        // Secondary strength compares letters and accents but not case: "Mail" equals "mail",
        // while "cafe" and "café" differ.
        if (m_collator)
            m_collator->setStrength(icu::Collator::SECONDARY);
    }

    // Names that differ only in case are less in neither direction, so a stable sort leaves them
    // in the order it found them.
    bool less(const std::string& a, const std::string& b) const
    {
        if (!m_collator)
            return base::text::lowercased(a) < base::text::lowercased(b);
        UErrorCode status = U_ZERO_ERROR;
        return m_collator->compare(base::text::toUnicode(a), base::text::toUnicode(b), status) == UCOL_LESS;
    }

private:
    std::unique_ptr<icu::Collator> m_collator;
};

} // namespace

// Without a visible rectangle the whole frame counts as visible.
HomesModel::Display::Display(std::string name, base::Rect frame, quorvel::HomeDisplay identity,
    std::optional<base::Rect> visible, std::optional<quorvel::HomeGrid> grid)
    : name(std::move(name))
    , frame(frame)
    , identity(std::move(identity))
    , visible(visible.value_or(frame))
    , grid(grid)
{
}

// Puts the home alone into a temporary AppHomes and lets resolve() match it, so the matching rules
// stay in one place. The identities are listed in display order, which makes the result an index
// into displays. None if the home matches no display here.
std::optional<int> HomesModel::displayIndex(const quorvel::AppHome& home) const
{
    std::vector<quorvel::HomeDisplay> identities;
    identities.reserve(displays.size());
    for (const Display& d : displays)
        identities.push_back(d.identity);
    quorvel::AppHomes one;
    one.setHome("home", home);
    const auto resolved = one.resolve(identities);
    const auto it = resolved.find("home");
    if (it == resolved.end())
        return std::nullopt;
    return it->second.display;
}

// Tries the display of the application's own home, then that of the first area holding it, then
// falls back to 0. The fallback is returned even if there are no displays, so it needs a check
// before it is used as an index.
int HomesModel::sizeDisplay(std::string_view app, const quorvel::AppHomes& homes) const
{
    if (const auto home = homes.home(app)) {
        if (const auto index = displayIndex(*home))
            return *index;
    }
    for (const Area& area : areas) {
        const bool holds = std::any_of(area.apps.begin(), area.apps.end(),
            [&](const std::string& id) { return base::text::canonicallyEqual(id, app); });
        if (holds)
            return area.display;
    }
    return 0;
}

// Gives a result only if every step succeeds: the application has a home, the home names an area,
// the area is a rectangle and its display is present.
std::optional<HomesModel::SizedHome> HomesModel::size(std::string_view app, const quorvel::AppHomes& homes) const
{
    const auto home = homes.home(app);
    if (!home || !home->area)
        return std::nullopt;
    const auto rect = home->area->rect();
    if (!rect)
        return std::nullopt;
    const auto index = displayIndex(*home);
    if (!index)
        return std::nullopt;
    return SizedHome { *index, *rect };
}

std::vector<HomesModel::App> HomesModel::listedApps(const quorvel::AppHomes& homes) const
{
    const NameOrder order;
    // Sorting asks for the same names many times, so each is looked up once. A comparison holds
    // two returned references together, so the map must keep references valid when an entry is
    // added.
    quorvel::BundleMap<std::string> names;
    const auto nameOf = [&](const std::string& id) -> const std::string& {
        auto it = names.find(id);
        if (it == names.end())
            it = names.emplace(id, HomeNames::app(id)).first;
        return it->second;
    };

    // Most windows first, then by name: Beta with 2, alpha with 2 and Gamma with 3 come out as
    // Gamma, alpha, Beta. Full ties keep their order in apps.
    std::vector<App> listed = apps;
    std::stable_sort(listed.begin(), listed.end(), [&](const App& a, const App& b) {
        if (a.windows != b.windows)
            return a.windows > b.windows;
        return order.less(nameOf(a.id), nameOf(b.id));
    });

    quorvel::BundleSet withWindows;
    for (const App& app : apps)
        withWindows.insert(app.id);
    // Applications with a home but no counted window go below the others with a count of 0. This
    // includes excluded ones, which build() leaves out of apps.
    std::vector<std::string> homeOnly;
    for (const auto& [id, home] : homes.homes) {
        if (!withWindows.contains(id))
            homeOnly.push_back(id);
    }
    // The homes map has no order of its own: start from the identifiers' order so
    // equal names come out the same way every time.
    std::sort(homeOnly.begin(), homeOnly.end());
    std::stable_sort(homeOnly.begin(), homeOnly.end(),
        [&](const std::string& a, const std::string& b) { return order.less(nameOf(a), nameOf(b)); });
    for (std::string& id : homeOnly)
        listed.push_back(App { std::move(id), 0 });
    return listed;
}

HomesModel HomesModel::build(const DisplaySetup& setup, const std::vector<OrganizeArea>& plan,
    const std::vector<OrganizeWindow>& windows, const Exclusions& organizeExcluded, const Exclusions& exclusions)
{
    HomesModel model;
    model.gap = standardGap;

    std::vector<base::Rect> visibleFrames;
    const std::vector<DisplaySetup::Display>& displays = setup.displays;
    // Both lists are filled in setup order, so an index means the same display in either.
    for (const DisplaySetup::Display& d : displays) {
        model.displays.emplace_back(d.name, d.frame, d.home(), d.visible);
        visibleFrames.push_back(d.visible);
    }
    const auto shown = [&](int index) { return index >= 0 && static_cast<std::size_t>(index) < displays.size(); };

    for (const OrganizeArea& a : plan) {
        // An area whose display index is not in the setup is left out.
        if (!shown(a.display))
            continue;
        model.areas.push_back(Area { a.display, a.frame, a.apps, static_cast<std::int64_t>(a.windows.size()), a.pinned,
            a.shared, a.slot.homeArea() });
    }

    for (const OrganizeHomeTarget& t : OrganizeAreas::homeTargets(visibleFrames, standardGap))
        model.targets.push_back(Target { t.display, t.frame, t.area(), t.big });

    // Counted in the order applications first appear, so the list is stable.
    quorvel::BundleMap<std::size_t> positions;
    for (const OrganizeWindow& w : windows) {
        // The size is read before the new entry is added, so it is that entry's index. Windows of
        // a, b, a store a at 0 and b at 1; the third finds 0, and the counts are 2 and 1.
        const auto [it, added] = positions.emplace(w.bundleID, model.apps.size());
        if (added)
            model.apps.push_back(App { w.bundleID, 0 });
        ++model.apps[it->second].windows;
    }
    // Comes after the counting, because removing entries shifts the indexes kept in positions.
    // Only the application list is filtered; the areas stay as planned.
    std::erase_if(
        model.apps, [&](const App& app) { return organizeExcluded.contains(app.id) || exclusions.contains(app.id); });
    return model;
}

std::ostream& operator<<(std::ostream& os, const HomesModel::Area& a)
{
    os << "area(display " << a.display << ", " << a.frame << ", " << a.home << ", apps [";
    for (std::size_t i = 0; i < a.apps.size(); ++i)
        os << (i ? ", " : "") << a.apps[i];
    // The flags are printed only when set.
    return os << "], " << a.windows << " windows" << (a.pinned ? ", pinned" : "") << (a.shared ? ", shared" : "")
              << ")";
}

std::ostream& operator<<(std::ostream& os, const HomesModel::App& a)
{
    return os << a.id << " (" << a.windows << ")";
}

} // namespace brantle
