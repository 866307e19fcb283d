#pragma once
// The simulated desktop's main loop. Nothing runs on its own: the test turns the
// loop with `runUntilIdle` (time stands still) or `advance` (time passes and
// whatever falls due runs at its own date, with the clock set to that date).
//
// Order: every piece of work has a due date, and runs in date order, work of
// equal dates in the order it was scheduled. Posted work is due now; a timer
// whose date has passed is due now too, so it runs at the next turn after the
// work already waiting, never inside the call that armed it. A repeating timer
// is armed again `every` seconds after the date it was due; when a callback made
// the clock jump past several of those dates, it fires once and then keeps to
// its grid, as a real run loop does. Tolerances are kept for inspection but the
// simulation fires at the exact date, unless a test makes one-shot timers fire
// early (`fireEarly`) to stand for a loop that wakes before the date.
//
// The desktop schedules its own world events (an application that moves a
// window again some seconds after a write) here too; they are not timers of the
// program and do not show in `armedTimers`.

#include "Platform/MainLoop.h"
#include "Platform/Sim/SimClock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::sim {

class SimQueue;

class SimLoop final : public MainLoop {
public:
    explicit SimLoop(SimClock& clock);
    ~SimLoop() override;
    SimLoop(const SimLoop&) = delete;
    SimLoop& operator=(const SimLoop&) = delete;

    TimerRef once(base::Date at, double tolerance, Callback callback) override;
    TimerRef repeating(double every, double tolerance, Callback callback) override;
    void post(Callback callback) override;
    // False while the serial queue runs a work item (that stands for its thread).
    bool onMainThread() const override;

    // Runs everything that is due now, including what that work schedules for
    // now, until nothing is due. The clock does not move (except by the time
    // simulated calls take). Returns the number of callbacks run.
    std::size_t runUntilIdle();
    // Lets `seconds` pass, running everything that falls due on the way, each at
    // its own date; ends with the clock at now + seconds (or later, when
    // callbacks made calls that took time) and the loop idle.
    std::size_t advance(double seconds);
    std::size_t advanceTo(base::Date date);

    struct ArmedTimer {
        base::Date fireDate;
        double tolerance = 0;
        std::optional<double> every; // repeating timers only

        friend bool operator==(const ArmedTimer&, const ArmedTimer&) = default;
    };
    // The program's valid timers, in firing order.
    std::vector<ArmedTimer> armedTimers() const;
    std::size_t armedTimerCount() const { return m_armedTimers; }
    // Posted work not yet run.
    std::size_t postedCount() const { return m_posted; }

    // One-shot timers armed from now on run `seconds` before their date, when
    // their date lies more than twice that far ahead (a nearer one runs at its
    // date); 0 restores exact firing. Posted work and world events are not moved.
    void fireEarly(double seconds) { m_early = seconds > 0 ? seconds : 0; }

    // A change of the simulated world at `at` (the desktop's own doing).
    void scheduleWorldEvent(base::Date at, Callback event);

    // The queue whose running work is "off the main thread", and which the loop
    // drains between its own turns when the queue asks for it.
    void attachQueue(SimQueue* queue) { m_queue = queue; }

    SimClock& clock() { return m_clock; }

    // A runaway loop (work that always schedules more work for now) ends the
    // process instead of hanging the test run.
    static constexpr std::size_t runawayLimit = 10'000'000;

private:
    class SimTimer;
    enum class Kind : std::uint8_t { timer, posted, world };
    struct Entry {
        base::Date due;
        std::uint64_t sequence = 0;
        std::shared_ptr<SimTimer> timer;

        // The heap keeps the greatest on top: "less" means "later".
        friend bool operator<(const Entry& a, const Entry& b)
        {
            if (a.due != b.due)
                return a.due > b.due;
            return a.sequence > b.sequence;
        }
    };

    void push(base::Date due, std::shared_ptr<SimTimer> timer);
    // The earliest entry that is still valid; drops invalidated ones on the way.
    const Entry* top();
    std::size_t runDue();
    void fire(Entry entry);

    SimClock& m_clock;
    SimQueue* m_queue = nullptr;
    std::vector<Entry> m_entries; // a heap
    std::uint64_t m_nextSequence = 0;
    std::size_t m_armedTimers = 0;
    std::size_t m_posted = 0;
    double m_early = 0;
};

} // namespace platform::sim
