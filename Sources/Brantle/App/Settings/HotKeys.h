#pragma once
// The one registrar of the program's global shortcuts, over the platform's
// hot-key service. `set` makes exactly the given combinations the registered
// ones, each with its action; a combination the service refuses (another
// client holds it) is listed in `unavailable` and has no effect, while the
// others of the list work. The trace tells when a combination becomes
// unavailable, once, not at every `set` that finds it so. The views show such
// a combination as not working; `unavailableChanged` tells them when the list
// changes.
//
// The refused combinations are tried again until they are registered or the
// next `set` or `unregisterAll` replaces them: on a timer, soon after the
// `set` and then less and less often (HotKeyRetry.h), and whenever the
// settings window or the status menu opens (`retryUnavailable`). Every
// registration, a try again included, takes the next id, starting at 1; ids
// are never reused, so a press meant for an earlier registration finds no
// action.
//
// One registrar lives for the whole process, `HotKeys::shared()`: Program
// (Brantle/Program.h) makes it over the platform's hot-key service, the trace
// log, the main loop and the clock, and installs it; a test installs its own.
// Main thread only; actions run on the main thread.

#include "Brantle/App/Settings/Installed.h"
#include "Platform/MainLoop.h"
#include "Platform/Signal.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {
class Clock;
class GlobalHotKeys;
} // namespace platform

namespace brantle {

class Trace;

class HotKeys {
public:
    using Action = std::function<void()>;
    using Shortcuts = std::vector<std::pair<velmor::KeyCombo, Action>>;

    // The program's registrations all carry this signature ("KWPH").
    static constexpr std::uint32_t signature = 0x4b575048;

    // Registers nothing until the first `set`. The services outlive the registrar.
    HotKeys(platform::GlobalHotKeys& service, Trace& trace, platform::MainLoop& loop, const platform::Clock& clock);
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
    // Lets every registration go and forgets the actions; `unavailable` stays,
    // and nothing is tried again.
    void unregisterAll();
    // Tries again now the combinations of the latest `set` that are unavailable.
    void retryUnavailable();

    // The combinations of the latest `set` that are not registered.
    const std::unordered_set<velmor::KeyCombo>& unavailable() const { return m_unavailable; }
    // Emitted when `unavailable` changes.
    platform::Signal<> unavailableChanged;
    // The id the next registration takes.
    std::uint32_t nextID() const { return m_nextID; }

private:
    void installIfNeeded();
    void pressed(std::uint32_t id);
    // Registers the combination with the next id, which is spent even when the
    // service refuses it; the service's status (0: registered).
    std::int32_t add(const velmor::KeyCombo& combo, const Action& action);
    // Tries the waiting combinations; the ones still refused keep waiting.
    void tryWaiting();
    // The next try on the timer, while some combination waits.
    void scheduleRetry();
    void setUnavailable(std::unordered_set<velmor::KeyCombo> combos);

    platform::GlobalHotKeys& m_service;
    Trace& m_trace;
    platform::MainLoop& m_loop;
    const platform::Clock& m_clock;
    std::map<std::uint32_t, Action> m_handlers;
    std::vector<std::uint32_t> m_registered; // ids the service holds for us
    Shortcuts m_waiting; // refused at the latest `set`, tried again
    platform::TimerRef m_retry;
    std::int64_t m_tries = 0; // on the timer, since the latest `set`
    std::uint32_t m_nextID = 1;
    bool m_installed = false;
    std::unordered_set<velmor::KeyCombo> m_unavailable;
};

} // namespace brantle
