#pragma once
// The one door to other applications' accessibility elements: reads and writes
// of one attribute under the shared time limit, the timeout rule, and the
// process-wide read and timeout counts. One object for the whole program,
// created by Program (Brantle/Program.h) and handed by reference to everything
// that reads or moves windows (the scanner, the watcher, AXWindow); tests make
// their own.
//
// Threads: every member may be called from the main thread and the scan queue at
// once. The limit and the counts each sit behind their own mutex, held only for
// the access itself: never across a platform call, never together.
//
// Timeout rule: a call times out when it fails as unable to complete after at
// least 80 % of the limit (measured on the Clock's uptime). A quick failure is
// an ordinary error. A read that answered after half the limit came late
// (AppBackoff::lateShare). Writes report only timeouts; reads are counted,
// writes and actions are not.

#include "BrantleCore/Scan/AppBackoff.h"
#include "Platform/Accessibility.h"
#include "Platform/Clock.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brantle {

class AX {
public:
    static constexpr float defaultLimit = 0.25f; // seconds
    static constexpr double timeoutShare = 0.8; // of the limit

    // The result of a timed write, action or registration.
    struct Call {
        platform::AXError error = platform::AXError::success;
        bool timedOut = false;
    };

    struct Counts {
        std::int64_t reads = 0;
        std::int64_t timeouts = 0; // reads that timed out
        std::int64_t late = 0; // reads that answered, late

        friend bool operator==(const Counts&, const Counts&) = default;
    };

    AX(platform::Accessibility& accessibility, platform::Clock& clock);
    AX(const AX&) = delete;
    AX& operator=(const AX&) = delete;

    // Pure: whether a call that ended with `error` after `elapsed` seconds timed
    // out under `limit`.
    static bool isTimeout(platform::AXError error, double elapsed, float limit);
    // Pure: how a call that ended with `error` after `elapsed` seconds answered under `limit`.
    static AppBackoff::Reply replyOf(platform::AXError error, double elapsed, float limit);

    // The messaging time limit every call uses, in seconds.
    float limit() const;
    void setLimit(float seconds);
    Counts counts() const;

    // One attribute read, timed and counted.
    platform::AXRead copy(const platform::ElementRef& element, platform::AXAttribute attribute);
    // Typed reads through `copy`: none unless the value has that type.
    std::optional<base::Point> point(const platform::ElementRef& element, platform::AXAttribute attribute);
    std::optional<base::Size> size(const platform::ElementRef& element, platform::AXAttribute attribute);
    std::optional<std::string> string(const platform::ElementRef& element, platform::AXAttribute attribute);
    // A boolean or a number's truth; false for anything else (a failed read too).
    bool flag(const platform::ElementRef& element, platform::AXAttribute attribute);

    // One typed read of a window (platform::Accessibility::readWindow), timed
    // as one call and counted as the attribute reads it stands for: one a
    // field, two for the frame when its position was read.
    platform::AXWindowRead readWindow(const platform::ElementRef& window, const platform::AXWindowFields& fields);
    // Several windows' typed reads at once (platform::Accessibility::readWindows),
    // timed as one call and each counted as readWindow counts it.
    std::vector<platform::AXWindowRead> readWindows(
        std::span<const platform::ElementRef> windows, const platform::AXWindowFields& fields);
    // The windows about to be read one by one (platform::Accessibility::
    // prepareWindowReads); counted when each is read.
    void prepareWindowReads(std::span<const platform::ElementRef> windows, const platform::AXWindowFields& fields)
    {
        m_accessibility.prepareWindowReads(windows, fields);
    }

    // One attribute write, timed, not counted.
    Call set(const platform::ElementRef& element, platform::AXAttribute attribute, const platform::AXValue& value);
    // One action, timed, not counted.
    Call perform(const platform::ElementRef& element, platform::AXAction action);
    // One window's share of a batch: how its writes went, and its frame once
    // the window manager answered them, where it could be read.
    struct FrameCall {
        Call call;
        std::optional<base::Rect> frame;
    };
    // Several windows' frame writes at once (platform::Accessibility::setFrames),
    // not counted: one result per change, in order. The batch is timed as one
    // call: a window's write timed out when it failed as unable to complete
    // after 80 % of the limit since the batch began.
    std::vector<FrameCall> setFrames(std::span<const platform::AXFrameChange> changes);
    // Any other platform call under the timeout rule (observer registration).
    template <class Function> Call timed(Function&& call);

    // How the window system itself answers now, under the current limit
    // (platform::Accessibility::pingServer); not counted.
    AppBackoff::Reply pingServer();

    // The application's element with the current limit set on it.
    platform::ElementRef application(base::ProcessId pid);
    // Gives an element the current limit (or `seconds`).
    void applyLimit(const platform::ElementRef& element);
    void applyLimit(const platform::ElementRef& element, float seconds);

    // The window server's number of a window element, where the platform has a
    // function for it (looked up once); none without the function.
    bool hasWindowNumberFunction();
    std::optional<platform::Accessibility::WindowNumberResult> windowNumber(const platform::ElementRef& window);

    platform::Accessibility& accessibility() { return m_accessibility; }
    platform::Clock& clock() { return m_clock; }

private:
    double secondsSince(std::uint64_t startNanos) const; // on the Clock's uptime
    bool timedOutSince(std::uint64_t startNanos, platform::AXError error) const;
    AppBackoff::Reply replySince(std::uint64_t startNanos, platform::AXError error) const;
    // Counts one call of `reads` attribute reads that answered as `reply`.
    void count(std::int64_t reads, AppBackoff::Reply reply);

    platform::Accessibility& m_accessibility;
    platform::Clock& m_clock;

    mutable std::mutex m_limitLock;
    float m_limit = defaultLimit;

    mutable std::mutex m_countLock;
    Counts m_counts;

    std::once_flag m_windowNumberLookup;
    bool m_hasWindowNumber = false;
};

template <class Function> AX::Call AX::timed(Function&& call)
{
    const std::uint64_t start = m_clock.uptimeNanos();
    const platform::AXError error = call();
    return { error, timedOutSince(start, error) };
}

} // namespace brantle
