#pragma once
// The one registrar of the program's global shortcuts, over the platform's
// hot-key service. `set` makes exactly the given combinations the registered
// ones, each with its action; a combination the service refuses (another
// client holds it) is traced, listed in `unavailable` and has no effect, while
// the others of the list work. The views show such a combination as not
// working; `unavailableChanged` tells them when the list changes. Every registration takes the next id, starting
// at 1; ids are never reused, so a press meant for an earlier registration
// finds no action.
//
// One registrar lives for the whole process, `HotKeys::shared()`: Program
// (Brantle/Program.h) makes it over the platform's hot-key service and the
// trace log and installs it; a test installs its own. Main thread only; actions run on the main thread.

#include "Brantle/App/Settings/Installed.h"
#include "Platform/Signal.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {
class GlobalHotKeys;
}

namespace brantle {

class Trace;

class HotKeys {
public:
    using Action = std::function<void()>;
    using Shortcuts = std::vector<std::pair<velmor::KeyCombo, Action>>;

    // The program's registrations all carry this signature ("KWPH").
    static constexpr std::uint32_t signature = 0x4b575048;

    // Registers nothing until the first `set`. Both services outlive the registrar.
    HotKeys(platform::GlobalHotKeys& service, Trace& trace);
    // Lets every registration go; later presses reach no action of this object.
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // The installed registrar; installing none is a programming error.
    static HotKeys& shared() { return Installed<HotKeys>::get("HotKeys::shared()"); }
    // Makes a registrar `shared()` for the lifetime of the installation.
    using Installation = Installed<HotKeys>::Installation;

    // Replaces every registration with these, in list order.
    void set(const Shortcuts& shortcuts);
    // Lets every registration go and forgets the actions; `unavailable` stays.
    void unregisterAll();

    // The combinations the latest `set` could not register.
    const std::unordered_set<velmor::KeyCombo>& unavailable() const { return m_unavailable; }
    // Emitted when a `set` changes `unavailable`.
    platform::Signal<> unavailableChanged;
    // The id the next registration takes.
    std::uint32_t nextID() const { return m_nextID; }

private:
    void installIfNeeded();
    void pressed(std::uint32_t id);

    platform::GlobalHotKeys& m_service;
    Trace& m_trace;
    std::map<std::uint32_t, Action> m_handlers;
    std::vector<std::uint32_t> m_registered; // ids the service holds for us
    std::uint32_t m_nextID = 1;
    bool m_installed = false;
    std::unordered_set<velmor::KeyCombo> m_unavailable;
};

} // namespace brantle
