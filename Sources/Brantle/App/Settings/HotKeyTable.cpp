/*
 * Turns the shortcut settings into entries for the registrar, or into an empty plan that carries
 * the reason. The first condition that holds ends the call, so no setting is read while hot keys
 * are off. The PrintTo functions write reasons and entries as readable text.
 */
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
    for (const Prefs::ShortcutSetting& row : Prefs::shortcuts()) {
        const std::optional<velmor::KeyCombo> combo = shortcut(row.key);
        // An empty setting takes no combination; for a repeated one insert() gives false, so the
        // later row is skipped.
        if (combo && taken.insert(*combo).second)
            table.entries.push_back({ *combo, row.key });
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
