#include "Brantle/App/Quit/SessionRequests.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace brantle {

namespace {

// Closes the socket it holds when it goes.
class Socket {
public:
    explicit Socket(int fd)
        : m_fd(fd)
    {
    }
    Socket(Socket&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Socket& operator=(Socket&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class Connect : std::uint8_t { refused, connected, waiting };

// Whether `fd` becomes ready for `events` within `milliseconds`.
bool ready(int fd, short events, int milliseconds)
{
    pollfd polled { fd, events, 0 };
    for (;;) {
        const int result = ::poll(&polled, 1, milliseconds);
        if (result >= 0)
            return result > 0;
        if (errno != EINTR)
            return false;
    }
}

// Connects `fd` without blocking; a connection still under way after
// `milliseconds` (or a listener whose queue is full) is `waiting`.
Connect connectTo(int fd, const sockaddr* address, socklen_t length, int milliseconds)
{
    if (::connect(fd, address, length) == 0)
        return Connect::connected;
    if (errno == EAGAIN)
        return Connect::waiting; // a local listener that takes no more: libICE would wait in connect
    if (errno != EINPROGRESS)
        return Connect::refused;
    if (!ready(fd, POLLOUT, milliseconds))
        return Connect::waiting;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return Connect::refused;
    return Connect::connected;
}

// A local socket at `path`: in the abstract namespace first, then in the file
// system, as libICE's transport tries it on Linux; only in the abstract
// namespace when the path says so ("@/tmp/.ICE-unix/1234").
std::optional<Socket> connectLocal(std::string path, int milliseconds, bool* waiting)
{
    const bool abstractOnly = path.starts_with('@');
    if (abstractOnly)
        path.erase(0, 1);
    for (const bool abstract : { true, false }) {
        if (!abstract && abstractOnly)
            break;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        if (path.empty() || path.size() + offset >= sizeof address.sun_path)
            return std::nullopt;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length
            = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        Socket fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (fd.get() < 0)
            return std::nullopt;
        switch (connectTo(fd.get(), reinterpret_cast<const sockaddr*>(&address), length, milliseconds)) {
        case Connect::connected:
            return std::optional<Socket>(std::move(fd));
        case Connect::waiting:
            *waiting = true;
            return std::nullopt;
        case Connect::refused:
            break;
        }
    }
    return std::nullopt;
}

std::optional<Socket> connectTcp(const std::string& host, const std::string& port, int milliseconds, bool* waiting)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return std::nullopt;
    std::optional<Socket> connected;
    for (const addrinfo* at = found; at && !connected && !*waiting; at = at->ai_next) {
        Socket fd(::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol));
        if (fd.get() < 0)
            continue;
        switch (connectTo(fd.get(), at->ai_addr, at->ai_addrlen, milliseconds)) {
        case Connect::connected:
            connected.emplace(std::move(fd));
            break;
        case Connect::waiting:
            *waiting = true;
            break;
        case Connect::refused:
            break;
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

} // namespace

SessionRequests::Reach SessionRequests::reach(std::string_view address, double seconds)
{
    const int milliseconds = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(std::ceil(seconds * 1000)) : 0;
    std::string_view rest = address;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // "transport/host:where"
        const std::size_t slash = entry.find('/');
        if (slash == std::string_view::npos)
            continue;
        const std::string_view transport = entry.substr(0, slash);
        const std::string_view hostAndWhere = entry.substr(slash + 1);
        bool waiting = false;
        std::optional<Socket> connected;
        if (transport == "local" || transport == "unix") {
            const std::size_t colon = hostAndWhere.find(':');
            if (colon != std::string_view::npos)
                connected = connectLocal(std::string(hostAndWhere.substr(colon + 1)), milliseconds, &waiting);
        } else if (transport == "tcp" || transport == "inet" || transport == "inet6") {
            const std::size_t colon = hostAndWhere.rfind(':');
            if (colon != std::string_view::npos)
                connected = connectTcp(std::string(hostAndWhere.substr(0, colon)),
                    std::string(hostAndWhere.substr(colon + 1)), milliseconds, &waiting);
        }
        if (waiting)
            return Reach::silent;
        if (!connected)
            continue; // libICE tries the next address
        // The byte order a client opens with (ICE's ByteOrder message, least
        // significant byte first); the manager sends its own as it takes the
        // connection. Whatever comes, even the end of the connection, is an answer.
        const unsigned char byteOrder[8] = { 0, 1, 0, 0, 0, 0, 0, 0 };
        (void)::send(connected->get(), byteOrder, sizeof byteOrder, MSG_NOSIGNAL | MSG_DONTWAIT);
        return ready(connected->get(), POLLIN, milliseconds) ? Reach::answers : Reach::silent;
    }
    return Reach::none;
}

SessionRequests::SessionRequests(Handlers handlers)
    : m_handlers(std::move(handlers))
{
    // Qt asks for both at a save of type "both", for one at a local or global save.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) { saveRequested(manager); });
    connect(
        qApp, &QGuiApplication::saveStateRequest, this, [this](QSessionManager& manager) { saveRequested(manager); });
    qApp->installEventFilter(this);
}

SessionRequests::~SessionRequests()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void SessionRequests::saveRequested(QSessionManager& manager)
{
    manager.setRestartHint(QSessionManager::RestartNever);
    if (m_handlers.save)
        m_handlers.save();
}

bool SessionRequests::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != qApp || event->type() != QEvent::Quit)
        return false;
    if (m_handlers.end)
        m_handlers.end();
    return true;
}

void PrintTo(SessionRequests::Reach reach, std::ostream* os)
{
    switch (reach) {
    case SessionRequests::Reach::none:
        *os << "none";
        return;
    case SessionRequests::Reach::answers:
        *os << "answers";
        return;
    case SessionRequests::Reach::silent:
        *os << "silent";
        return;
    }
}

} // namespace brantle
