// A restore on a real X server (openbox, two monitors): from the restore
// request a settled display topology makes to the moment the last window reads
// back at its remembered frame, for 30 windows (goal: under 50 ms) and for 100.
// Between iterations, outside the timing, every window is moved off its place
// again (with learning frozen, so that the displaced frames are never
// remembered), to one of two places by turns: as after a display change, the
// restore's scan finds every window moved since the last scan saw it.
//
// Beside it, in the same run and on the same 100 windows, the lower bound of
// any program that moves windows through the window manager: a raw xcb sender
// that sends every window its move at once and then waits for the window
// manager's ConfigureNotify events. Goal: the restore's own work for 100
// windows (until its report: every window moved and judged on the frame it
// had when its window manager answered) within 1.1 times that bound. The two
// also run in interleaved pairs (a restore, then the bound, on the same
// windows), whose ratio the machine's load moves least, after one pair that is
// not counted. The figures are printed at the end, as the mean over every
// repetition.
#include "MeanRecorder.h"
#include "RestoreDesk.h"

#include "Platform/X11/X11Windows.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using endtoend::RestoreDesk;

constexpr int fewWindows = 30;
constexpr int manyWindows = 100;

// A desk per window count, made, started and learned on first use; cleared by
// main() while the application object still exists.
struct LearnedDesk {
    std::unique_ptr<RestoreDesk> desk;
    std::string failure;
};
std::map<int, LearnedDesk> desks;

LearnedDesk& deskWith(int windows)
{
    auto [it, added] = desks.try_emplace(windows);
    LearnedDesk& learned = it->second;
    if (!added)
        return learned;
    learned.desk = RestoreDesk::open(windows, &learned.failure, windows > fewWindows ? 5 : 2);
    if (!learned.desk)
        return learned;
    const std::string key = learned.desk->key();
    learned.desk->restorer->start();
    if (!endtoend::waitUntil(
            [&] { return learned.desk->savedMemory().entries(key).size() == static_cast<std::size_t>(windows); }, 60)) {
        learned.failure = "the windows were not learned";
        learned.desk.reset();
    }
    return learned;
}

// The learned desk of `windows` windows; none, with the benchmark skipped
// and told why, when it could not be made.
RestoreDesk* deskFor(benchmark::State& state, int windows)
{
    LearnedDesk& learned = deskWith(windows);
    if (!learned.desk)
        state.SkipWithError(learned.failure.c_str());
    return learned.desk.get();
}

// Turns the loop until every window reads back within 2 points of `frames`.
bool waitForFrames(RestoreDesk& desk, const std::vector<base::Rect>& frames, double seconds)
{
    std::set<std::size_t> waiting;
    for (std::size_t i = 0; i < frames.size(); ++i)
        waiting.insert(i);
    return endtoend::waitUntil(
        [&] {
            std::erase_if(waiting, [&](std::size_t i) {
                const auto frame = desk.frame(i);
                return frame && endtoend::near(*frame, frames[i], 2);
            });
            return waiting.empty();
        },
        seconds);
}

// Moves every window off its place (`further` points further right and down,
// and that much smaller), with learning frozen and the settle watch
// of the last restore ended (a freeze for the lock does both), so nothing is
// learned or put back meanwhile; after the moves' own re-check (0.15 s after
// each), which would put a window back too. Then lets the displays settle as a
// display change does before its restore is asked for.
bool displace(RestoreDesk& desk, double further = 0)
{
    endtoend::waitUntil([] { return false; }, 2 * brantle::AXWindow::recheckDelay);
    desk.restorer->freeze(brantle::FreezeReason::locked);
    for (std::size_t i = 0; i < desk.homes.size(); ++i) {
        const base::Rect home = desk.homes[i];
        if (!desk.place(i,
                base::Rect(home.minX() + 30 + further, home.minY() + 20 + further, home.width() - 40 - further,
                    home.height() - 30 - further)))
            return false;
    }
    // A display change asks for its restore once the server has been quiet
    // that long: the program has taken in what the moves did by then.
    endtoend::waitUntil([] { return false; }, platform::x11::X11Screens::settleSeconds);
    return true;
}

