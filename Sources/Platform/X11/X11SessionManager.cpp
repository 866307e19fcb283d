#include "Platform/X11/X11SessionManager.h"

#include <X11/ICE/ICElib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::x11 {

namespace {

// What the asking thread tells the caller; shared, so a thread left waiting
// holds nothing of a caller that has gone on.
struct Asking {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<SessionManagerReach> reach;
};

// Closes a connection that is set up as libSM's clients close theirs when
// they are done: at once, without asking the manager first (some, xsm among
// them, answer that question by keeping the connection open).
void close(IceConn connection)
{
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
}

void ask(const std::shared_ptr<Asking>& asking, std::string address)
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
        close(connection);
}

} // namespace

SessionManagerReach reachSessionManager(const std::string& address, double seconds)
{
    if (address.empty())
        return SessionManagerReach::none;
    const std::chrono::milliseconds wait(
        std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::ceil(seconds * 1000)) : 0);
    auto asking = std::make_shared<Asking>();
    std::thread asker(ask, asking, address);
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
    // Done with libICE before Qt's session connection, which comes next.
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
