#pragma once
// The planner's view model as the organize controller sees it now: the
// current displays, the plan its last refreshed windows would get with the
// current homes and settings, and those windows counted per application.
// Built afresh at every call (the planner and the settings tab call it
// whenever they draw); it lives beside the model because the model's module
// builds on the controllers' one. Main thread only.

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/UI/Planner/HomesModel.h"

#include <optional>

namespace brantle {

// None while organizing is not possible or before the organizer's first
// refresh of its facts (`Organizer::refreshHomes`).
std::optional<HomesModel> homesModel(const Organizer& organizer);

} // namespace brantle