// One restore of the displaced windows: the seconds until its report (the
// program's own work) and until every window reads back; an error text when
// it failed.
struct RestoreTimes {
    double own = 0;
    double total = 0;
    const char* error = nullptr;
};

RestoreTimes restoreOnce(RestoreDesk& desk)
{
    RestoreTimes times;
    static int restores = 0;
    if (!displace(desk, ++restores % 2 == 0 ? 20 : 0)) {
        times.error = "a window could not be displaced";
        return times;
    }
    const auto before = desk.restorer->lastReport() ? std::optional(desk.restorer->lastReport()->at) : std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    desk.restorer->request(brantle::RestoreTrigger::displayChange);
    // The program's own work ends with its report: every window moved and
    // judged by the restore itself.
    if (!endtoend::waitUntil(
            [&] { return desk.restorer->lastReport() && desk.restorer->lastReport()->at != before; }, 10)) {
        times.error = "the restore did not report";
        return times;
    }
    times.own = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!waitForFrames(desk, desk.homes, 10)) {
        times.error = "the windows did not go back";
        return times;
    }
    times.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return times;
}

void BM_RestoreAfterSettledTopology(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    RestoreDesk* desk = deskFor(state, windows);
    if (!desk)
        return;
    double ownSeconds = 0;
    for (auto _ : state) {
        const RestoreTimes times = restoreOnce(*desk);
        if (times.error) {
            state.SkipWithError(times.error);
            return;
        }
        ownSeconds += times.own;
        state.SetIterationTime(times.total);
    }
    state.counters["windows"] = windows;
    state.counters["own_work_ms"] = benchmark::Counter(ownSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// The lower bound: every move sent at once on a connection of its own, then
// the ConfigureNotify event of every window awaited.
class RawSender {
public:
    explicit RawSender(RestoreDesk& desk)
        : m_desk(desk)
    {
        platform::x11::X11Connection& own = desk.x11().connection();
        m_c = xcb_connect(own.displayName().c_str(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        auto* atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 22, "_NET_MOVERESIZE_WINDOW"), nullptr);
        if (atom)
            m_moveResize = atom->atom;
        std::free(atom);
        // The frame extents are the same for every window (openbox's decoration).
        m_extents = platform::x11::readClient(
            own, desk.clients.front()->window(), platform::x11::ClientFields::frame, platform::x11::Deadline::after(2))
                        .extents.value_or(platform::x11::FrameExtents {});
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (const auto& client : desk.clients)
            xcb_change_window_attributes(m_c, client->window(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    RawSender(const RawSender&) = delete;
    RawSender& operator=(const RawSender&) = delete;
    ~RawSender() { xcb_disconnect(m_c); }

    // Displaces the windows, then sends every window home at once and waits
    // for every answer: the seconds from the first send to the last answer,
    // or an error text.
    std::pair<double, const char*> sendAllThenWait()
    {
        if (!displace(m_desk))
            return { 0, "a window could not be displaced" };
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
            std::free(e);

        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < m_desk.clients.size(); ++i) {
            // The primary monitor sits at the root origin: frame and root
            // coordinates agree. North-west gravity: x and y name the frame.
            const base::Rect home = m_desk.homes[i];
            xcb_client_message_event_t message {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = m_desk.clients[i]->window();
            message.type = m_moveResize;
            message.data.data32[0] = 1 | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12);
            message.data.data32[1] = static_cast<std::uint32_t>(home.minX());
            message.data.data32[2] = static_cast<std::uint32_t>(home.minY());
            message.data.data32[3]
                = static_cast<std::uint32_t>(home.width() - static_cast<double>(m_extents.left + m_extents.right));
            message.data.data32[4]
                = static_cast<std::uint32_t>(home.height() - static_cast<double>(m_extents.top + m_extents.bottom));
            xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char*>(&message));
        }
        xcb_flush(m_c);
        std::set<xcb_window_t> answered;
        const auto until = start + std::chrono::seconds(10);
        while (answered.size() < m_desk.clients.size() && std::chrono::steady_clock::now() < until) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd fd { xcb_get_file_descriptor(m_c), POLLIN, 0 };
                ::poll(&fd, 1, 100);
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY)
                answered.insert(reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window);
            std::free(e);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (answered.size() < m_desk.clients.size())
            return { seconds, "the window manager did not answer every move" };
        return { seconds, nullptr };
    }

private:
    RestoreDesk& m_desk;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_moveResize = XCB_ATOM_NONE;
    platform::x11::FrameExtents m_extents {};
};

void BM_SendAllThenWait(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    RestoreDesk* desk = deskFor(state, windows);
    if (!desk)
        return;
    RawSender sender(*desk);
    for (auto _ : state) {
        const auto [seconds, error] = sender.sendAllThenWait();
        if (error) {
            state.SkipWithError(error);
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["windows"] = windows;
}

// A restore and the bound in turns, on the same windows: a pair sees the same
// load on the machine, so the ratio of their sums holds still where the two
// runs apart drift with whatever else the machine does.
void BM_RestoreAndBoundInPairs(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    RestoreDesk* desk = deskFor(state, windows);
    if (!desk)
        return;
    RawSender sender(*desk);
    // A first pair, not counted: the first restore after the desk was learned
    // is slower than any later one.
    if (restoreOnce(*desk).error || sender.sendAllThenWait().second) {
        state.SkipWithError("the pair before the counted ones failed");
        return;
    }
    double ownSeconds = 0;
    double boundSeconds = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const RestoreTimes times = restoreOnce(*desk);
        if (times.error) {
            state.SkipWithError(times.error);
            return;
        }
        const auto [seconds, error] = sender.sendAllThenWait();
        if (error) {
            state.SkipWithError(error);
            return;
        }
        ownSeconds += times.own;
        boundSeconds += seconds;
        ratios.push_back(times.own / seconds);
        state.SetIterationTime(times.own + seconds);
    }
    state.counters["windows"] = windows;
    state.counters["own_work_ms"] = benchmark::Counter(ownSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["bound_ms"] = benchmark::Counter(boundSeconds * 1000, benchmark::Counter::kAvgIterations);
    if (!ratios.empty()) {
        // The pair in the middle: a window manager that answers a whole batch
        // slowly now and then moves a mean more than a median.
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["median_ratio"] = ratios[ratios.size() / 2];
    }
}

BENCHMARK(BM_RestoreAfterSettledTopology)
    ->Arg(fewWindows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_RestoreAfterSettledTopology)
    ->Arg(manyWindows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_SendAllThenWait)->Arg(manyWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RestoreAndBoundInPairs)->Arg(manyWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MeanRecorder recorder({ "own_work_ms", "bound_ms", "median_ratio" });
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double few = recorder.mean("BM_RestoreAfterSettledTopology/30");
    const double many = recorder.mean("BM_RestoreAfterSettledTopology/100");
    const double own = recorder.mean("BM_RestoreAfterSettledTopology/100 own_work_ms");
    const double bound = recorder.mean("BM_SendAllThenWait/100");
    if (few > 0)
        std::printf("restore of %d windows: %.1f ms (goal: under 50 ms)\n", fewWindows, few);
    if (many > 0 && own > 0 && bound > 0) {
        std::printf("restore of %d windows: %.1f ms until every window reads back, %.1f ms of it the restore's own "
                    "work; send all, then wait: %.1f ms; own work %.2f times the bound (goal: 1.1 at most)\n",
            manyWindows, many, own, bound, own / bound);
    }
    const double pairedOwn = recorder.mean("BM_RestoreAndBoundInPairs/100 own_work_ms");
    const double pairedBound = recorder.mean("BM_RestoreAndBoundInPairs/100 bound_ms");
    if (pairedOwn > 0 && pairedBound > 0) {
        std::printf("in interleaved pairs, %d windows: own work %.1f ms, send all, then wait %.1f ms; own work %.2f "
                    "times the bound, %.2f times in the median pair (goal: 1.1 at most)\n",
            manyWindows, pairedOwn, pairedBound, pairedOwn / pairedBound,
            recorder.mean("BM_RestoreAndBoundInPairs/100 median_ratio"));
    }
    desks.clear();
    benchmark::Shutdown();
    return 0;
}
