/*
 * Opens one X connection, builds the desktop's services on it in dependency order, and then links
 * them with callbacks. Window changes go from the tracker to accessibility, and frames that
 * accessibility reads go back to the tracker. Accessibility also asks the tracker and the window
 * server for what they already know. The callbacks hold raw pointers to the services, so the
 * destructor takes links and services down in a fixed order.
 */
#include "Platform/X11/X11Desktop.h"

#include <utility>

namespace platform::x11 {

base::Result<std::unique_ptr<X11Desktop>> X11Desktop::open(
    const std::string& displayName, std::optional<std::filesystem::path> twinsFile, std::shared_ptr<base::Files> files)
{
    auto connection = X11Connection::open(displayName, X11Connection::Events::dispatched);
    if (!connection.ok())
        return base::Error { connection.error() };
    // The constructor is private, so std::make_unique cannot call it. From here on an exception
    // destroys a half-built desktop, which works because resetting a null member does nothing.
    std::unique_ptr<X11Desktop> desktop(new X11Desktop());
    desktop->m_connection = std::move(connection).value();
    X11Connection& c = *desktop->m_connection;
    desktop->m_threads = std::make_unique<X11ThreadConnections>(c);
    desktop->m_screens = std::make_unique<X11Screens>(c, DisplayTwins(std::move(twinsFile), std::move(files)));
    desktop->m_tracker = std::make_unique<X11WindowsTracker>(c);
    desktop->m_accessibility
        = std::make_unique<X11Accessibility>(*desktop->m_threads, *desktop->m_screens, desktop->m_userTime);
    // Connected before the observers, so what their callbacks read is read afresh.
    desktop->m_forgetChanged = desktop->m_tracker->changed.connect(
        [accessibility = desktop->m_accessibility.get()](const TrackedClient& client, ClientChange change) {
            // Only destruction is told apart; every other kind of client change is passed on as a
            // plain change.
            accessibility->windowChanged(client.window,
                change == ClientChange::destroyed ? X11Accessibility::WindowChange::destroyed
                                                  : X11Accessibility::WindowChange::changed);
        });
    desktop->m_framesRead = desktop->m_accessibility->framesRead.connect(
        [tracker = desktop->m_tracker.get()](const X11Connection& connection, std::span<const ClientInfo> infos) {
            tracker->takeReads(connection, infos);
        });
    // The answer has one slot per window asked for: three windows asked about on another
    // connection give three empty slots, not an empty list.
    desktop->m_accessibility->knowReadsFrom([tracker = desktop->m_tracker.get()](X11Connection& connection,
                                                std::span<const xcb_window_t> windows, const Deadline& deadline) {
        // The tracker follows the windows on its own connection, the main thread's.
        if (&connection != &tracker->connection())
            return std::vector<std::optional<ClientInfo>>(windows.size());
        return tracker->current(windows, deadline);
    });
    desktop->m_observers = std::make_unique<X11Observers>(*desktop->m_tracker);
    desktop->m_trust = std::make_unique<X11Trust>(c);
    desktop->m_windowManagerWatch = std::make_unique<X11WindowManagerWatch>(c);
    desktop->m_accessChanged = desktop->m_windowManagerWatch->changed.connect(
        [trust = desktop->m_trust.get()](bool running) { trust->accessChanged.emit(running); });
    desktop->m_windowServer = std::make_unique<X11WindowServer>(*desktop->m_threads, *desktop->m_screens);
    desktop->m_accessibility->knowListingsFrom(
        [server = desktop->m_windowServer.get()](const X11Connection& connection, xcb_window_t window, double seconds) {
            return server->listed(connection, window, seconds);
        });
    desktop->m_pointer = std::make_unique<X11Pointer>(c, *desktop->m_screens);
    desktop->m_apps
        = std::make_unique<X11Apps>(*desktop->m_tracker, DesktopEntries::fromEnvironment(), desktop->m_userTime);
    return desktop;
}

X11Desktop::~X11Desktop()
{
    // Users before what they use.
    m_apps.reset();
    m_pointer.reset();
    m_windowServer.reset();
    // The link goes while the watch that emits and the trust service its callback points to both
    // still exist.
    m_accessChanged = {};
    m_windowManagerWatch.reset();
    m_trust.reset();
    m_observers.reset();
    // The tracker and accessibility are the two ends of both links, so both are cut before either
    // service is freed.
    m_forgetChanged = {};
    m_framesRead = {};
    m_accessibility.reset();
    m_tracker.reset();
    m_screens.reset();
    m_threads.reset();
    m_connection.reset();
}

} // namespace platform::x11
