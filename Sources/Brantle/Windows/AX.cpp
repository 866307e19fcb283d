/*
 * Brackets accessibility reads and writes with clock readings and judges each answer by its error
 * and the time that passed. Reads go through copy or readWindows, which turn both into a reply and
 * add it to the counts. Writes and actions go through timed or setFrames and hand back only the
 * error and a timeout flag. The stored limit serves as the yardstick for judging; setLimit does
 * not touch elements, so one keeps its earlier messaging timeout until application or applyLimit
 * hands it the new figure.
 */
#include "Brantle/Windows/AX.h"

namespace brantle {

using platform::AXError;
using platform::ElementRef;

AX::AX(platform::Accessibility& accessibility, platform::Clock& clock)
    : m_accessibility(accessibility)
    , m_clock(clock)
{
}

bool AX::isTimeout(AXError error, double elapsed, float limit)
{
    return error == AXError::cannotComplete && elapsed >= static_cast<double>(limit) * timeoutShare;
}

AppBackoff::Reply AX::replyOf(AXError error, double elapsed, float limit)
{
    if (isTimeout(error, elapsed, limit))
        return AppBackoff::Reply::timedOut;
    // An error that is no timeout still counts as an answer here, so only its delay decides
    // between late and on time.
    return elapsed >= static_cast<double>(limit) * AppBackoff::lateShare ? AppBackoff::Reply::late
                                                                         : AppBackoff::Reply::onTime;
}

float AX::limit() const
{
    std::lock_guard lock(m_limitLock);
    return m_limit;
}

void AX::setLimit(float seconds)
{
    std::lock_guard lock(m_limitLock);
    m_limit = seconds;
}

AX::Counts AX::counts() const
{
    std::lock_guard lock(m_countLock);
    return m_counts;
}

double AX::secondsSince(std::uint64_t startNanos) const
{
    const std::uint64_t end = m_clock.uptimeNanos();
    // An end before the start gives 0 instead of letting the unsigned subtraction wrap to a huge
    // time, which would look like a timeout.
    return end >= startNanos ? static_cast<double>(end - startNanos) / 1e9 : 0.0;
}

bool AX::timedOutSince(std::uint64_t startNanos, AXError error) const
{
    // Only a failure to complete can be a timeout; the clock is read just then.
    if (error != AXError::cannotComplete)
        return false;
    return isTimeout(error, secondsSince(startNanos), limit());
}

AppBackoff::Reply AX::replySince(std::uint64_t startNanos, AXError error) const
{
    return replyOf(error, secondsSince(startNanos), limit());
}

void AX::count(std::int64_t reads, AppBackoff::Reply reply)
{
    std::lock_guard lock(m_countLock);
    m_counts.reads += reads;
    if (reply == AppBackoff::Reply::timedOut)
        ++m_counts.timeouts;
    else if (reply == AppBackoff::Reply::late)
        ++m_counts.late;
}

platform::AXRead AX::copy(const ElementRef& element, platform::AXAttribute attribute)
{
    const std::uint64_t start = m_clock.uptimeNanos();
    platform::AXRead read = m_accessibility.copy(element, attribute);
    count(1, replySince(start, read.error));
    // A failed read must carry no value: the typed readers look at the value alone and never at
    // the error.
    if (!read.ok())
        read.value = {};
    return read;
}

std::optional<base::Point> AX::point(const ElementRef& element, platform::AXAttribute attribute)
{
    return copy(element, attribute).value.point();
}

std::optional<base::Size> AX::size(const ElementRef& element, platform::AXAttribute attribute)
{
    return copy(element, attribute).value.size();
}

std::optional<std::string> AX::string(const ElementRef& element, platform::AXAttribute attribute)
{
    return copy(element, attribute).value.string();
}

bool AX::flag(const ElementRef& element, platform::AXAttribute attribute)
{
    return copy(element, attribute).value.flag().value_or(false);
}

platform::AXWindowRead AX::readWindow(const ElementRef& window, const platform::AXWindowFields& fields)
{
    // The span covers just this one element, and front() relies on the platform returning one read
    // for it.
    return std::move(readWindows(std::span(&window, 1), fields).front());
}

std::vector<platform::AXWindowRead> AX::readWindows(
    std::span<const ElementRef> windows, const platform::AXWindowFields& fields)
{
    const std::uint64_t start = m_clock.uptimeNanos();
    std::vector<platform::AXWindowRead> reads = m_accessibility.readWindows(windows, fields);
    for (const platform::AXWindowRead& read : reads) {
        // A frame whose position was read counts as two reads, otherwise as one. Asking for title
        // and frame thus counts 1 + 2 = 3, or 1 + 1 = 2 when the position is missing.
        const int frameReads = fields.frame ? (read.position ? 2 : 1) : 0;
        const int count = int { fields.document } + int { fields.title } + frameReads + int { fields.minimized }
            + int { fields.fullScreen } + int { fields.maximized };
        // The time runs from the start of the whole batch, so in a slow batch even a window that
        // answered early can be counted as late.
        this->count(count, replySince(start, read.error));
    }
    return reads;
}

AX::Call AX::set(const ElementRef& element, platform::AXAttribute attribute, const platform::AXValue& value)
{
    return timed([&] { return m_accessibility.set(element, attribute, value); });
}

AX::Call AX::perform(const ElementRef& element, platform::AXAction action)
{
    return timed([&] { return m_accessibility.perform(element, action); });
}

std::vector<AX::FrameCall> AX::setFrames(std::span<const platform::AXFrameChange> changes)
{
    const std::uint64_t start = m_clock.uptimeNanos();
    const std::vector<platform::AXFrameResult> results = m_accessibility.setFrames(changes);
    std::vector<FrameCall> calls;
    calls.reserve(results.size());
    for (const platform::AXFrameResult& result : results)
        calls.push_back({ { result.error, timedOutSince(start, result.error) }, result.frame });
    return calls;
}

AppBackoff::Reply AX::pingServer()
{
    // The limit is taken once, so the ping and the verdict on it use the same figure even if
    // setLimit runs in between.
    const float seconds = limit();
    const std::uint64_t start = m_clock.uptimeNanos();
    // Any failure, however quick, is the window system's silence.
    if (m_accessibility.pingServer(seconds) != AXError::success)
        return AppBackoff::Reply::timedOut;
    return replyOf(AXError::success, secondsSince(start), seconds);
}

ElementRef AX::application(base::ProcessId pid)
{
    const ElementRef element = m_accessibility.application(pid);
    applyLimit(element);
    return element;
}

void AX::applyLimit(const ElementRef& element)
{
    applyLimit(element, limit());
}

void AX::applyLimit(const ElementRef& element, float seconds)
{
    m_accessibility.setMessagingTimeout(element, seconds);
}

bool AX::hasWindowNumberFunction()
{
    // call_once lets the main thread and the scan queue ask at the same time: one does the lookup,
    // the other waits for it, and both then read a finished result.
    std::call_once(m_windowNumberLookup, [this] { m_hasWindowNumber = m_accessibility.hasWindowNumberFunction(); });
    return m_hasWindowNumber;
}

std::optional<platform::Accessibility::WindowNumberResult> AX::windowNumber(const ElementRef& window)
{
    if (!hasWindowNumberFunction())
        return std::nullopt;
    return m_accessibility.windowNumber(window);
}

} // namespace brantle
