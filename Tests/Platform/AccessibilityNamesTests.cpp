#include "Platform/Accessibility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace {

// Every name of the table, by the constant that spells it. Two constants with
// one text (a line copied and left unchanged) would silently make, say, a
// resize read as a move on every backend at once.
const std::map<std::string_view, std::string_view> everyAccessibilityName {
    { "attribute::windows", platform::ax::attribute::windows },
    { "attribute::frontmost", platform::ax::attribute::frontmost },
    { "attribute::focusedWindow", platform::ax::attribute::focusedWindow },
    { "attribute::mainWindow", platform::ax::attribute::mainWindow },
    { "attribute::enhancedUserInterface", platform::ax::attribute::enhancedUserInterface },
    { "attribute::focusedApplication", platform::ax::attribute::focusedApplication },
    { "attribute::role", platform::ax::attribute::role },
    { "attribute::subrole", platform::ax::attribute::subrole },
    { "attribute::title", platform::ax::attribute::title },
    { "attribute::position", platform::ax::attribute::position },
    { "attribute::size", platform::ax::attribute::size },
    { "attribute::minimized", platform::ax::attribute::minimized },
    { "attribute::fullScreen", platform::ax::attribute::fullScreen },
    { "attribute::maximized", platform::ax::attribute::maximized },
    { "attribute::main", platform::ax::attribute::main },
    { "attribute::focused", platform::ax::attribute::focused },
    { "attribute::document", platform::ax::attribute::document },
    { "attribute::children", platform::ax::attribute::children },
    { "attribute::tabs", platform::ax::attribute::tabs },
    { "action::raise", platform::ax::action::raise },
    { "notification::windowCreated", platform::ax::notification::windowCreated },
    { "notification::uiElementDestroyed", platform::ax::notification::uiElementDestroyed },
    { "notification::windowMoved", platform::ax::notification::windowMoved },
    { "notification::windowResized", platform::ax::notification::windowResized },
    { "notification::windowMiniaturized", platform::ax::notification::windowMiniaturized },
    { "notification::windowDeminiaturized", platform::ax::notification::windowDeminiaturized },
    { "role::application", platform::ax::role::application },
    { "role::systemWide", platform::ax::role::systemWide },
    { "role::window", platform::ax::role::window },
    { "role::tabGroup", platform::ax::role::tabGroup },
    { "role::radioButton", platform::ax::role::radioButton },
    { "subrole::standardWindow", platform::ax::subrole::standardWindow },
    { "subrole::dialog", platform::ax::subrole::dialog },
    { "subrole::floatingWindow", platform::ax::subrole::floatingWindow },
    { "subrole::unknown", platform::ax::subrole::unknown },
};

TEST(AccessibilityNames, NoTwoConstantsShareAText)
{
    std::map<std::string_view, std::string_view> constantOfText;
    for (const auto& [constant, text] : everyAccessibilityName) {
        SCOPED_TRACE(std::string(constant));
        EXPECT_TRUE(text.starts_with("AX")) << text;
        const auto [first, inserted] = constantOfText.emplace(text, constant);
        EXPECT_TRUE(inserted) << text << " is also " << first->second;
    }
}

} // namespace
