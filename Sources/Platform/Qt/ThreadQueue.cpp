/*
 * Runs submitted work on one owned thread. async appends to a deque under the mutex and wakes the
 * worker, whose loop moves the front item out and runs it with the mutex released, so an item can
 * submit more work. sync goes through async too, so it keeps its place in line, and blocks on a
 * promise the item fulfils.
 */
#include "Platform/Qt/ThreadQueue.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

namespace platform::qt {

ThreadQueue::ThreadQueue(std::string label)
    : m_label(std::move(label))
    , m_thread([this] { run(); })
{
}

ThreadQueue::~ThreadQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_work.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

std::string ThreadQueue::threadName(std::string_view label)
{
    constexpr std::size_t longest = 15; // the kernel's limit without the terminating zero
    std::size_t length = std::min(label.size(), longest);
    // Back off to the start of a character when the cut falls inside one.
    if (length < label.size()) {
        // Bytes of the form 10xxxxxx continue a character. If a two-byte character fills bytes 14
        // and 15, the cut moves from 15 back to 14.
        while (length > 0 && (static_cast<unsigned char>(label[length]) & 0xC0) == 0x80)
            --length;
    }
    return std::string(label.substr(0, length));
}

void ThreadQueue::async(Work work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void ThreadQueue::sync(Work work)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        std::fprintf(stderr, "ThreadQueue %s: sync called from the queue itself (a deadlock)\n", m_label.c_str());
        std::abort();
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // Capturing locals by reference holds because sync does not return before set_value has run.
    async([&work, &done] {
        if (work)
            work();
        done.set_value();
    });
    finished.wait();
}

void ThreadQueue::run()
{
    pthread_setname_np(pthread_self(), threadName(m_label).c_str());
    for (;;) {
        Work work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            if (m_stopping)
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        if (work)
            work();
    }
}

} // namespace platform::qt
