#pragma once
// The global shortcuts by name, and a value for each of them. Plain values: the
// table that says what each shortcut is (its stored key, its default, its row
// in the settings window) is `Prefs::shortcuts()`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>

namespace brantle {

// The eight global shortcuts, in the order of their table; each is stored
// under its case name.
enum class ShortcutKey : std::uint8_t {
    restoreKey, // Restore Now
    saveKey, // Save Layout Now
    organizeKey, // Auto-Organize Windows
    plannerKey, // Organize with Planner
    cycleKey, // next window of a pile
    cycleBackKey, // previous window of a pile
    undoOrganizeKey, // Undo Auto-Organize
    overviewKey, // Overview of Piles
};
inline constexpr std::size_t shortcutCount = 8;

void PrintTo(ShortcutKey key, std::ostream* os);

// One `T` for each shortcut, looked up by its key.
template <class T> struct PerShortcut {
    std::array<T, shortcutCount> values {};

    T& operator[](ShortcutKey key) { return values[static_cast<std::size_t>(key)]; }
    const T& operator[](ShortcutKey key) const { return values[static_cast<std::size_t>(key)]; }
};

} // namespace brantle
