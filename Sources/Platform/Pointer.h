#pragma once
// The mouse. The location is in the screens' bottom-left
// coordinates. Main thread only.

#include "Platform/Signal.h"

#include "Base/Rect.h"

#include <cstdint>

namespace platform {

class Pointer {
public:
    // Bits of `pressedMouseButtons`.
    static constexpr std::uint32_t leftButton = 1u << 0;
    static constexpr std::uint32_t rightButton = 1u << 1;
    static constexpr std::uint32_t middleButton = 1u << 2;

    virtual ~Pointer() = default;

    virtual base::Point mouseLocation() = 0;
    // 0 when no button is held.
    virtual std::uint32_t pressedMouseButtons() = 0;

    // A left-button press anywhere on the desktop, in any application.
    Signal<> globalLeftMouseDown;
};

} // namespace platform
