/*
 * Bundles the platform services, preferences, window list, display setup and first access answer
 * that restoring works with, and offers the basic window operations over them. A caller reads a
 * frame with readFrame and passes it to place, which uses it to choose between two writes;
 * maximize is a separate write. The position and maximized writes report a timeout to the shared
 * backoff under the window's process.
 */
#include "Brantle/App/RestoreContext.h"

#include "Brantle/App/Prefs.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "Platform/Pointer.h"

namespace brantle {

RestoreContext::Services RestoreContext::Services::over(
    const platform::Platform& platform, AX& ax, Backoff& backoff, Trace& trace, Prefs& prefs)
{
    return Services { platform.clock, platform.loop, platform.scanQueue, platform.windowServer, platform.observers,
        platform.trust, platform.screens, platform.pointer, platform.workspace, platform.session, ax, backoff, trace,
        prefs, Coexistence::mirelleBundleIDs() };
}

// The parameter is moved from once the services member is set, so list and setup read
// this->services. That member must be declared ahead of both, since members are initialized in
// declaration order.
RestoreContext::RestoreContext(Services services)
    : services(std::move(services))
    , list(WindowList::create(
          { { this->services.ax, this->services.backoff, this->services.loop, this->services.workspace },
              this->services.windowServer, this->services.scanQueue, this->services.trace }))
    , setup(DisplaySetup::current(this->services.screens))
{
    published.trusted = this->services.trust.isTrusted(platform::Trust::Prompt::no);
}

bool RestoreContext::sameSize(const base::Rect& a, const base::Rect& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

bool RestoreContext::mouseButtonDown() const
{
    return services.pointer.pressedMouseButtons() != 0;
}

std::optional<base::Rect> RestoreContext::readFrame(const AXWindow& window)
{
    const std::optional<base::Point> position = services.ax.point(window.element(), platform::ax::attribute::position);
    const std::optional<base::Size> size = services.ax.size(window.element(), platform::ax::attribute::size);
    if (!position || !size)
        return std::nullopt;
    return base::Rect(*position, *size);
}

bool RestoreContext::place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target)
{
    // A window of 800 by 600 going to an 800 by 600 target needs only its origin written; 800 by
    // 601, or an unknown frame, takes the full setFrame.
    if (!frame || !sameSize(*frame, target))
        return window.setFrame(target);
    // Only a timeout counts as failure here: another error still returns true, so the frame has to
    // be read back to know where the window is.
    if (!services.ax.set(window.element(), platform::ax::attribute::position, target.origin).timedOut)
        return true;
    services.backoff.timedOut(window.pid());
    return false;
}

bool RestoreContext::maximize(const AXWindow& window)
{
    const AX::Call call = services.ax.set(window.element(), platform::ax::attribute::maximized, true);
    if (call.timedOut)
        services.backoff.timedOut(window.pid());
    return call.error == platform::AXError::success;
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
