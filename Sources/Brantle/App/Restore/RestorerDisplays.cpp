// Display changes: freeze learning, remember the setup the windows came from,
// wait until the display set has been quiet long enough (never while a mouse
// button is down) and then ask for a restore.

#include "Brantle/App/Restore/Restorer.h"

#include "Brantle/Windows/TraceText.h"

namespace brantle {

void Restorer::screensChanged()
{
    if (isPaused())
        return;
    m_context.markScanStale();
    const DisplaySetup current = DisplaySetup::current(m_context.services.screens);
    if (current.key() == m_setup.key() && !m_topology.isChanging()) {
        // Same displays; a name or a visible frame may have changed.
        m_setup = current;
        m_after->displaysChanged();
        return;
    }
    if (!m_topology.isChanging()) {
        freeze(FreezeReason::displayChange);
        m_run->displaysChanging(m_setup);
        // The displayChange freeze keeps a running settle watch, but its targets
        // belong to the displays that are going: if the restore that follows
        // ends without applying, a later screen notification would restart the
        // watch and put back windows the user has moved since.
        m_after->endSettle();
    }
    m_topology.changed(now(), current.ids(), m_learning->knownDisplaySets());
    m_context.trace([&] {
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
    if (m_context.mouseButtonDown()) {
        armOnce("topology", now() + buttonRetry, 0.1, weakly([](Restorer& r) { r.topologySettled(); }));
        return;
    }
    if (!m_topology.isSettled(now())) {
        scheduleTopology();
        return;
    }
    m_topology.reset();
    const DisplaySetup current = DisplaySetup::current(m_context.services.screens);
    m_context.trace([&] { return TraceText::displaysSettled(m_setup.key(), current.key()); });
    takeSetup(current);
    request(RestoreTrigger::displayChange);
}

// The displays attached now become the setup, with what was learned under their former ids.
void Restorer::takeSetup(DisplaySetup current)
{
    m_learning->takeFormerLayout(current);
    m_setup = std::move(current);
    publish(&RestoreProperties::Values::setupName, m_setup.name());
}

} // namespace brantle
