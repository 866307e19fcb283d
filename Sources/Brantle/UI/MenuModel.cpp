/*
 * Builds the status menu as a tree of plain values from one snapshot of state. build lays the
 * sections out from top to bottom, starting with the lines from statusLines; the helpers in the
 * unnamed namespace make the items and look up their titles, so the tree carries finished text.
 * What an item does travels as a command plus, for some commands, a payload in data. The lists
 * that can be empty (skipped windows, piles) then become a disabled submenu with one "None" line.
 * The PrintTo functions write commands and items as readable text.
 */
#include "Brantle/UI/MenuModel.h"

#include "Brantle/App/Restore/RestoreWait.h"
#include "TolvaL10n/TolvaL10n.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <cctype>
#include <utility>

namespace brantle {

namespace {

using tolva::TolvaL10n;

// A disabled line without a command. The title is taken as finished text, so callers localize it
// first; command below does the lookup itself.
MenuItem label(std::string title)
{
    MenuItem item;
    item.title = std::move(title);
    item.enabled = false;
    return item;
}

// The title is a key into the strings table, not finished text. The payload stays empty here;
// callers whose command needs one set data afterwards.
MenuItem command(std::string_view title, MenuCommand command, bool enabled, std::optional<MenuKey> key = std::nullopt)
{
    MenuItem item;
    item.title = TolvaL10n::string(title);
    item.command = command;
    item.enabled = enabled;
    item.key = key;
    return item;
}

// The key equivalent a shortcut setting gives its item: none for a
// combination another program holds, which does nothing here.
std::optional<MenuKey> mirror(const MenuInputs& in, const std::optional<velmor::KeyCombo>& combo)
{
    if (!combo || in.unavailable.contains(*combo))
        return std::nullopt;
    // A key such as F5 has no single character to show, so the item goes without a key even though
    // its shortcut is set.
    const std::optional<char> character = MenuModel::character(*combo);
    if (!character)
        return std::nullopt;
    return MenuKey { *character, combo->modifiers };
}

// enabled is passed in, not derived from the children: callers put a "None" line into an empty
// list, after which the child count no longer tells that there is nothing to choose.
MenuItem submenu(std::string title, std::vector<MenuItem> children, bool enabled)
{
    MenuItem item;
    item.title = std::move(title);
    item.enabled = enabled;
    item.hasSubmenu = true;
    item.children = std::move(children);
    return item;
}

MenuItem noneItem()
{
    return label(TolvaL10n::string("None"));
}

MenuItem skippedWindows(const MenuInputs& in)
{
    std::vector<MenuItem> entries;
    if (in.lastRestore) {
        for (const RestoreReport::Skipped& skipped : in.lastRestore->skipped)
            entries.push_back(
                label(TolvaL10n::format("%1$@: %2$@", skipped.app, TolvaL10n::string(skipped.reason.text()))));
    }
    // Taken before the placeholder goes in; afterwards the list is never empty and the submenu
    // would be enabled with only "None" in it.
    const bool any = !entries.empty();
    if (!any)
        entries.push_back(noneItem());
    return submenu(TolvaL10n::string("Skipped windows"), std::move(entries), any);
}

// A pile's submenu: the command for the whole pile, a separator, then one entry per window in pile
// order.
MenuItem pileItem(const MenuInputs::Pile& pile, std::int64_t number)
{
    std::vector<MenuItem> children;
    MenuItem bring = command("Bring Pile Forward", MenuCommand::bringPile, true);
    // The integer type picks the payload's alternative: a signed 64-bit value is a pile's index,
    // while the window ids below are unsigned. Mixing them up would store the number under the
    // wrong meaning.
    bring.data = number;
    children.push_back(std::move(bring));
    children.push_back(MenuItem::separator());
    for (const MenuInputs::PileWindow& window : pile.windows) {
        // A missing title and an empty one are treated alike, so the entry never shows as a blank
        // line.
        const bool titled = window.title && !window.title->empty();
        MenuItem item;
        item.title = titled ? *window.title : TolvaL10n::string("Untitled window");
        item.command = MenuCommand::bringWindow;
        item.enabled = true;
        item.data = window.id;
        children.push_back(std::move(item));
    }
    // For the title "Editor", three windows and the place "Main, left" the untranslated text is
    // "Editor (3): Main, left". The size is cast because %lld takes a signed 64-bit value.
    MenuItem item = submenu(TolvaL10n::format("%1$@ (%2$lld): %3$@", pile.title,
                                static_cast<std::int64_t>(pile.windows.size()), pile.place),
        std::move(children), true);
    item.iconApp = pile.iconApp;
    return item;
}

// Without canOrganize the plan is not read at all, and the result is the disabled submenu with
// "None".
MenuItem piles(const MenuInputs& in)
{
    std::vector<MenuItem> items;
    if (in.canOrganize) {
        // Numbered before the empty ones are left out: the number is the area's index in the plan.
        for (std::size_t i = 0; i < in.piles.size(); ++i) {
            // With windows in areas 0 and 2 and none in area 1, the menu shows two piles that
            // carry 0 and 2, not 0 and 1.
            if (!in.piles[i].windows.empty())
                items.push_back(pileItem(in.piles[i], static_cast<std::int64_t>(i)));
        }
    }
    const bool any = !items.empty();
    if (!any)
        items.push_back(noneItem());
    return submenu(TolvaL10n::string("Piles"), std::move(items), any);
}

// Appends the organize section with its leading separator. Undo follows canUndoOrganize alone, so
// it can be enabled while the commands that follow canOrganize are not.
void addOrganizeItems(std::vector<MenuItem>& items, const MenuInputs& in)
{
    items.push_back(MenuItem::separator());
    const bool can = in.canOrganize;
    items.push_back(
        command("Auto-Organize Windows", MenuCommand::organize, can, mirror(in, in.keys[ShortcutKey::organizeKey])));
    items.push_back(
        command("Organize...", MenuCommand::openPlanner, can, mirror(in, in.keys[ShortcutKey::plannerKey])));
    items.push_back(
        command("Next Window in Pile", MenuCommand::cycleNext, can, mirror(in, in.keys[ShortcutKey::cycleKey])));
    items.push_back(command(
        "Previous Window in Pile", MenuCommand::cycleBack, can, mirror(in, in.keys[ShortcutKey::cycleBackKey])));
    items.push_back(command("Undo Auto-Organize", MenuCommand::undoOrganize, in.canUndoOrganize,
        mirror(in, in.keys[ShortcutKey::undoOrganizeKey])));
    items.push_back(
        command("Overview of Piles...", MenuCommand::overview, can, mirror(in, in.keys[ShortcutKey::overviewKey])));
    items.push_back(piles(in));
    // This text is for a run that tried to move windows and moved none: moved 0 and stayed 3 gives
    // it, while moved 0 and stayed 0 gets the plain counts below. The number shown is leftAlone,
    // not stayed.
    if (in.lastRun && in.lastRun->moved == 0 && in.lastRun->stayed > 0) {
        items.push_back(label(TolvaL10n::format(
            "Organized at %1$@: nothing could be moved, %2$lld left alone", in.lastRun->time, in.lastRun->leftAlone)));
    } else if (in.lastRun) {
        items.push_back(label(TolvaL10n::format("Organized at %1$@: %2$lld moved, %3$lld left alone", in.lastRun->time,
            in.lastRun->moved, in.lastRun->leftAlone)));
    }
}

MenuItem modeMenu(RestoreMode current)
{
    std::vector<MenuItem> modes;
    for (const RestoreMode mode : RestoreMode::allCases()) {
        MenuItem item = command(mode.title(), MenuCommand::pickMode, true);
        item.check = mode == current ? MenuItem::Check::on : MenuItem::Check::off;
        // The explicit string copies the raw value, so the payload owns its text.
        item.data = std::string(mode.raw());
        modes.push_back(std::move(item));
    }
    return submenu(TolvaL10n::string("Mode"), std::move(modes), true);
}

} // namespace

std::vector<std::string> MenuModel::statusLines(const MenuInputs& in)
{
    std::vector<std::string> lines;
    // The order of the tests matters: while Mirelle runs, only its line shows, even when access is
    // missing too.
    if (in.mirelleRunning) {
        lines.push_back(TolvaL10n::string("Mirelle already restores your windows; Brantle is paused"));
    } else if (in.trusted) {
        lines.push_back(
            TolvaL10n::format("Watching %1$@ on %2$@", TolvaL10n::format("%lld windows", in.watching), in.setupName));
        // This line and the mode line belong to the watching state; they are left out while
        // Mirelle runs or access is missing.
        if (in.waitingFor)
            lines.push_back(RestoreWait::line(*in.waitingFor));
        if (in.mode == RestoreMode::off)
            lines.push_back(TolvaL10n::string("Mode is Off: restores only when you ask"));
    } else {
        lines.push_back(TolvaL10n::string("Needs Accessibility access to restore windows"));
    }
    // From here on the lines do not depend on the state above: the last restore and a failed save
    // are also reported while paused.
    if (!in.lastRestore) {
        lines.push_back(TolvaL10n::string("Last restore: none yet"));
    } else {
        lines.push_back(TolvaL10n::format("Last restore: %1$@, %2$lld placed, %3$lld skipped", in.lastRestore->time,
            in.lastRestore->placed, static_cast<std::int64_t>(in.lastRestore->skipped.size())));
    }
    // A data folder that is read-only or full loses the trace too: said here,
    // where the user looks.
    if (in.saveFailure)
        lines.push_back(TolvaL10n::format("Layouts are not being saved: %1$@", *in.saveFailure));
    // The warning about the other system's own window-stages feature reads a
    // setting of that system; Linux has none, so the line never shows here.
    return lines;
}

MenuModel MenuModel::build(const MenuInputs& in)
{
    MenuModel model;
    std::vector<MenuItem>& items = model.items;
    // The vector is a temporary that lives until the loop ends and has no other user, so its
    // strings can be moved into the items.
    for (std::string& line : statusLines(in))
        items.push_back(label(std::move(line)));
    // Held back while Mirelle runs, because the status line then names Mirelle and not the missing
    // access as the reason.
    if (!in.trusted && !in.mirelleRunning)
        items.push_back(command("Grant Access...", MenuCommand::openOnboarding, true));
    items.push_back(MenuItem::separator());

    // Disables the restore commands but keeps them in the menu. The organize section does not look
    // at it and relies on its own flags.
    const bool paused = in.mirelleRunning || !in.trusted;
    items.push_back(
        command("Restore Now", MenuCommand::restoreNow, !paused, mirror(in, in.keys[ShortcutKey::restoreKey])));
    items.push_back(
        command("Save Layout Now", MenuCommand::saveNow, !paused, mirror(in, in.keys[ShortcutKey::saveKey])));
    items.push_back(command("Undo Last Restore", MenuCommand::undoRestore, !paused && in.canUndoRestore));
    items.push_back(skippedWindows(in));

    addOrganizeItems(items, in);

    items.push_back(MenuItem::separator());
    items.push_back(modeMenu(in.mode));
    // A fixed key, not a shortcut setting, so it does not go through mirror; character would turn
    // the comma down anyway.
    items.push_back(
        command("Settings...", MenuCommand::openSettings, true, MenuKey { ',', velmor::KeyCombo::command }));
    items.push_back(MenuItem::separator());
    items.push_back(command("Quit Brantle", MenuCommand::quit, true, MenuKey { 'q', velmor::KeyCombo::command }));
    return model;
}

// "A" gives 'a' and "7" gives '7'; "Space" fails on its length and "," on isalnum.
std::optional<char> MenuModel::character(const velmor::KeyCombo& combo)
{
    const std::string name = velmor::KeyNames::name(combo.keyCode);
    if (name.size() != 1)
        return std::nullopt;
    // isalnum and tolower are undefined for negative values other than EOF, which a plain char can
    // hold. The 0x80 test keeps the result ASCII whatever the C locale counts as a letter.
    const auto c = static_cast<unsigned char>(name.front());
    if (c >= 0x80 || !std::isalnum(c))
        return std::nullopt;
    return static_cast<char>(std::tolower(c));
}

// The slashed symbol stands for the same condition that build calls paused.
const char* MenuModel::iconSymbol(bool trusted, bool mirelleRunning)
{
    if (mirelleRunning || !trusted)
        return "rectangle.on.rectangle.slash";
    return "rectangle.2.swap";
}

void PrintTo(MenuCommand command, std::ostream* os)
{
    // Indexed by the enum's value, so the names must keep the order of MenuCommand. A command
    // added there without a name here shifts the later names and makes the last one read past the
    // end.
    static constexpr const char* names[]
        = { "none", "openOnboarding", "restoreNow", "saveNow", "undoRestore", "organize", "openPlanner", "cycleNext",
              "cycleBack", "undoOrganize", "overview", "bringPile", "bringWindow", "pickMode", "openSettings", "quit" };
    *os << names[static_cast<std::size_t>(command)];
}

// Gives for example "Quit Brantle" -> quit. Check state, key and payload are not written, so two
// items that compare unequal can print the same.
void PrintTo(const MenuItem& item, std::ostream* os)
{
    if (item.kind == MenuItem::Kind::separator) {
        *os << "----";
        return;
    }
    *os << '"' << item.title << '"' << (item.enabled ? "" : " (disabled)");
    if (item.command != MenuCommand::none) {
        *os << " -> ";
        PrintTo(item.command, os);
    }
    if (item.hasSubmenu)
        *os << " [" << item.children.size() << " items]";
}

} // namespace brantle
