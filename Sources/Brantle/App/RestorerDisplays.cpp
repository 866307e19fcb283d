// Display changes: freeze learning, remember the setup the windows came from,
// wait until the display set has been quiet long enough (never while a mouse
// button is down) and then ask for a restore.

#include "Brantle/App/Restorer.h"

#include "Brantle/Windows/TraceText.h"

namespace brantle {

void Restorer::screensChanged()
{
    if (isPaused())
        return;
    markScanStale();
    const DisplaySetup current = DisplaySetup::current(m_services.screens);
    if (current.key() == m_setup.key() && !m_topology.isChanging()) {
        // Same displays; a name or a visible frame may have changed.
        m_setup = current;
        if (m_settle.isActive()) {
            m_settle.restart(now());
            settleCheck(velmor::DisplaySettle::Pass::extra);
        }
        return;
    }
    if (!m_topology.isChanging()) {
        freeze(FreezeReason::displayChange);
        if (!m_restoreFrom)
            m_restoreFrom = m_setup;
        // The displayChange freeze keeps a running settle watch, but its targets
        // belong to the displays that are going: if the restore that follows
        // ends without applying, a later screen notification would restart the
        // watch and put back windows the user has moved since.
        if (m_settle.isActive())
            m_settle.end();
        stopTimer("settle");
    }
    std::vector<DisplayIds> known;
    for (const std::string& key : m_memory.configurations()) {
        const auto screens = velmor::DisplayMemory::screens(key);
        if (!screens)
            continue;
        DisplayIds ids;
        for (const velmor::DisplayMemory::Screen& screen : *screens)
            if (screen.id)
                ids.insert(*screen.id);
        known.push_back(std::move(ids));
    }
    m_topology.changed(now(), current.ids(), known);
    trace([&] {
        return TraceText::displaysChanging(m_topology.waves, static_cast<std::int64_t>(current.displays.size()),
            m_topology.incomplete ? TraceText::DisplaySet::looksIncomplete : TraceText::DisplaySet::complete);
    });
    scheduleTopology();
}

void Restorer::scheduleTopology()
{
    if (const std::optional<base::Date> due = m_topology.due())
        armOnce("topology", *due, 0.1, weakly([](Restorer& r) { r.topologySettled(); }));
}

void Restorer::topologySettled()
{
    if (mouseButtonDown()) {
        armOnce("topology", now() + buttonRetry, 0.1, weakly([](Restorer& r) { r.topologySettled(); }));
        return;
    }
    if (!m_topology.isSettled(now())) {
        scheduleTopology();
        return;
    }
    m_topology.reset();
    const DisplaySetup current = DisplaySetup::current(m_services.screens);
    trace([&] { return TraceText::displaysSettled(m_setup.key(), current.key()); });
    m_setup = current;
    publish(m_setupName, m_setup.name(), Property::setupName);
    request(RestoreTrigger::displayChange);
}

} // namespace brantle
