#pragma once
// Window notifications of one application (`platform::AXObserver`), from the window
// tracker: a client added to _NET_CLIENT_LIST is "AXWindowCreated", one removed
// "AXUIElementDestroyed"; a ConfigureNotify of the client or its frame that
// moved or resized it "AXWindowMoved" / "AXWindowResized"; _NET_WM_STATE_HIDDEN
// set or cleared "AXWindowMiniaturized" / "AXWindowDeminiaturized". The element
// is the window; the application is the window's process.
//
// Registering never waits: the server, not the application, answers. An
// unknown name fails (other), a second registration of a name reports
// notificationAlreadyRegistered. Nothing is delivered before `attach`, and
// nothing after the observer is destroyed. Main thread only.
//
// An application becomes known as launched through its first window, so that
// window's "AXWindowCreated" comes before anyone can observe the application.
// Creations no observer heard are kept per process (until the window goes) and
// handed to the next observer attached for that process with
// "AXWindowCreated", on the next turn of the event loop, as a platform that
// announces the launch before the window would have delivered them.

#include "Platform/Accessibility.h"
#include "Platform/X11/X11WindowsTracker.h"

#include <memory>
#include <vector>

namespace platform::x11 {

class X11Observers final : public AXObservers {
public:
    explicit X11Observers(X11WindowsTracker& tracker);
    ~X11Observers() override;

    std::unique_ptr<AXObserver> createObserver(base::ProcessId pid, Callback callback) override;

    struct Registration;
    // Windows whose creation no observer heard, by process.
    struct Unheard;

private:
    void deliver(const TrackedClient& client, ClientChange change);

    std::vector<std::weak_ptr<Registration>> m_registrations;
    std::shared_ptr<Unheard> m_unheard;
    platform::Connection m_changes;
};

} // namespace platform::x11
