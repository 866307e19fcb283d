#pragma once
// System-wide keyboard shortcuts. A combination is the program's
// virtual key code and modifier mask (velmor::KeyCombo: command 0x100, shift
// 0x200, option 0x800, control 0x1000). A backend maps them to its own keys once,
// in one table. Main thread only; presses are delivered on the main thread.

#include <cstdint>
#include <functional>

namespace platform {

class GlobalHotKeys {
public:
    // The registration status: 0 for success, else the platform's error code
    // (for example the code of a combination another client already holds).
    using Status = std::int32_t;
    using Handler = std::function<void(std::uint32_t id)>;

    virtual ~GlobalHotKeys() = default;

    // One handler for every registered combination; a later call replaces it.
    virtual void installHandler(Handler handler) = 0;
    // `signature` groups this program's registrations; `id` comes back to the
    // handler when the combination is pressed.
    virtual Status registerHotKey(
        std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id)
        = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
};

} // namespace platform
