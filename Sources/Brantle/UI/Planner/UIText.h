#pragma once
// The planner's looked-up texts as Qt strings, for the widgets.

#include "Brantle/UI/Planner/OrganizeUIText.h"

#include <QString>

#include <string_view>

namespace brantle {

inline QString uiText(std::string_view key)
{
    return QString::fromStdString(OrganizeUIText::string(key));
}

} // namespace brantle
