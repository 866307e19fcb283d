/*
 * Wires the shared services together and hands out views of state that the restore controller
 * keeps. The window list is built first, then the writes over the list's gate, and both travel in
 * one Services value. The context stores that value and plain references to the rest, so what it
 * refers to must outlive it.
 */
#include "Brantle/App/Restore/RestoreContext.h"

#include "Brantle/App/Settings/Prefs.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "Platform/Pointer.h"

namespace brantle {

RestoreContext::Services RestoreContext::Services::over(
    const platform::Platform& platform, AX& ax, Backoff& backoff, Trace& trace, Prefs& prefs)
{
    std::shared_ptr<WindowList> list = WindowList::create(
        { { ax, backoff, platform.loop, platform.workspace }, platform.windowServer, platform.scanQueue, trace });
    // Uses the list's own gate, so a write here makes the list's latest scan stale.
    auto writes = std::make_shared<WindowWrites>(ax, backoff, list->gate);
    return Services { platform.clock, platform.loop, platform.scanQueue, platform.windowServer, platform.observers,
        platform.trust, platform.screens, platform.pointer, platform.workspace, platform.session, ax, backoff, trace,
        prefs, Coexistence::mirelleBundleIDs(), std::move(list), std::move(writes) };
}

// The `this->services` below is the member: the parameter of that name has already been moved
// from.
RestoreContext::RestoreContext(Services services, const DisplaySetup& setup, const SessionGate& gate,
    const TopologyWatch& topology, const RestoreProperties& published)
    : services(std::move(services))
    , list(this->services.list)
    , writes(*this->services.writes)
    , m_setup(setup)
    , m_gate(gate)
    , m_topology(topology)
    , m_published(published)
{
}

bool RestoreContext::mouseButtonDown() const
{
    return services.pointer.pressedMouseButtons() != 0;
}

} // namespace brantle
