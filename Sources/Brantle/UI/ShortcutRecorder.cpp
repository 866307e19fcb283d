/*
 * Decides what each key press means for the row being recorded and carries the decision out.
 * `toggle` installs a key monitor that holds the row's two callbacks; a press then goes to
 * `pressed`, which asks the stateless `decide` and stores, clears, stops or shows the hint.
 * `m_active` and `m_monitor` are filled by `toggle` and emptied by `stop`, and listeners learn of
 * it through signals.
 */
#include "Brantle/UI/ShortcutRecorder.h"

#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/UI/UIText.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <QPointer>

#include <utility>

namespace brantle {

namespace {

using velmor::KeyCodes;
using velmor::KeyCombo;
using Flags = platform::KeyModifierFlags;

} // namespace

ShortcutRecorder::ShortcutRecorder(platform::KeyMonitor& keys)
    : m_keys(keys)
{
}

// Removes the monitor itself instead of calling `stop`, so no `activeChanged` or `ended` goes out
// from a recorder being destroyed.
ShortcutRecorder::~ShortcutRecorder()
{
    if (m_monitor)
        m_keys.removeMonitor(*m_monitor);
    Installed<ShortcutRecorder>::forget(this);
}

void ShortcutRecorder::toggle(const std::string& field, Record record, Clear clear)
{
    if (m_active == field) {
        stop();
        return;
    }
    // Emits `ended` when another row was recording, and its listeners may register the hot keys
    // again, so `unregisterAll` has to come later.
    stop();
    m_active = field;
    setHint(std::nullopt);
    Q_EMIT activeChanged();
    // A combination that is a global shortcut now must reach the recorder, not its action.
    HotKeys::shared().unregisterAll();
    m_monitor = m_keys.addLocalKeyDownMonitor([self = QPointer<ShortcutRecorder>(this), record = std::move(record),
                                                  clear = std::move(clear)](const platform::KeyDown& key) {
        if (self)
            self->pressed(key, record, clear);
        // Every press during a recording is the recorder's.
        return true;
    });
}

void ShortcutRecorder::stop()
{
    if (m_monitor) {
        m_keys.removeMonitor(*m_monitor);
        m_monitor.reset();
    }
    if (!m_active)
        return;
    // Emptied before the signals, so listeners find the recorder idle and a nested `stop` returns
    // early without a second `ended`.
    m_active.reset();
    Q_EMIT activeChanged();
    ended.emit();
}

void ShortcutRecorder::pressed(const platform::KeyDown& key, const Record& record, const Clear& clear)
{
    const Decision decision = decide(key);
    switch (decision.outcome) {
    case Outcome::record:
        // Stored before `stop` lets the shell register the hot keys again.
        if (record)
            record(*decision.combo);
        // `record` lives in the monitor's closure, which this call may destroy, so nothing may
        // read it afterwards.
        stop();
        return;
    case Outcome::clear:
        if (clear)
            clear();
        stop();
        return;
    case Outcome::cancel:
        stop();
        return;
    case Outcome::reject:
        m_keys.beep();
        // The same text a second time changes nothing in `setHint`, so repeated refusals beep
        // without another `hintChanged`.
        setHint(UIText::string(hintKey));
        return;
    }
}

void ShortcutRecorder::setHint(std::optional<QString> hint)
{
    if (m_hint == hint)
        return;
    m_hint = std::move(hint);
    Q_EMIT hintChanged();
}

// A result of 0 means none of the four modifiers was held, which `decide` takes as a key pressed
// alone.
std::uint32_t ShortcutRecorder::carbon(std::uint32_t modifierFlags)
{
    std::uint32_t mask = 0;
    if (modifierFlags & Flags::command)
        mask |= KeyCombo::command;
    if (modifierFlags & Flags::shift)
        mask |= KeyCombo::shift;
    if (modifierFlags & Flags::option)
        mask |= KeyCombo::option;
    if (modifierFlags & Flags::control)
        mask |= KeyCombo::control;
    return mask;
}

ShortcutRecorder::Decision ShortcutRecorder::decide(const platform::KeyDown& key)
{
    // A key the program has no code for can never be grabbed as a shortcut.
    if (!key.keyCode)
        return { Outcome::reject, std::nullopt };
    const std::uint32_t code = *key.keyCode;
    const std::uint32_t mask = carbon(key.modifierFlags);
    const KeyCombo combo(code, mask);
    // Command+Delete is recorded here; Delete alone has mask 0 and clears below; Shift+Delete has
    // neither a hold modifier nor mask 0, so `isValidGlobal` judges it.
    if (combo.hasHoldModifier())
        return { Outcome::record, combo };
    if (mask == 0 && (code == KeyCodes::deleteKey || code == KeyCodes::forwardDelete))
        return { Outcome::clear, std::nullopt };
    if (mask == 0 && code == KeyCodes::escape)
        return { Outcome::cancel, std::nullopt };
    // The rule a stored shortcut is read by too: what is refused here is never registered.
    if (combo.isValidGlobal())
        return { Outcome::record, combo };
    return { Outcome::reject, std::nullopt };
}

void PrintTo(ShortcutRecorder::Outcome outcome, std::ostream* os)
{
    switch (outcome) {
    case ShortcutRecorder::Outcome::record:
        *os << "record";
        return;
    case ShortcutRecorder::Outcome::clear:
        *os << "clear";
        return;
    case ShortcutRecorder::Outcome::cancel:
        *os << "cancel";
        return;
    case ShortcutRecorder::Outcome::reject:
        *os << "reject";
        return;
    }
}

void PrintTo(const ShortcutRecorder::Decision& decision, std::ostream* os)
{
    PrintTo(decision.outcome, os);
    // `decide` fills the combination for `record` alone, so its other outcomes print as one word.
    if (decision.combo)
        *os << " " << *decision.combo;
}

} // namespace brantle
