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
    if (current.key() == m_context.setup.key() && !m_context.topology.isChanging()) {
        // Same displays; a name or a visible frame may have changed.
        m_context.setup = current;
        m_after->displaysChanged();
        return;
    }
    if (!m_context.topology.isChanging()) {
        freeze(FreezeReason::displayChange);
        if (!m_context.restoreFrom)
            m_context.restoreFrom = m_context.setup;
        // The displayChange freeze keeps a running settle watch, but its targets
        // belong to the displays that are going: if the restore that follows
        // ends without applying, a later screen notification would restart the
        // watch and put back windows the user has moved since.
        m_after->endSettle();
    }
    std::vector<DisplayIds> known;
    for (const std::string& key : m_learning->memory().configurations()) {
        const auto screens = velmor::DisplayMemory::screens(key);
        if (!screens)
            continue;
        DisplayIds ids;
        for (const velmor::DisplayMemory::Screen& screen : *screens)
            if (screen.id)
                ids.insert(*screen.id);
        known.push_back(std::move(ids));
    }
    m_context.topology.changed(now(), current.ids(), known);
    m_context.trace([&] {
        return TraceText::displaysChanging(m_context.topology.waves, static_cast<std::int64_t>(current.displays.size()),
            m_context.topology.incomplete ? TraceText::DisplaySet::looksIncomplete : TraceText::DisplaySet::complete);
    });
    scheduleTopology();
}

void Restorer::scheduleTopology()
{
    if (const std::optional<base::Date> due = m_context.topology.due())
        armOnce("topology", *due, 0.1, weakly([](Restorer& r) { r.topologySettled(); }));
}

void Restorer::topologySettled()
{
    if (m_context.mouseButtonDown()) {
        armOnce("topology", now() + buttonRetry, 0.1, weakly([](Restorer& r) { r.topologySettled(); }));
        return;
    }
    if (!m_context.topology.isSettled(now())) {
        scheduleTopology();
        return;
    }
    m_context.topology.reset();
    const DisplaySetup current = DisplaySetup::current(m_context.services.screens);
    m_context.trace([&] { return TraceText::displaysSettled(m_context.setup.key(), current.key()); });
    takeSetup(current);
    request(RestoreTrigger::displayChange);
}

// The displays attached now become the setup, with what was learned under their former ids.
void Restorer::takeSetup(DisplaySetup current)
{
    m_learning->takeFormerLayout(current);
    m_context.setup = std::move(current);
    m_context.publish(&RestoreContext::Published::setupName, m_context.setup.name(), Property::setupName);
}

} // namespace brantle
