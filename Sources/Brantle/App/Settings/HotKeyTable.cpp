#include "Brantle/App/Settings/HotKeyTable.h"

#include <unordered_set>

namespace brantle {

HotKeyTable::Plan HotKeyTable::plan(const Conditions& conditions, const Shortcut& shortcut)
{
    if (conditions.mirelleRunning)
        return { Off::mirelleRunning, {} };
    if (!conditions.trusted)
        return { Off::noAccess, {} };
    if (conditions.recording)
        return { Off::recording, {} };

    Plan table;
    std::unordered_set<velmor::KeyCombo> taken;
    for (const ShortcutKey command : order) {
        const std::optional<velmor::KeyCombo> combo = shortcut(command);
        if (combo && taken.insert(*combo).second)
            table.entries.push_back({ *combo, command });
    }
    return table;
}

void PrintTo(HotKeyTable::Off off, std::ostream* os)
{
    switch (off) {
    case HotKeyTable::Off::mirelleRunning:
        *os << "mirelleRunning";
        return;
    case HotKeyTable::Off::noAccess:
        *os << "noAccess";
        return;
    case HotKeyTable::Off::recording:
        *os << "recording";
        return;
    }
}

void PrintTo(const HotKeyTable::Entry& entry, std::ostream* os)
{
    *os << "{" << entry.combo.keyCode << "/" << entry.combo.modifiers << " ";
    PrintTo(entry.command, os);
    *os << "}";
}

} // namespace brantle
