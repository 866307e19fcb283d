#pragma once
// How the planner's views share state with their host. A binding reads and
// writes one value the host owns (the application homes, the selected
// application); an action reads it, changes a copy and writes it back once, and
// the host then tells the views to refresh. No widget code.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace brantle {

template <class T> struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    // Reads, lets `change` edit the copy, writes it back: one write.
    template <class F> void update(F&& change) const
    {
        T value = get();
        std::forward<F>(change)(value);
        set(value);
    }
};

// The application picked on the canvas, in the list or in the selection bar.
using Selection = std::optional<std::string>;

// Whether the views sit in the planner window (which marks applications
// without a home as new) or in the settings window's Organize tab.
enum class Planner : std::uint8_t { no, yes };

} // namespace brantle
