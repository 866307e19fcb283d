/*
 * Turns the application's key events into `KeyDown` values and offers them to the registered
 * handlers until one consumes the press. The first handler added installs an event filter on the
 * application; each key press or shortcut override then passes from it through `filter`, which
 * remembers the last press and its answer, to `ask`, which translates the event and runs the
 * handlers. A consumed event is accepted and goes no further. The QApplication must exist before
 * the first handler is added.
 */
#include "Platform/Qt/QtKeyMonitor.h"

#include "Platform/KeyMapping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>

#include <utility>

namespace platform::qt {

namespace {

Qt::KeyboardModifier qtModifier(KeyMapping::ModifierKey key)
{
    switch (key) {
    case KeyMapping::ModifierKey::ctrl:
        return Qt::ControlModifier;
    case KeyMapping::ModifierKey::super:
        return Qt::MetaModifier;
    case KeyMapping::ModifierKey::alt:
        return Qt::AltModifier;
    case KeyMapping::ModifierKey::shift:
        return Qt::ShiftModifier;
    }
    return Qt::NoModifier;
}

// The key event flag of a hot-key modifier bit.
std::uint32_t eventFlag(std::uint32_t comboBit)
{
    switch (comboBit) {
    case 0x100:
        return KeyModifierFlags::command;
    case 0x200:
        return KeyModifierFlags::shift;
    case 0x800:
        return KeyModifierFlags::option;
    case 0x1000:
        return KeyModifierFlags::control;
    default:
        return 0;
    }
}

// Qt's key is tried first; the keysym then catches modifiers that Qt reports under another key,
// such as 0xfe03 (ISO_Level3_Shift).
bool isModifierKey(int key, quint32 keysym)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        break;
    }
    // X's modifier keysyms: Shift_L to Hyper_R, and the ISO level and lock keys.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13);
}

} // namespace

class QtKeyMonitor::Filter final : public QObject {
public:
    explicit Filter(QtKeyMonitor& monitor)
        : m_monitor(monitor)
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        // The cast holds because Qt sends both event types as QKeyEvent.
        if (!m_monitor.filter(static_cast<const QKeyEvent&>(*event)))
            return false;
        // An accepted override tells Qt the key is taken: no shortcut fires.
        event->accept();
        return true;
    }

private:
    QtKeyMonitor& m_monitor;
};

QtKeyMonitor::QtKeyMonitor(BaseKeysym baseKeysym)
    : m_baseKeysym(std::move(baseKeysym))
{
}

QtKeyMonitor::~QtKeyMonitor()
{
    // `qApp` is null once the application is gone, and then there is nothing to detach from.
    if (m_filter && qApp)
        qApp->removeEventFilter(m_filter.get());
}

KeyMonitor::MonitorId QtKeyMonitor::addLocalKeyDownMonitor(Handler handler)
{
    const MonitorId id = m_nextId++;
    m_monitors.emplace(id, std::move(handler));
    // The filter stays installed after the last handler is removed; `filter` then lets every event
    // through at once.
    if (!m_filter) {
        m_filter = std::make_unique<Filter>(*this);
        qApp->installEventFilter(m_filter.get());
    }
    return id;
}

void QtKeyMonitor::removeMonitor(MonitorId id)
{
    m_monitors.erase(id);
}

void QtKeyMonitor::beep()
{
    QApplication::beep();
}

std::optional<KeyDown> QtKeyMonitor::keyDown(const QKeyEvent& event, const BaseKeysym& baseKeysym)
{
    if (isModifierKey(event.key(), event.nativeVirtualKey()))
        return std::nullopt;
    // Qt's keys for Latin-1 characters are their code points.
    const std::optional<std::uint32_t> keysym = KeyMapping::pressedKeysym(
        event.nativeScanCode(), event.nativeVirtualKey(), static_cast<std::uint32_t>(event.key()), baseKeysym);

    // Without a keysym the key code keeps its default, but the modifiers are still filled in.
    KeyDown down;
    if (keysym)
        down.keyCode = KeyMapping::keyCode(*keysym);
    // A combo bit that `eventFlag` does not know adds 0, which leaves the flags unchanged.
    for (const KeyMapping::Modifier& modifier : KeyMapping::modifiers()) {
        if (event.modifiers().testFlag(qtModifier(modifier.key)))
            down.modifierFlags |= eventFlag(modifier.comboBit);
    }
    // Qt has no keyboard modifier for Caps Lock, so its state comes from the native mask.
    if (event.nativeModifiers() & KeyMapping::capsLockMask)
        down.modifierFlags |= KeyModifierFlags::capsLock;
    if (event.modifiers().testFlag(Qt::KeypadModifier))
        down.modifierFlags |= KeyModifierFlags::numericPad;
    return down;
}

QtKeyMonitor::Press QtKeyMonitor::pressOf(const QKeyEvent& event)
{
    return { event.key(), static_cast<quint32>(event.modifiers().toInt()), event.nativeScanCode(),
        event.nativeVirtualKey(), event.nativeModifiers(), event.timestamp(), event.isAutoRepeat() };
}

bool QtKeyMonitor::filter(const QKeyEvent& event)
{
    if (m_monitors.empty())
        return false;
    const Press press = pressOf(event);
    const bool isOverride = event.type() == QEvent::ShortcutOverride;
    // A later delivery of the press last asked about gets the same answer; an
    // override after the press was delivered starts the next press (synthesized
    // presses may all carry the same time stamp).
    const bool samePress = m_last && m_last->press == press && !(isOverride && m_last->keyPressSeen);
    // For one press, the override asks the handlers, and the key press to the window and again to
    // the widget reuse the answer. The next override finds `keyPressSeen` set and asks afresh,
    // even if all its fields are equal.
    if (!samePress) {
        const bool consumed = ask(event);
        m_last = Decided { press, consumed, false };
    }
    if (!isOverride)
        m_last->keyPressSeen = true;
    return m_last->consumed;
}

bool QtKeyMonitor::ask(const QKeyEvent& event)
{
    const std::optional<KeyDown> down = keyDown(event, m_baseKeysym);
    if (!down)
        return false;
    // A copy: a monitor may remove itself (or others) while it runs.
    const auto monitors = m_monitors;
    for (const auto& [id, handler] : monitors) {
        // The lookup in the live map skips a handler that an earlier one removed during this pass.
        // One added meanwhile is not in the copy and first hears the next press.
        if (m_monitors.contains(id) && handler && handler(*down))
            return true;
    }
    return false;
}

} // namespace platform::qt
