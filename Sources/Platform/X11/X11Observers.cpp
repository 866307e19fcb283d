/*
 * Turns the window tracker's client changes into named notifications for observers that each watch
 * one process. Every observer shares a registration with the central list, which holds it weakly,
 * so dropping the observer ends its deliveries. A change goes straight to the attached
 * registrations with the same process and a matching name. A creation that reaches none of them is
 * stored per process, and attaching an observer registered for creations schedules a drain of that
 * store. Callbacks may create or destroy observers, so no registration is kept locked for them by
 * the drain loop and the delivery loop works on a copy of the list.
 */
#include "Platform/X11/X11Observers.h"

#include <QTimer>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace platform::x11 {

namespace {

const char* nameOf(ClientChange change)
{
    switch (change) {
    case ClientChange::created:
        return ax::notification::windowCreated;
    case ClientChange::destroyed:
        return ax::notification::uiElementDestroyed;
    case ClientChange::moved:
        return ax::notification::windowMoved;
    case ClientChange::resized:
        return ax::notification::windowResized;
    case ClientChange::minimized:
        return ax::notification::windowMiniaturized;
    case ClientChange::deminimized:
        return ax::notification::windowDeminiaturized;
    }
    return "";
}

// Checks against the strings `nameOf` produces, so a name accepted here is one `deliver` can send.
// A new kind of change has to go into both the switch and this list, or observers cannot register
// for it.
bool known(std::string_view name)
{
    for (const ClientChange c : { ClientChange::created, ClientChange::destroyed, ClientChange::moved,
             ClientChange::resized, ClientChange::minimized, ClientChange::deminimized }) {
        if (name == nameOf(c))
            return true;
    }
    return false;
}

} // namespace

// Owned by the `Observer`; the list in `X11Observers` and the timer in `attach` hold it weakly and
// lock it when needed.
struct X11Observers::Registration {
    base::ProcessId pid {};
    AXObservers::Callback callback;
    // The transparent comparison lets `attach` look up a `string_view` without building a string.
    std::set<std::string, std::less<>> names;
    bool attached = false;
};

// A process has an entry only while it has at least one window: `remove` and `takeFirst` erase a
// list they empty. `takeFirst` relies on this when it calls `front()` unchecked.
struct X11Observers::Unheard {
    // At most this many per process: enough for any application's first windows.
    static constexpr std::size_t perProcess = 64;
    std::map<std::int32_t, std::vector<xcb_window_t>> windows;

    void add(std::int32_t pid, xcb_window_t window)
    {
        // Creates the list for a process's first window. When 64 are waiting, the 65th pushes out
        // the oldest, so the list stays in order of creation.
        auto& list = windows[pid];
        if (list.size() == perProcess)
            list.erase(list.begin());
        list.push_back(window);
    }
    void remove(std::int32_t pid, xcb_window_t window)
    {
        const auto it = windows.find(pid);
        if (it == windows.end())
            return;
        std::erase(it->second, window);
        if (it->second.empty())
            windows.erase(it);
    }
    // The oldest window of `pid` nobody heard of, taken off the list.
    std::optional<xcb_window_t> takeFirst(std::int32_t pid)
    {
        const auto it = windows.find(pid);
        if (it == windows.end())
            return std::nullopt;
        const xcb_window_t first = it->second.front();
        it->second.erase(it->second.begin());
        if (it->second.empty())
            windows.erase(it);
        return first;
    }
};

namespace {

class Observer final : public AXObserver {
public:
    Observer(std::shared_ptr<X11Observers::Registration> registration, std::shared_ptr<X11Observers::Unheard> unheard)
        : m_registration(std::move(registration))
        , m_unheard(std::move(unheard))
    {
    }

