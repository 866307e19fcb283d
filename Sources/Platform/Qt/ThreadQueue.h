#pragma once
// The serial background queue as one thread of its own: work items run one at
// a time in submission order. The thread carries the queue's label as its OS
// name, cut to the 15 bytes Linux keeps (never inside a UTF-8 character).
//
// `async` and `sync` may be called from any thread but the queue's own: a
// `sync` from a work item would wait for itself forever, so it ends the
// process with a message instead. Destroying the queue lets the running item
// finish, drops the items still waiting and joins the thread.

#include "Platform/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform::qt {

class ThreadQueue final : public SerialQueue {
public:
    explicit ThreadQueue(std::string label);
    ~ThreadQueue() override;
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    void async(Work work) override;
    void sync(Work work) override;
    const std::string& label() const override { return m_label; }

    // The label as the OS keeps a thread name: at most 15 bytes, whole characters.
    static std::string threadName(std::string_view label);

private:
    void run();

    const std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Work> m_work;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once everything above exists
};

} // namespace platform::qt
