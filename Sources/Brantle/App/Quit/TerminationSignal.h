#pragma once
// Turns SIGTERM into a call on the main thread. The signal handler only writes
// one byte to a pipe (all a handler may safely do); a socket notifier on the
// pipe's other end runs `handler` on the next turn of the Qt event loop, so
// the handler never runs inside another operation. Signals that come before
// the loop gets to the pipe are folded into one call.
//
// Ignoring SIGTERM instead would discard it for good on Linux, so the
// disposition is this handler for as long as the object lives; destroying it
// puts back the disposition that was there before. One object at a time per
// process. Make it on the thread that runs the Qt event loop.

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace brantle {

class TerminationSignal {
public:
    // None when the pipe or the handler cannot be set up (the signal then keeps
    // its old disposition).
    static std::unique_ptr<TerminationSignal> watch(std::function<void()> handler);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    TerminationSignal() = default;
    void drain();

    int m_readEnd = -1;
    int m_writeEnd = -1;
    struct sigaction m_previous { };
    std::function<void()> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace brantle
