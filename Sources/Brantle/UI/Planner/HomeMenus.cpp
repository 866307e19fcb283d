/*
 * Derives menu entries and accessibility actions from the displays, targets and current homes.
 * Both carry a HomeEdit, so choosing one comes down to a single call of apply on the homes.
 * Nothing here changes the homes while the lists are being built.
 */
#include "Brantle/UI/Planner/HomeMenus.h"

#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"

namespace brantle {

// The display alone decides between setting and clearing; an area without a display is ignored.
void HomeEdit::apply(quorvel::AppHomes& homes) const
{
    if (display)
        homes.set(app, display, area);
    else
        homes.clear(app);
}

std::ostream& operator<<(std::ostream& os, const HomeEdit& e)
{
    os << "edit(" << e.app << ", ";
    if (!e.display)
        return os << "clear)";
    os << *e.display;
    if (e.area)
        os << ", " << *e.area;
    return os << ")";
}

MenuEntry MenuEntry::action(std::string title, HomeEdit edit, bool enabled)
{
    return MenuEntry { Kind::action, std::move(title), enabled, std::move(edit), {} };
}

MenuEntry MenuEntry::submenu(std::string title, std::vector<MenuEntry> children)
{
    return MenuEntry { Kind::submenu, std::move(title), true, std::nullopt, std::move(children) };
}

MenuEntry MenuEntry::separator()
{
    return MenuEntry { Kind::separator, {}, true, std::nullopt, {} };
}

namespace HomeMenu {

std::vector<MenuEntry> items(
    std::string_view app, const HomesModel& model, const quorvel::AppHomes& homes, Detail detail)
{
    // An owned copy, since the edits outlive the view that was passed in.
    const std::string id(app);
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < model.displays.size(); ++i) {
        const HomesModel::Display& display = model.displays[i];
        const HomeEdit anywhere { id, display.identity, std::nullopt };
        if (detail == Detail::plain) {
            entries.push_back(MenuEntry::action(L("Home: %@", display.name), anywhere));
            continue;
        }
        std::vector<MenuEntry> children;
        children.push_back(MenuEntry::action(L("Anywhere on %@", display.name), anywhere));
        children.push_back(MenuEntry::separator());
        for (const HomesModel::Target& target : model.targets) {
            // The targets of all displays share one list and name their display by its index in
            // model.displays. With two displays, the pass for i = 1 keeps only targets whose
            // display is 1.
            if (target.display != static_cast<int>(i))
                continue;
            children.push_back(
                MenuEntry::action(HomeNames::area(target.home, HomeNames::orientation(display), std::nullopt),
                    HomeEdit { id, display.identity, target.home }));
        }
        entries.push_back(MenuEntry::submenu(L("Home: %@", display.name), std::move(children)));
    }
    // Added even when the model has no displays; the result is then just this separator and the
    // clear entry.
    entries.push_back(MenuEntry::separator());
    entries.push_back(MenuEntry::action(OrganizeUIText::string("Clear Home"),
        HomeEdit { id, std::nullopt, std::nullopt }, homes.home(app).has_value()));
    return entries;
}

std::vector<MenuEntry> tileItems(const HomesModel::Area& area, const HomesModel& model, const quorvel::AppHomes& homes)
{
    if (area.apps.empty())
        return {};
    if (area.apps.size() == 1 && !area.shared)
        return items(area.apps.front(), model, homes, Detail::plain);
    std::vector<MenuEntry> entries;
    // The submenus keep applications apart: flattened, the same "Home: ..." titles would appear
    // once per application with nothing to tell whose home they set.
    for (const std::string& app : area.apps)
        entries.push_back(MenuEntry::submenu(HomeNames::app(app), items(app, model, homes, Detail::plain)));
    return entries;
}

std::vector<NamedAction> actions(
    const std::optional<std::string>& app, const HomesModel& model, const quorvel::AppHomes& homes)
{
    if (!app)
        return {};
    std::vector<NamedAction> result;
    for (const HomesModel::Display& display : model.displays)
        result.push_back({ L("Home: %@", display.name), HomeEdit { *app, display.identity, std::nullopt } });
    // Left out here when there is no home, whereas items keeps the entry and disables it.
    if (homes.home(*app))
        result.push_back({ OrganizeUIText::string("Clear Home"), HomeEdit { *app, std::nullopt, std::nullopt } });
    return result;
}

// An area with two applications still yields its first one here, while tileItems gives each of
// them a submenu.
std::optional<std::string> tileApp(const HomesModel::Area& area)
{
    if (area.shared || area.apps.empty())
        return std::nullopt;
    return area.apps.front();
}

} // namespace HomeMenu

} // namespace brantle
