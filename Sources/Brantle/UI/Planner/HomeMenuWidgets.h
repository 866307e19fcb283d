#pragma once
// Turns home menu entries (HomeMenus.h) into QMenu actions and submenus. Each
// action makes its one edit through the homes binding when triggered. Main
// thread.

#include "Brantle/UI/Planner/HomeMenus.h"
#include "Brantle/UI/Planner/PlannerBinding.h"

#include <string_view>
#include <vector>

class QMenu;

namespace brantle {

// Removes every action and submenu, for a menu refilled at each opening.
void clearMenu(QMenu* menu);
void fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries, const Binding<quorvel::AppHomes>& homes);
// The home menu of `app` with the current homes.
void fillHomeMenu(QMenu* menu, std::string_view app, const HomesModel& model, const Binding<quorvel::AppHomes>& homes,
    HomeMenu::Detail detail);

} // namespace brantle
