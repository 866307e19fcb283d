#pragma once
// Which global shortcut runs which command: the eight shortcut settings turned
// into the ordered table the hot-key registrar takes, or no table at all while
// hot keys must not work. Pure; the application delegate binds each entry's
// command to its action and hands the table to HotKeys::shared().
//
// Hot keys are off, in this order of reasons, while the sibling product that
// restores windows runs, while window access is missing and while a shortcut
// is being recorded. Otherwise every setting that holds a combination gives an
// entry, in the order of `Prefs::shortcuts()`; of two entries with the same
// combination the first wins.

#include "Brantle/App/Settings/Prefs.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace brantle {

struct HotKeyTable {
    enum class Off : std::uint8_t { mirelleRunning, noAccess, recording };

    struct Conditions {
        bool mirelleRunning = false;
        bool trusted = true;
        bool recording = false;
    };

    struct Entry {
        velmor::KeyCombo combo;
        ShortcutKey command;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // What to register: nothing at all (with the reason), or these entries.
    struct Plan {
        std::optional<Off> off;
        std::vector<Entry> entries;
        friend bool operator==(const Plan&, const Plan&) = default;
    };

    using Shortcut = std::function<std::optional<velmor::KeyCombo>(ShortcutKey)>;

    static Plan plan(const Conditions& conditions, const Shortcut& shortcut);
};

void PrintTo(HotKeyTable::Off off, std::ostream* os);
void PrintTo(const HotKeyTable::Entry& entry, std::ostream* os);

} // namespace brantle
