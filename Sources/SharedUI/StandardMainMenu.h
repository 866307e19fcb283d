#pragma once
// The standard application and Edit commands of the program's windows: About
// and Quit, Undo to Select All. Linux desktops have no global menu bar, so the
// menu is built as data (titles, commands, key sequences) and installed as
// application-wide shortcuts on every window of the program, present and
// future: Ctrl+Q quits and the Edit keys reach the focused text field while any
// of our windows is active. Key sequences are Qt's portable ones (Qt::CTRL is
// the Command key where there is one, the Ctrl key here).
//
// It knows nothing of the program: texts come through the caller's lookup
// hooks. Main thread only.

#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

struct StandardMainMenu {
    enum class Command : std::uint8_t {
        none, // a menu or a separator
        about,
        quit,
        undo,
        redo,
        cut,
        copy,
        paste,
        pasteAsPlainText,
        deleteSelection,
        selectAll,
    };

    struct Item {
        QString title;
        Command command = Command::none;
        QKeySequence shortcut; // empty: no key
        bool separator = false;
        std::vector<Item> children;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // The lookups of the menu's texts: a text by its English key, and a format
    // with one text argument ("About %@").
    struct Texts {
        std::function<std::string(std::string_view key)> string;
        std::function<std::string(std::string_view key, const std::string& argument)> format;
    };

    using Quit = std::function<void()>;

    // "Main Menu" holding the application menu (titled `appName`) and "Edit".
    static Item make(const QString& appName, const Texts& texts);

    // Builds the menu and makes its commands work in every window of the
    // program. `quit` replaces the quit action of an earlier install; without
    // one, Quit asks the application to quit (QCoreApplication::quit, which the
    // shell's termination handling sees as a Quit event). Quit runs from the
    // event loop after the key press or click that chose it has been handled,
    // so a prompt it opens runs in a loop of its own, not inside that event.
    static void install(const QString& appName, Quit quit, const Texts& texts);
    // Removes what `install` set up (for tests).
    static void uninstall();

    // Runs an Edit command on the focused widget, where it has the command;
    // anything else does nothing.
    static void performEdit(Command command);
};

void PrintTo(StandardMainMenu::Command command, std::ostream* os);

} // namespace brantle
