#pragma once
// Small values shared by the platform interfaces.
//  - ElementRef: an accessibility element of another application: the
//    system-wide element, an application (by process id), one of its windows, or
//    a child element inside a window (tab groups and their tabs). Equality and a
//    hash, so native tab resolution can use it as a handle. The numbers are the
//    platform's own (an X window id, a simulated window's id); callers never
//    interpret them.
//  - Image: premultiplied ARGB32 pixels, row-major, no padding; a view wraps it
//    without copying.

#include "Base/Ids.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace platform {

struct ElementRef {
    enum class Kind : std::uint8_t { systemWide, application, window, child };

    Kind kind = Kind::systemWide;
    base::ProcessId pid {};
    std::uint64_t id = 0; // the window or child number; 0 for applications and the system-wide element

    static ElementRef systemWide() { return { Kind::systemWide, {}, 0 }; }
    static ElementRef application(base::ProcessId pid) { return { Kind::application, pid, 0 }; }
    static ElementRef window(base::ProcessId pid, std::uint64_t id) { return { Kind::window, pid, id }; }
    static ElementRef child(base::ProcessId pid, std::uint64_t id) { return { Kind::child, pid, id }; }

    friend bool operator==(const ElementRef&, const ElementRef&) = default;
};

std::ostream& operator<<(std::ostream& os, const ElementRef& element);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width × height premultiplied ARGB32 values

    bool isNull() const { return width <= 0 || height <= 0; }
    std::uint32_t pixel(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    friend bool operator==(const Image&, const Image&) = default;
};

} // namespace platform

template <> struct std::hash<platform::ElementRef> {
    std::size_t operator()(const platform::ElementRef& e) const noexcept
    {
        std::size_t h = std::hash<std::uint64_t> {}(e.id);
        h ^= std::hash<std::int32_t> {}(base::raw(e.pid)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ (static_cast<std::size_t>(e.kind) << 1);
    }
};
