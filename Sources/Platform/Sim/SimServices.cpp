/*
 * Plays the system services around the program from plain maps and flags that a test can set.
 * Changes take effect within the call, except that a pressed hot key reaches the handler through
 * the main loop. Planted failures and taken combinations are checked before anything changes, so a
 * refused call leaves the earlier state as it was.
 */
#include "Platform/Sim/SimServices.h"

#include <algorithm>
#include <utility>

namespace platform::sim {

std::optional<DefaultsValue> SimDefaults::object(std::string_view key)
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

void SimDefaults::set(std::string_view key, const DefaultsValue& value)
{
    m_values.insert_or_assign(std::string(key), value);
}

void SimDefaults::remove(std::string_view key)
{
    // Found first and erased by iterator, because erasing by a `string_view` key needs C++23.
    if (const auto found = m_values.find(key); found != m_values.end())
        m_values.erase(found);
}

base::Status SimLoginItems::registerItem()
{
    if (m_failure)
        return base::Error { *m_failure };
    switch (m_status) {
    case Status::notFound:
        return base::Error { "The program's own file could not be found." };
    case Status::enabled:
    case Status::requiresApproval:
        return base::success();
    case Status::notRegistered:
        // The approval setting counts only at this step: an item already enabled stays enabled
        // when approval is asked for later.
        m_status = m_needsApproval ? Status::requiresApproval : Status::enabled;
        return base::success();
    }
    return base::success();
}

base::Status SimLoginItems::unregisterItem()
{
    if (m_failure)
        return base::Error { *m_failure };
    // A missing file stays missing, yet the call succeeds.
    if (m_status != Status::notFound)
        m_status = Status::notRegistered;
    return base::success();
}

void SimLoginItems::approve()
{
    if (m_status == Status::requiresApproval)
        m_status = Status::enabled;
}

GlobalHotKeys::Status SimHotKeys::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id)
{
    // Checked before the old registration goes: an id that asks for a taken combination keeps the
    // one it had.
    if (const auto taken = m_taken.find({ keyCode, modifiers }); taken != m_taken.end())
        return taken->second;
    // Drops an earlier registration of the same id, so `m_order` never holds an id twice; the id
    // moves to the end of the order.
    unregisterHotKey(id);
    m_registrations[id] = Registration { keyCode, modifiers, signature, id };
    m_order.push_back(id);
    return 0;
}

void SimHotKeys::unregisterHotKey(std::uint32_t id)
{
    if (m_registrations.erase(id) > 0)
        std::erase(m_order, id);
}

std::vector<SimHotKeys::Registration> SimHotKeys::registered() const
{
    std::vector<Registration> result;
    for (std::uint32_t id : m_order)
        result.push_back(m_registrations.at(id));
    return result;
}

void SimHotKeys::take(std::uint32_t keyCode, std::uint32_t modifiers, Status status)
{
    // Only later registrations are refused. One that already holds this combination stays and
    // still answers `press`.
    m_taken[{ keyCode, modifiers }] = status;
}

void SimHotKeys::release(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_taken.erase({ keyCode, modifiers });
}

bool SimHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers)
{
    bool any = false;
    // Several ids may share a combination; each gets its own posted call, in registration order.
    // The result is known before any handler has run.
    for (std::uint32_t id : m_order) {
        const Registration& r = m_registrations.at(id);
        if (r.keyCode != keyCode || r.modifiers != modifiers)
            continue;
        any = true;
        // The handler installed when the press is delivered hears it.
        m_loop.post([this, id] {
            if (m_handler)
                m_handler(id);
        });
    }
    return any;
}

KeyMonitor::MonitorId SimKeyMonitor::addLocalKeyDownMonitor(Handler handler)
{
    const MonitorId id = m_nextId++;
    m_monitors.emplace(id, std::move(handler));
    return id;
}

void SimKeyMonitor::removeMonitor(MonitorId id)
{
    m_monitors.erase(id);
}

bool SimKeyMonitor::typeKey(KeyDown key)
{
    // A copy: a monitor may remove itself (or others) while it runs.
    const auto monitors = m_monitors;
    for (const auto& [id, handler] : monitors) {
        // The copy fixes who may hear this key, the lookup who still does: if monitor 1 removes
        // monitor 2, 2 is skipped, and a monitor added meanwhile waits for the next key.
        if (m_monitors.contains(id) && handler && handler(key))
            return true;
    }
    return false;
}

std::optional<std::string> SimBundle::infoString(std::string_view key) const
{
    const auto found = m_info.find(key);
    if (found == m_info.end())
        return std::nullopt;
    return found->second;
}

void SimBundle::setInfoString(std::string key, std::optional<std::string> value)
{
    // None takes the key out, so `infoString` answers none for it afterwards.
    if (value)
        m_info.insert_or_assign(std::move(key), std::move(*value));
    else
        m_info.erase(key);
}

} // namespace platform::sim
