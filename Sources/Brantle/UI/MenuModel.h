#pragma once
// The status menu as data: a tree of items (title, command, enabled, check
// mark, payload, key equivalent shown, submenu, separators) built from the
// controllers' published state at the moment the menu opens. `build` is pure:
// it takes the state as plain values (`MenuInputs`, gathered by MenuBar) and
// looks texts up in the strings tables; MenuBar only turns the tree into
// QActions. No widget code.
//
// Key equivalents work only while the menu is open: the global shortcuts are
// registered elsewhere. A key is a lower-case letter or digit (or the settings comma) with
// the program's modifier bits (KeyCombo.h); MenuBar shows them as Qt does. An
// item shows no key for a combination another program holds.

#include "Brantle/App/Settings/ShortcutKey.h"
#include "BrantleCore/Restore/RestoreMode.h"
#include "BrantleCore/Restore/RestoreReport.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace brantle {

// What choosing an item does (MenuBar carries it out).
enum class MenuCommand : std::uint8_t {
    none,
    openOnboarding,
    restoreNow,
    saveNow,
    undoRestore,
    organize,
    openPlanner,
    cycleNext,
    cycleBack,
    undoOrganize,
    overview,
    bringPile, // payload: the pile's area index
    bringWindow, // payload: the window id
    pickMode, // payload: the mode's raw value
    openSettings,
    quit,
};

void PrintTo(MenuCommand command, std::ostream* os);

// An item's payload: nothing, a restore mode's raw value, a pile's area index
// or a window id.
using MenuData = std::variant<std::monostate, std::string, std::int64_t, std::uint64_t>;

struct MenuKey {
    char character = 0;
    std::uint32_t modifiers = 0; // KeyCombo bits

    friend bool operator==(const MenuKey&, const MenuKey&) = default;
};

struct MenuItem {
    enum class Kind : std::uint8_t { item, separator };
    // Only the mode items show a check state; the items of one menu that do
    // are a single choice, shown as radio items.
    enum class Check : std::uint8_t { none, on, off };

    Kind kind = Kind::item;
    std::string title;
    MenuCommand command = MenuCommand::none;
    bool enabled = false;
    Check check = Check::none;
    MenuData data;
    std::optional<MenuKey> key;
    // A pile item shows this application's icon (when it has one).
    std::optional<std::string> iconApp;
    bool hasSubmenu = false;
    std::vector<MenuItem> children;

    static MenuItem separator()
    {
        MenuItem item;
        item.kind = Kind::separator;
        return item;
    }

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

void PrintTo(const MenuItem& item, std::ostream* os);

// The state the menu shows, read from the controllers and the settings when
// the menu opens.
struct MenuInputs {
    struct LastRestore {
        std::string time; // localized, time only
        std::int64_t placed = 0;
        std::vector<RestoreReport::Skipped> skipped; // in the report's order
    };
    struct LastRun {
        std::string time; // localized, time only
        std::int64_t moved = 0;
        std::int64_t leftAlone = 0;
        std::int64_t stayed = 0; // windows the run tried to move that stayed where they were
    };
    // The shortcut settings the items mirror.
    using Keys = PerShortcut<std::optional<velmor::KeyCombo>>;
    struct PileWindow {
        std::uint64_t id = 0;
        // The title in the latest scan; none when the window is not in it.
        std::optional<std::string> title;
    };
    // One area of the current organize plan with its member windows.
    struct Pile {
        std::string title; // the application's name, or the shared area's text
        std::string place; // "display, slot"
        std::optional<std::string> iconApp;
        std::vector<PileWindow> windows; // pile order
    };

    // The restore controller.
    bool trusted = false;
    bool mirelleRunning = false;
    std::int64_t watching = 0;
    std::string setupName;
    std::optional<std::string> waitingFor;
    std::optional<LastRestore> lastRestore;
    // Why the latest save of the layouts failed; none while saves work.
    std::optional<std::string> saveFailure;
    bool canUndoRestore = false;
    RestoreMode mode = RestoreMode::automatic;
    Keys keys;
    // The combinations the latest registration of the global hot keys could
    // not have (another program holds them).
    std::unordered_set<velmor::KeyCombo> unavailable;
    // The organize controller.
    bool canOrganize = false;
    bool canUndoOrganize = false;
    // Every area of the plan in its order, areas without windows included (the
    // menu leaves them out but keeps the others' numbers). Read only while
    // organizing is possible.
    std::vector<Pile> piles;
    std::optional<LastRun> lastRun;
};

struct MenuModel {
    std::vector<MenuItem> items;

    static MenuModel build(const MenuInputs& inputs);

    // The status texts at the top of the menu, localized.
    static std::vector<std::string> statusLines(const MenuInputs& inputs);
    // The key equivalent of a shortcut: its key's name lower-cased when that
    // name is one letter or digit; none for "Space", "F5", arrows and the like.
    static std::optional<char> character(const velmor::KeyCombo& combo);
    // The tray symbol for the restore controller's state.
    static const char* iconSymbol(bool trusted, bool mirelleRunning);
    // The symbol tried when the first one has no picture.
    static constexpr const char* fallbackSymbol = "macwindow.on.rectangle";

    friend bool operator==(const MenuModel&, const MenuModel&) = default;
};

} // namespace brantle
