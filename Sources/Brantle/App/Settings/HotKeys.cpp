#include "Brantle/App/Settings/HotKeys.h"

#include "Brantle/App/Settings/QtKeyText.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/GlobalHotKeys.h"

namespace brantle {

HotKeys::HotKeys(platform::GlobalHotKeys& service, Trace& trace)
    : m_service(service)
    , m_trace(trace)
{
}

HotKeys::~HotKeys()
{
    unregisterAll();
    if (m_installed)
        m_service.installHandler({});
    Installed<HotKeys>::forget(this);
}

void HotKeys::set(const Shortcuts& shortcuts)
{
    unregisterAll();
    installIfNeeded();
    std::unordered_set<velmor::KeyCombo> failed;
    for (const auto& [combo, action] : shortcuts) {
        // The id is spent even when the registration fails.
        const std::uint32_t id = m_nextID++;
        const auto status = m_service.registerHotKey(combo.keyCode, combo.modifiers, signature, id);
        if (status != 0) {
            m_trace.log([&combo, status] {
                return TraceText::hotKeyTaken(brantle::QtKeyText::sessionText(combo.keyCode, combo.modifiers), status);
            });
            failed.insert(combo);
            continue;
        }
        m_registered.push_back(id);
        m_handlers[id] = action;
    }
    if (failed == m_unavailable)
        return;
    m_unavailable = std::move(failed);
    unavailableChanged.emit();
}

void HotKeys::unregisterAll()
{
    for (const std::uint32_t id : m_registered)
        m_service.unregisterHotKey(id);
    m_registered.clear();
    m_handlers.clear();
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
