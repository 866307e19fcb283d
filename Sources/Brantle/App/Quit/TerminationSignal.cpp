/*
 * Carries SIGTERM from the signal handler to the Qt event loop over a non-blocking pipe. The
 * handler and the watcher share only `s_writeEnd`: watch() sets it before installing the handler,
 * and the destructor restores the old disposition before clearing it and closing the pipe.
 */
#include "Brantle/App/Quit/TerminationSignal.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace brantle {

namespace {

// The pipe's write end, for the handler; -1 while nobody watches.
std::atomic<int> s_writeEnd { -1 };
// A signal handler may use an atomic only if it takes no lock.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteTermination(int)
{
    // The write may change `errno` under the code the signal interrupted.
    const int saved = errno;
    const int fd = s_writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a pending wake-up: losing this byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

std::unique_ptr<TerminationSignal> TerminationSignal::watch(std::function<void()> handler)
{
    if (s_writeEnd.load() >= 0)
        return nullptr; // one watcher per process
    std::unique_ptr<TerminationSignal> watcher(new TerminationSignal());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    watcher->m_readEnd = fds[0];
    watcher->m_writeEnd = fds[1];
    watcher->m_handler = std::move(handler);
    watcher->m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(watcher->m_notifier.get(), &QSocketNotifier::activated, [raw = watcher.get()] { raw->drain(); });

    s_writeEnd.store(fds[1]);
    struct sigaction action { };
    action.sa_handler = noteTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &watcher->m_previous) != 0) {
        // With this cleared, the destructor skips restoring `m_previous`, which was never filled.
        s_writeEnd.store(-1);
        return nullptr; // the destructor closes the pipe
    }
    return watcher;
}

TerminationSignal::~TerminationSignal()
{
    if (s_writeEnd.load() == m_writeEnd && m_writeEnd >= 0) {
        ::sigaction(SIGTERM, &m_previous, nullptr);
        s_writeEnd.store(-1);
    }
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
}

void TerminationSignal::drain()
{
    char buffer[64];
    // Ends when the non-blocking pipe is empty. Emptying it before the handler runs lets a signal
    // during the handler wake the loop again.
    while (::read(m_readEnd, buffer, sizeof buffer) > 0) { }
    if (m_handler)
        m_handler();
}

} // namespace brantle
