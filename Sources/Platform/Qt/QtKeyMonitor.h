#pragma once
// The local key monitor and the beep (`platform::KeyMonitor`) over Qt. An application event
// filter sees each key press in the program's windows before any widget does,
// and before Qt looks for a shortcut (the press's ShortcutOverride event): a
// monitor that consumes a press also keeps it from firing a program shortcut
// or reaching a text field. Qt delivers one press several times (the override
// and the press itself, to the window and then to the focused widget): the
// monitors hear it once, and every delivery gets their answer.
//
// Keys and modifiers map back to the program's through the one table the
// global hot keys grab with (KeyMapping): a key is the keysym the key types
// without modifiers on the current layout, as the grab looks keys up. Qt only
// gives the keysym with the modifiers applied (Shift+1 types "!"), so its
// maker (the program's X11Platform) may hand in the layout's lookup of the
// unmodified keysym by X keycode;
// without it (or for an event without a keycode) the event's own keysym is
// used, and an event without one (a synthesized event) its Latin-1 key.
//
// Main thread only; needs the QApplication.

#include "Platform/KeyMapping.h"
#include "Platform/KeyMonitor.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QKeyEvent;

namespace platform::qt {

class QtKeyMonitor final : public KeyMonitor {
public:
    // The keysym an X keycode types without modifiers on the current layout.
    using BaseKeysym = KeyMapping::BaseKeysym;

    explicit QtKeyMonitor(BaseKeysym baseKeysym = {});
    ~QtKeyMonitor() override;
    QtKeyMonitor(const QtKeyMonitor&) = delete;
    QtKeyMonitor& operator=(const QtKeyMonitor&) = delete;

    MonitorId addLocalKeyDownMonitor(Handler handler) override;
    void removeMonitor(MonitorId id) override;
    void beep() override;

    // The program's key press for a Qt key event; none for a modifier key
    // pressed alone.
    static std::optional<KeyDown> keyDown(const QKeyEvent& event, const BaseKeysym& baseKeysym);

private:
    class Filter;

    // One physical press, whichever of its deliveries carries it.
    struct Press {
        int key = 0;
        quint32 modifiers = 0;
        quint32 scanCode = 0;
        quint32 virtualKey = 0;
        quint32 nativeModifiers = 0;
        quint64 timestamp = 0;
        bool autoRepeat = false;

        friend bool operator==(const Press&, const Press&) = default;
    };
    struct Decided {
        Press press;
        bool consumed = false;
        bool keyPressSeen = false; // the press itself was delivered, not only its override
    };

    static Press pressOf(const QKeyEvent& event);
    // Whether the event is consumed; asks the monitors once per press.
    bool filter(const QKeyEvent& event);
    bool ask(const QKeyEvent& event);

    BaseKeysym m_baseKeysym;
    std::unique_ptr<Filter> m_filter;
    std::map<MonitorId, Handler> m_monitors; // ids grow: the order of adding
    MonitorId m_nextId = 1;
    std::optional<Decided> m_last;
};

} // namespace platform::qt
