#include "Platform/X11/X11Observers.h"

#include <set>
#include <string>

namespace platform::x11 {

namespace {

const char* nameOf(ClientChange change)
{
    switch (change) {
    case ClientChange::created:
        return "AXWindowCreated";
    case ClientChange::destroyed:
        return "AXUIElementDestroyed";
    case ClientChange::moved:
        return "AXWindowMoved";
    case ClientChange::resized:
        return "AXWindowResized";
    case ClientChange::minimized:
        return "AXWindowMiniaturized";
    case ClientChange::deminimized:
        return "AXWindowDeminiaturized";
    }
    return "";
}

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

struct X11Observers::Registration {
    base::ProcessId pid {};
    AXObservers::Callback callback;
    std::set<std::string, std::less<>> names;
    bool attached = false;
};

namespace {

class Observer final : public AXObserver {
public:
    explicit Observer(std::shared_ptr<X11Observers::Registration> registration)
        : m_registration(std::move(registration))
    {
    }

    AXError addNotification(const ElementRef& element, std::string_view name) override
    {
        if (element.kind != ElementRef::Kind::application || element.pid != m_registration->pid)
            return AXError::other;
        if (!known(name))
            return AXError::other;
        if (!m_registration->names.emplace(name).second)
            return AXError::notificationAlreadyRegistered;
        return AXError::success;
    }

    void attach() override { m_registration->attached = true; }

private:
    std::shared_ptr<X11Observers::Registration> m_registration;
};

} // namespace

X11Observers::X11Observers(X11WindowsTracker& tracker)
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
    std::erase_if(m_registrations, [](const auto& weak) { return weak.expired(); });
    m_registrations.push_back(registration);
    return std::make_unique<Observer>(std::move(registration));
}

void X11Observers::deliver(const TrackedClient& client, ClientChange change)
{
    if (!client.pid)
        return;
    const std::string name = nameOf(change);
    const ElementRef element = ElementRef::window(base::ProcessId { *client.pid }, client.window);
    // A copy: callbacks may create or drop observers.
    const auto registrations = m_registrations;
    for (const auto& weak : registrations) {
        const auto registration = weak.lock();
        if (!registration || !registration->attached || base::raw(registration->pid) != *client.pid
            || !registration->names.count(name))
            continue;
        // Hold only the callback: the observer may be destroyed inside it.
        const auto callback = registration->callback;
        callback(element, name);
    }
}

} // namespace platform::x11
