#pragma once
// Key combinations in the notation of the desktop the program runs on: Qt's
// native text ("Ctrl+Alt+R", "Shift+F5", "Num+0"), with the Super key named
// and placed as the desktop does. GNOME, Xfce and most window managers call it
// "Super" and write it after Ctrl and Alt ("Ctrl+Alt+Super+R"); KDE calls it
// "Meta" and writes it first, as Qt itself does ("Meta+Ctrl+Alt+R").
//
// The program's modifier bits map through the one table of KeyMapping.h:
// command is Ctrl, control Super, option Alt, shift Shift. A key is named by the
// keysym its code stands for, as the hot keys grab it.
//
// Needs a QGuiApplication only for Qt's translations of the key names.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brantle {

struct QtKeyText {
    // How the desktop names the Super key (Qt's Meta modifier).
    enum class SuperName : std::uint8_t { super, meta };

    // For a value of XDG_CURRENT_DESKTOP (a list separated by ':'): "meta" on KDE, else "super".
    static SuperName superName(std::string_view currentDesktop);
    // This session's, read from the environment once.
    static SuperName sessionSuperName();

    // The Qt key (keypad keys with Qt::KeypadModifier) of a key code; none for
    // a code the program does not name.
    static std::optional<int> qtKey(std::uint32_t keyCode);

    // A Qt key with the program's modifier bits; other bits are ignored.
    static QString text(int qtKey, std::uint32_t modifiers, SuperName superName);
    // A key code with the program's modifier bits; a code the program does not
    // name reads "Key " and the code.
    static QString text(std::uint32_t keyCode, std::uint32_t modifiers, SuperName superName);
    // The same in this session's naming, as UTF-8 for the trace log.
    static std::string sessionText(std::uint32_t keyCode, std::uint32_t modifiers);
};

} // namespace brantle
