#include "Platform/X11/X11SessionManager.h"

#include <X11/ICE/ICElib.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// What the asking thread tells the caller; shared, so a thread left waiting
// holds nothing of a caller that has gone on.
struct Asking {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<SessionManagerReach> reach;
};

// Closes `connection` as a client that is done does: says it wants to close
// and reads until the manager has closed it (libICE then frees it). A manager
// that has not closed it by `deadline` has it dropped.
void closeByAgreement(IceConn connection, Clock::time_point deadline)
{
    if (IceCloseConnection(connection) == IceClosedNow)
        return;
    const int fd = IceConnectionNumber(connection);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd polled { fd, POLLIN, 0 };
        const int result = ::poll(&polled, 1, static_cast<int>(left));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        switch (IceProcessMessages(connection, nullptr, nullptr)) {
        case IceProcessMessagesSuccess:
            continue;
        case IceProcessMessagesConnectionClosed:
            return; // freed by libICE
        case IceProcessMessagesIOError:
            IceCloseConnection(connection);
            return;
        }
    }
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
}

void ask(const std::shared_ptr<Asking>& asking, std::string address, std::chrono::milliseconds wait)
{
    char error[256] = {};
    // libICE tries the addresses in order; an error while the connection is
    // set up fails the open and ends nothing else.
    IceConn connection = IceOpenConnection(address.data(), nullptr, False, 0, sizeof error, error);
    {
        std::lock_guard lock(asking->mutex);
        asking->reach = connection ? SessionManagerReach::answers : SessionManagerReach::none;
    }
    asking->changed.notify_all();
    if (connection)
        closeByAgreement(connection, Clock::now() + wait);
}

} // namespace

SessionManagerReach reachSessionManager(const std::string& address, double seconds)
{
    if (address.empty())
        return SessionManagerReach::none;
    const std::chrono::milliseconds wait(
        std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::ceil(seconds * 1000)) : 0);
    auto asking = std::make_shared<Asking>();
    std::thread asker(ask, asking, address, wait);
    std::unique_lock lock(asking->mutex);
    if (!asking->changed.wait_for(lock, wait, [&] { return asking->reach.has_value(); })) {
        // Still waiting for the manager: it keeps the thread until it answers,
        // fails or the process ends. Nothing else of the program speaks ICE
        // then: a silent manager is left out of the run.
        asker.detach();
        return SessionManagerReach::silent;
    }
    const SessionManagerReach reach = *asking->reach;
    lock.unlock();
    // The close is bounded by its own deadline; libICE is not to be shared
    // with Qt's session connection, which comes next.
    asker.join();
    return reach;
}

void PrintTo(SessionManagerReach reach, std::ostream* os)
{
    switch (reach) {
    case SessionManagerReach::none:
        *os << "none";
        return;
    case SessionManagerReach::answers:
        *os << "answers";
        return;
    case SessionManagerReach::silent:
        *os << "silent";
        return;
    }
}

} // namespace platform::x11
