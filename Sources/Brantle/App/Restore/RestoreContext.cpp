#include "Brantle/App/Restore/RestoreContext.h"

#include "Brantle/App/Settings/Prefs.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "Platform/Pointer.h"

namespace brantle {

RestoreContext::Services RestoreContext::Services::over(
    const platform::Platform& platform, AX& ax, Backoff& backoff, Trace& trace, Prefs& prefs)
{
    return Services { platform.clock, platform.loop, platform.scanQueue, platform.windowServer, platform.observers,
        platform.trust, platform.screens, platform.pointer, platform.workspace, platform.session, ax, backoff, trace,
        prefs, Coexistence::mirelleBundleIDs(),
        WindowList::create(
            { { ax, backoff, platform.loop, platform.workspace }, platform.windowServer, platform.scanQueue, trace }),
        std::make_shared<WindowWrites>(ax, backoff) };
}

RestoreContext::RestoreContext(Services services)
    : services(std::move(services))
    , list(this->services.list)
    , writes(*this->services.writes)
    , setup(DisplaySetup::current(this->services.screens))
{
    published.trusted = this->services.trust.isTrusted(platform::Trust::Prompt::no);
}

bool RestoreContext::mouseButtonDown() const
{
    return services.pointer.pressedMouseButtons() != 0;
}

void PrintTo(RestoreProperty property, std::ostream* os)
{
    switch (property) {
    case RestoreProperty::trusted:
        *os << "trusted";
        return;
    case RestoreProperty::mirelleRunning:
        *os << "mirelleRunning";
        return;
    case RestoreProperty::watching:
        *os << "watching";
        return;
    case RestoreProperty::setupName:
        *os << "setupName";
        return;
    case RestoreProperty::lastReport:
        *os << "lastReport";
        return;
    case RestoreProperty::lastSaved:
        *os << "lastSaved";
        return;
    case RestoreProperty::waitingFor:
        *os << "waitingFor";
        return;
    case RestoreProperty::canUndo:
        *os << "canUndo";
        return;
    }
}

} // namespace brantle
