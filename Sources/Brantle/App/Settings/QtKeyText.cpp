/*
 * Turns a key code and the program's modifier bits into the shortcut text a user reads. KeyMapping
 * gives the code's keysym, the keysym becomes an int holding a Qt key and perhaps the keypad flag,
 * and QKeySequence writes that out. Qt's Meta is the one modifier treated apart: depending on the
 * desktop it stays where Qt puts it, or is cut out and written as Super next to the key. A code
 * with no Qt key still gets its modifiers, followed by its number.
 */
#include "Brantle/App/Settings/QtKeyText.h"

#include "Platform/KeyMapping.h"

#include <QKeySequence>

#include <cstdlib>
#include <map>

namespace brantle {

namespace {

using platform::KeyMapping;

// Qt's keys for the keysyms outside Latin-1 that the key table names.
const std::map<std::uint32_t, int>& qtKeys()
{
    static const std::map<std::uint32_t, int> table {
        { 0xff0d, Qt::Key_Return },
        { 0xff09, Qt::Key_Tab },
        { 0xff08, Qt::Key_Backspace },
        { 0xff1b, Qt::Key_Escape },
        { 0xffff, Qt::Key_Delete },
        { 0xff63, Qt::Key_Insert },
        { 0xff50, Qt::Key_Home },
        { 0xff57, Qt::Key_End },
        { 0xff55, Qt::Key_PageUp },
        { 0xff56, Qt::Key_PageDown },
        { 0xff51, Qt::Key_Left },
        { 0xff52, Qt::Key_Up },
        { 0xff53, Qt::Key_Right },
        { 0xff54, Qt::Key_Down },
        { 0xff0b, Qt::Key_Clear },
        { 0xff8d, Qt::Key_Enter | Qt::KeypadModifier },
        { 0xffae, Qt::Key_Period | Qt::KeypadModifier },
        { 0xffaa, Qt::Key_Asterisk | Qt::KeypadModifier },
        { 0xffab, Qt::Key_Plus | Qt::KeypadModifier },
        { 0xffaf, Qt::Key_Slash | Qt::KeypadModifier },
        { 0xffad, Qt::Key_Minus | Qt::KeypadModifier },
        { 0xffbd, Qt::Key_Equal | Qt::KeypadModifier },
    };
    return table;
}

Qt::KeyboardModifiers qtModifiers(std::uint32_t modifiers)
{
    Qt::KeyboardModifiers flags;
    for (const KeyMapping::Modifier& modifier : KeyMapping::modifiers()) {
        // Bits that match no row of the table are dropped here and leave no trace in the text.
        if (!(modifiers & modifier.comboBit))
            continue;
        switch (modifier.key) {
        case KeyMapping::ModifierKey::ctrl:
            flags |= Qt::ControlModifier;
            break;
        // Super travels as Qt's Meta flag, which text() looks for to decide whether it must rename
        // and move it.
        case KeyMapping::ModifierKey::super:
            flags |= Qt::MetaModifier;
            break;
        case KeyMapping::ModifierKey::alt:
            flags |= Qt::AltModifier;
            break;
        case KeyMapping::ModifierKey::shift:
            flags |= Qt::ShiftModifier;
            break;
        }
    }
    return flags;
}

QString native(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

} // namespace

QtKeyText::SuperName QtKeyText::superName(std::string_view currentDesktop)
{
    while (!currentDesktop.empty()) {
        const std::size_t end = currentDesktop.find(':');
        // Whole entries are compared, case included: "ubuntu:GNOME" matches on neither part and
        // ends as super, while "X:KDE" passes over "X" and then matches. On the last entry `end`
        // is npos, so substr takes all that is left.
        if (currentDesktop.substr(0, end) == "KDE")
            return SuperName::meta;
        if (end == std::string_view::npos)
            break;
        currentDesktop.remove_prefix(end + 1);
    }
    return SuperName::super;
}

QtKeyText::SuperName QtKeyText::sessionSuperName()
{
    static const SuperName name = [] {
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        // An unset variable counts as an empty list, which gives super.
        return superName(desktop ? desktop : "");
    }();
    return name;
}

std::optional<int> QtKeyText::qtKey(std::uint32_t keyCode)
{
    const std::optional<std::uint32_t> keysym = KeyMapping::keysym(keyCode);
    if (!keysym)
        return std::nullopt;
    // Latin-1 keysyms are the characters' code points, as are Qt's keys for
    // them (upper case for letters).
    if (*keysym >= 'a' && *keysym <= 'z')
        return static_cast<int>(*keysym - 'a' + 'A');
    // Lower-case letters have returned already, 'r' (0x72) as 0x52, which is Qt::Key_R; the other
    // printable ASCII characters pass unchanged.
    if (*keysym >= 0x20 && *keysym <= 0x7e)
        return static_cast<int>(*keysym);
    // Keypad digits: 0xffb5 gives Key_0 + 5 with the keypad flag, which keeps it apart from the 5
    // of the main row.
    if (*keysym >= 0xffb0 && *keysym <= 0xffb9)
        return static_cast<int>(Qt::Key_0 + (*keysym - 0xffb0)) | Qt::KeypadModifier;
    // F1 to F35 are consecutive in both.
    if (*keysym >= 0xffbe && *keysym <= 0xffe0)
        return static_cast<int>(Qt::Key_F1 + (*keysym - 0xffbe));
    const auto it = qtKeys().find(*keysym);
    if (it == qtKeys().end())
        return std::nullopt;
    return it->second;
}

QString QtKeyText::text(int qtKey, std::uint32_t modifiers, SuperName superName)
{
    // qtKey() may have packed the keypad flag into the same int, so the key and the flag are split
    // here and joined again for Qt.
    const auto key = static_cast<Qt::Key>(qtKey & ~Qt::KeyboardModifierMask);
    const Qt::KeyboardModifiers keypad = Qt::KeyboardModifiers(qtKey & Qt::KeyboardModifierMask);
    const Qt::KeyboardModifiers flags = qtModifiers(modifiers);
    if (superName == SuperName::meta || !(flags & Qt::MetaModifier))
        return native(QKeyCombination(flags | keypad, key));
    // Qt writes Meta first; here Super follows the other modifiers, just before the key.
    const QString withoutSuper = native(QKeyCombination((flags & ~Qt::MetaModifier) | keypad, key));
    // The cut relies on the full text ending in the text of the key alone. With Ctrl, Alt and
    // Super on R, "Ctrl+Alt+R" loses the one character of "R" and becomes "Ctrl+Alt+" + "Super+" +
    // "R". The keypad flag is in both texts, so "Num+0" is cut and put back whole.
    const QString keyAlone = native(QKeyCombination(keypad, key));
    return withoutSuper.chopped(keyAlone.size()) + QStringLiteral("Super+") + keyAlone;
}

QString QtKeyText::text(std::uint32_t keyCode, std::uint32_t modifiers, SuperName superName)
{
    // The dereferenced key is an int and so picks the Qt key overload; a std::uint32_t would call
    // this function again.
    if (const std::optional<int> key = qtKey(keyCode))
        return text(*key, modifiers, superName);
    // Qt's modifier names over a placeholder key, the key's own name put in its place.
    const QString placeholder = text(static_cast<int>(Qt::Key_A), modifiers, superName);
    // The placeholder's own text is the single letter A, hence the one character cut: "Ctrl+A"
    // becomes "Ctrl+Key 300" for code 300.
    return placeholder.chopped(1) + QStringLiteral("Key ") + QString::number(keyCode);
}

std::string QtKeyText::sessionText(std::uint32_t keyCode, std::uint32_t modifiers)
{
    return text(keyCode, modifiers, sessionSuperName()).toStdString();
}

} // namespace brantle
