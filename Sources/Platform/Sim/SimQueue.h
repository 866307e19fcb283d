#pragma once
// The simulated desktop's serial background queue. Work waits until the test
// runs it (`runNext`, `drain`), so a scan can be held in flight while the loop
// delivers timers and notifications; or, with `Drain::withLoop`, the loop runs
// it whenever it has nothing else due. While a work item runs, the loop reports
// that it is not on the main thread.
//
// `sync` runs everything queued before it, then its own work, and returns.
// Calling `sync` from a work item of this queue would deadlock a real queue:
// here it ends the process with a message.

#include "Platform/SerialQueue.h"

#include <cstddef>
#include <deque>
#include <string>

namespace platform::sim {

class SimQueue final : public SerialQueue {
public:
    enum class Drain {
        manual, // only the test runs work
        withLoop, // the loop runs queued work whenever it is idle
    };

    explicit SimQueue(std::string label);

    void async(Work work) override;
    void sync(Work work) override;
    const std::string& label() const override { return m_label; }

    // Runs the oldest waiting item; false when none waits.
    bool runNext();
    // Runs items until none waits (also those queued meanwhile); returns how many ran.
    std::size_t drain();
    std::size_t pendingCount() const { return m_work.size(); }
    // A work item is running now ("on the queue's thread").
    bool isRunning() const { return m_running; }

    Drain drainMode() const { return m_drain; }
    void setDrainMode(Drain drain) { m_drain = drain; }

private:
    void run(Work& work);

    std::string m_label;
    std::deque<Work> m_work;
    Drain m_drain = Drain::manual;
    bool m_running = false;
};

} // namespace platform::sim
