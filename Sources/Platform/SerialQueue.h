#pragma once
// One serial background queue: work items run one at a time, in the
// order they were submitted, on a thread that is not the main thread. The window
// scan is its only user. `async` and `sync` are called on the main thread;
// calling `sync` from the queue's own thread is a programming error.

#include <functional>
#include <string>

namespace platform {

class SerialQueue {
public:
    using Work = std::function<void()>;

    virtual ~SerialQueue() = default;

    virtual void async(Work work) = 0;
    // Runs `work` on the queue after everything submitted before it, and returns
    // when it has run.
    virtual void sync(Work work) = 0;
    virtual const std::string& label() const = 0;
};

} // namespace platform
