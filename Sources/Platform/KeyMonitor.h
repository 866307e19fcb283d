#pragma once
// Key presses inside this program's own windows, before the windows see them
// (a local key monitor), and the system beep. Used by the shortcut recorder. A press of a
// modifier key alone is not a key press here (it only changes the flags of the
// next one). Monitors see a press in the order they were added, until one
// consumes it. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// Modifier flags of a key event, in the program's own terms.
struct KeyModifierFlags {
    static constexpr std::uint32_t capsLock = 1u << 16;
    static constexpr std::uint32_t shift = 1u << 17;
    static constexpr std::uint32_t control = 1u << 18;
    static constexpr std::uint32_t option = 1u << 19;
    static constexpr std::uint32_t command = 1u << 20;
    static constexpr std::uint32_t numericPad = 1u << 21;
    static constexpr std::uint32_t function = 1u << 23;
};

struct KeyDown {
    // The program's virtual key code (velmor::KeyCodes); none for a key the
    // program has no code for (a key of another script, a media key).
    std::optional<std::uint32_t> keyCode;
    std::uint32_t modifierFlags = 0; // KeyModifierFlags bits
};

class KeyMonitor {
public:
    // Returns true to consume the press (no window sees it).
    using Handler = std::function<bool(const KeyDown&)>;
    using MonitorId = std::uint64_t;

    virtual ~KeyMonitor() = default;

    virtual MonitorId addLocalKeyDownMonitor(Handler handler) = 0;
    virtual void removeMonitor(MonitorId id) = 0;
    virtual void beep() = 0;
};

} // namespace platform
