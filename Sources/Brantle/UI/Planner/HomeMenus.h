#pragma once
// The ways to give an application a home without dragging it, as data: the
// entries of its home menu (plainly one entry per display, or in detail a
// submenu per display with its halves and quarters), the entries of an area
// tile's context menu, and the named accessibility actions of a tile. Each
// entry carries the one edit it makes to the homes. The widgets only turn
// these into QMenus and actions. No widget code.

#include "Brantle/UI/Planner/HomesModel.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/HomeArea.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

// One change to one application's home: a display (and optionally an area on
// it), or no display to clear the home.
struct HomeEdit {
    std::string app;
    std::optional<quorvel::HomeDisplay> display;
    std::optional<quorvel::HomeArea> area;

    // The one AppHomes call of this edit.
    void apply(quorvel::AppHomes& homes) const;

    friend bool operator==(const HomeEdit&, const HomeEdit&) = default;
};

std::ostream& operator<<(std::ostream& os, const HomeEdit& e);

struct MenuEntry {
    enum class Kind : std::uint8_t { action, submenu, separator };

    Kind kind = Kind::action;
    std::string title;
    bool enabled = true;
    std::optional<HomeEdit> edit; // for an action
    std::vector<MenuEntry> children; // for a submenu

    static MenuEntry action(std::string title, HomeEdit edit, bool enabled = true);
    static MenuEntry submenu(std::string title, std::vector<MenuEntry> children);
    static MenuEntry separator();

    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

namespace HomeMenu {

enum class Detail : std::uint8_t {
    plain, // "Home: <display>" per display
    detailed, // a submenu per display with "Anywhere on <display>" and its targets
};

// The home menu of `app`: the displays, a separator, "Clear Home" (disabled
// without a home).
std::vector<MenuEntry> items(
    std::string_view app, const HomesModel& model, const quorvel::AppHomes& homes, Detail detail);

// The context menu of an area tile: none for an area without applications;
// the plain items of its one application; else one submenu per application
// (always for the shared area), titled with its name.
std::vector<MenuEntry> tileItems(const HomesModel::Area& area, const HomesModel& model, const quorvel::AppHomes& homes);

struct NamedAction {
    std::string name;
    HomeEdit edit;

    friend bool operator==(const NamedAction&, const NamedAction&) = default;
};

// A tile's accessibility actions for its application: "Home: <display>" per
// display, then "Clear Home" while the application has a home. None without
// an application.
std::vector<NamedAction> actions(
    const std::optional<std::string>& app, const HomesModel& model, const quorvel::AppHomes& homes);

// The application a tile acts for: the first of a non-shared area's applications.
std::optional<std::string> tileApp(const HomesModel::Area& area);

} // namespace HomeMenu

} // namespace brantle