    AXError addNotification(const ElementRef& element, std::string_view name) override
    {
        // Only the application element of the observer's own process is accepted, since `deliver`
        // matches by process and not by window.
        if (element.kind != ElementRef::Kind::application || element.pid != m_registration->pid)
            return AXError::other;
        if (!known(name))
            return AXError::other;
        // The set itself detects the duplicate: `emplace` reports false when the name is already
        // there, and nothing changes.
        if (!m_registration->names.emplace(name).second)
            return AXError::notificationAlreadyRegistered;
        return AXError::success;
    }

    void attach() override
    {
        m_registration->attached = true;
        const std::string_view created = nameOf(ClientChange::created);
        // Without this name the stored windows stay put for another observer. The check is made at
        // this moment, so registering for creations later does not start a drain.
        if (!m_registration->names.count(created))
            return;
        // Later, as any notification: the caller is still setting up.
        QTimer::singleShot(0, [weak = std::weak_ptr(m_registration), unheard = m_unheard, created] {
            // Locked afresh for each window: the observer may be destroyed by a
            // callback, and what it has not heard then waits for the next one.
            for (;;) {
                std::optional<xcb_window_t> window;
                AXObservers::Callback callback;
                base::ProcessId pid {};
                {
                    const auto registration = weak.lock();
                    if (!registration || !registration->attached)
                        return;
                    pid = registration->pid;
                    // Taken off the list before the callback runs, so a window cannot be handed
                    // out twice. A window created after `attach` but before this turn is delivered
                    // directly and may therefore come ahead of the stored ones.
                    window = unheard->takeFirst(base::raw(pid));
                    callback = registration->callback;
                }
                if (!window)
                    return;
                callback(ElementRef::window(pid, *window), std::string(created));
            }
        });
    }

private:
    std::shared_ptr<X11Observers::Registration> m_registration;
    std::shared_ptr<X11Observers::Unheard> m_unheard;
};

} // namespace

// The connection is the last member and so is destroyed first, before the lists `deliver` works
// on.
X11Observers::X11Observers(X11WindowsTracker& tracker)
    : m_unheard(std::make_shared<Unheard>())
{
    m_changes = tracker.changed.connect(
        [this](const TrackedClient& client, ClientChange change) { deliver(client, change); });
}

X11Observers::~X11Observers() = default;

std::unique_ptr<AXObserver> X11Observers::createObserver(base::ProcessId pid, Callback callback)
{
    if (base::raw(pid) <= 0 || !callback)
        return nullptr;
    auto registration = std::make_shared<Registration>();
    registration->pid = pid;
    registration->callback = std::move(callback);
    // Dead entries are pruned here; until then `deliver` skips them because they no longer lock.
    std::erase_if(m_registrations, [](const auto& weak) { return weak.expired(); });
    m_registrations.push_back(registration);
    // The observer receives the only lasting strong reference to the registration, and a share of
    // the unheard store, which its timer can use even after this object is gone.
    return std::make_unique<Observer>(std::move(registration), m_unheard);
}

void X11Observers::deliver(const TrackedClient& client, ClientChange change)
{
    if (!client.pid)
        return;
    const std::string name = nameOf(change);
    const ElementRef element = ElementRef::window(base::ProcessId { *client.pid }, client.window);
    // Done whether or not anyone listens, so that a later observer is not told of the creation of
    // a window that has already gone.
    if (change == ClientChange::destroyed)
        m_unheard->remove(*client.pid, client.window);
    // A copy: callbacks may create or drop observers.
    const auto registrations = m_registrations;
    bool heard = false;
    for (const auto& weak : registrations) {
        const auto registration = weak.lock();
        if (!registration || !registration->attached || base::raw(registration->pid) != *client.pid
            || !registration->names.count(name))
            continue;
        heard = true;
        // Hold only the callback: the observer may be destroyed inside it.
        const auto callback = registration->callback;
        callback(element, name);
    }
    // Only creations are kept; a move or resize nobody heard is dropped. One attached listener is
    // enough to count as heard, and later observers do not get that window again.
    if (change == ClientChange::created && !heard)
        m_unheard->add(*client.pid, client.window);
}

} // namespace platform::x11
