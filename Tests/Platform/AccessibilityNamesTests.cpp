/*
 * Checks the accessibility name constants against each other, without a display or a running
 * application. A hand-written table pairs the spelling of each listed constant with the text it
 * yields, and the first test turns that table round to find texts used twice. The second test does
 * not read the table: it walks the attribute enumeration by number, so an attribute left out of
 * the table is still checked there. Actions, notifications, roles and subroles are checked only
 * through their table lines.
 */
#include "Platform/Accessibility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace {

// Every name of the table, by the constant that spells it, as traces show it.
// Two constants with one text (a line copied and left unchanged) would make, say,
// a resize read as a move in every trace and notification at once.
const std::map<std::string_view, std::string_view> everyAccessibilityName {
    { "attribute::windows", platform::textOf(platform::AXAttribute::windows) },
    { "attribute::frontmost", platform::textOf(platform::AXAttribute::frontmost) },
    { "attribute::focusedWindow", platform::textOf(platform::AXAttribute::focusedWindow) },
    { "attribute::mainWindow", platform::textOf(platform::AXAttribute::mainWindow) },
    { "attribute::enhancedUserInterface", platform::textOf(platform::AXAttribute::enhancedUserInterface) },
    { "attribute::focusedApplication", platform::textOf(platform::AXAttribute::focusedApplication) },
    { "attribute::role", platform::textOf(platform::AXAttribute::role) },
    { "attribute::subrole", platform::textOf(platform::AXAttribute::subrole) },
    { "attribute::title", platform::textOf(platform::AXAttribute::title) },
    { "attribute::position", platform::textOf(platform::AXAttribute::position) },
    { "attribute::size", platform::textOf(platform::AXAttribute::size) },
    { "attribute::minimized", platform::textOf(platform::AXAttribute::minimized) },
    { "attribute::fullScreen", platform::textOf(platform::AXAttribute::fullScreen) },
    { "attribute::maximized", platform::textOf(platform::AXAttribute::maximized) },
    { "attribute::main", platform::textOf(platform::AXAttribute::main) },
    { "attribute::focused", platform::textOf(platform::AXAttribute::focused) },
    { "attribute::document", platform::textOf(platform::AXAttribute::document) },
    { "attribute::children", platform::textOf(platform::AXAttribute::children) },
    { "attribute::tabs", platform::textOf(platform::AXAttribute::tabs) },
    { "action::raise", platform::textOf(platform::AXAction::raise) },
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
    // The table is a map, so a line added under a key already in use is silently dropped and its
    // text never compared; each line needs its own key.
    for (const auto& [constant, text] : everyAccessibilityName) {
        SCOPED_TRACE(std::string(constant));
        EXPECT_TRUE(text.starts_with("AX")) << text;
        // emplace leaves an existing entry alone, so on a clash `first` still points at the
        // constant met earlier. Were windowResized to carry the text of windowMoved, the keys'
        // sorted order would bring windowMoved first, and the failure would come at windowResized,
        // naming windowMoved as the other.
        const auto [first, inserted] = constantOfText.emplace(text, constant);
        EXPECT_TRUE(inserted) << text << " is also " << first->second;
    }
}

TEST(AccessibilityNames, EveryAttributeHasAText)
{
    std::map<std::string_view, std::size_t> attributeOfText;
    // The cast relies on the enumerators running from 0 without gaps, with axAttributeCount one
    // past the last.
    for (std::size_t i = 0; i < platform::axAttributeCount; ++i) {
        const std::string_view text = platform::textOf(static_cast<platform::AXAttribute>(i));
        SCOPED_TRACE(std::string(text));
        // "AXAttribute?" itself begins with "AX", so the prefix check alone would let it pass.
        EXPECT_TRUE(text.starts_with("AX") && text != "AXAttribute?");
        // Catches two attributes sharing a text even when one of them has no line in the table.
        EXPECT_TRUE(attributeOfText.emplace(text, i).second);
    }
}

} // namespace
