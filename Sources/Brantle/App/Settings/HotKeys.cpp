/*
 * Keeps the service's registrations, the handlers by id and the waiting list in step. set() clears
 * all three, then add() tries each combination: an accepted one gets a handler, a refused one
 * joins the waiting list. The timer and retryUnavailable() both go through tryWaiting(), which
 * registers what it can from that list. A press comes back from the service as an id and is looked
 * up among the handlers.
 */
#include "Brantle/App/Settings/HotKeys.h"

#include "Brantle/App/Settings/HotKeyRetry.h"
#include "Brantle/App/Settings/QtKeyText.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Clock.h"
#include "Platform/GlobalHotKeys.h"

namespace brantle {

HotKeys::HotKeys(platform::GlobalHotKeys& service, Trace& trace, platform::MainLoop& loop, const platform::Clock& clock)
    : m_service(service)
    , m_trace(trace)
    , m_loop(loop)
    , m_clock(clock)
{
}

HotKeys::~HotKeys()
{
    unregisterAll();
    // The installed handler captures `this`, so an empty one must replace it before the object
    // goes.
    if (m_installed)
        m_service.installHandler({});
    Installed<HotKeys>::forget(this);
}

void HotKeys::set(const Shortcuts& shortcuts)
{
    // This leaves m_unavailable alone, and the loop below relies on that to tell a new refusal
    // from an old one.
    unregisterAll();
    installIfNeeded();
    std::unordered_set<velmor::KeyCombo> failed;
    for (const auto& [combo, action] : shortcuts) {
        const std::int32_t status = add(combo, action);
        if (status == 0)
            continue;
        // Told once: a combination still unavailable from before is not told again.
        if (!m_unavailable.contains(combo)) {
            m_trace.log([&combo, status] {
                return TraceText::hotKeyTaken(brantle::QtKeyText::sessionText(combo.keyCode, combo.modifiers), status);
            });
        }
        failed.insert(combo);
        m_waiting.emplace_back(combo, action);
    }
    // The count starts over, so the waits after this call are 5, 10, 20 seconds and so on.
    m_tries = 0;
    scheduleRetry();
    // Comes last, so that listeners find the registrations and the timer already settled.
    setUnavailable(std::move(failed));
}

void HotKeys::unregisterAll()
{
    for (const std::uint32_t id : m_registered)
        m_service.unregisterHotKey(id);
    m_registered.clear();
    m_handlers.clear();
    m_waiting.clear();
    platform::invalidate(m_retry);
}

void HotKeys::retryUnavailable()
{
    if (m_waiting.empty())
        return;
    tryWaiting();
    // Otherwise the timer keeps its pace.
    if (m_waiting.empty())
        platform::invalidate(m_retry);
}

std::int32_t HotKeys::add(const velmor::KeyCombo& combo, const Action& action)
{
    const std::uint32_t id = m_nextID++;
    const auto status = m_service.registerHotKey(combo.keyCode, combo.modifiers, signature, id);
    if (status == 0) {
        m_registered.push_back(id);
        m_handlers[id] = action;
    }
    return status;
}

void HotKeys::tryWaiting()
{
    Shortcuts refused;
    std::unordered_set<velmor::KeyCombo> still;
    for (const auto& [combo, action] : m_waiting) {
        if (add(combo, action) == 0)
            continue;
        refused.emplace_back(combo, action);
        still.insert(combo);
    }
    // The list is replaced only after the loop, which walks the old one.
    m_waiting = std::move(refused);
    setUnavailable(std::move(still));
}

void HotKeys::scheduleRetry()
{
    platform::invalidate(m_retry);
    if (m_waiting.empty())
        return;
    // The registrar lets the timer go before it goes itself.
    m_retry = m_loop.once(HotKeyRetry::next(m_clock.now(), m_tries), HotKeyRetry::tolerance, [this] {
        tryWaiting();
        // Counted before the next date is worked out: after the first try m_tries is 1, which
        // gives 10 seconds.
        ++m_tries;
        scheduleRetry();
    });
}

void HotKeys::setUnavailable(std::unordered_set<velmor::KeyCombo> combos)
{
    // A retry that changes nothing ends here without waking the listeners.
    if (combos == m_unavailable)
        return;
    m_unavailable = std::move(combos);
    unavailableChanged.emit();
}

void HotKeys::installIfNeeded()
{
    if (m_installed)
        return;
    m_installed = true;
    m_service.installHandler([this](std::uint32_t id) { pressed(id); });
}

void HotKeys::pressed(std::uint32_t id)
{
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return;
    // The action may change the registrations (and so this map).
    const Action action = it->second;
    if (action)
        action();
}

} // namespace brantle
