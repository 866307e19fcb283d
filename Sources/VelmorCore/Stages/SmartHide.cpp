/*
 * Keeps three tables about applications asked to hide: open requests and late-hide candidates by
 * process, and refusal records by bundle identifier. `asked` opens a request, `judge` reads it
 * without changing anything, and `confirmed`, `refused` or `shown` closes it; only `refused` fills
 * the other two tables. The serial from `asked` ties a pending judgement to its request, so a
 * judgement for a replaced or closed request comes out as superseded. Nothing here removes a
 * refusal, so one refusal keeps `parksDirectly` true for the life of the ledger.
 */
#include "VelmorCore/Stages/SmartHide.h"

#include "Base/Text.h"

#include <array>
#include <charconv>

namespace velmor {

namespace {

// A judgement this close before the delay counts as on time, so a timer
// that fires a hair early does not cause another round.
constexpr double earlySlack = 0.01;

// The shortest decimal text that reads back as `value`: 0.35, not 0.34999999999999998.
std::string shortest(double value)
{
    // `to_chars` writes no terminating zero, so the string is built up to `end`; 32 characters
    // hold any double in its shortest form.
    std::array<char, 32> buffer {};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

} // namespace

// No value and an empty list differ: the first means the application hid, the second that it did
// not hide but has no window left to park.
std::optional<std::vector<base::WindowId>> SmartHide::fallback(AppHidden appHidden, const std::vector<Window>& windows)
{
    if (appHidden == AppHidden::yes)
        return std::nullopt;
    std::vector<base::WindowId> park;
    for (const Window& window : windows) {
        if (window.onOtherStage && !window.offStage)
            park.push_back(window.id);
    }
    return park;
}

SmartHide::LateHide SmartHide::lateHide(int windowsOnScreenStage)
{
    return windowsOnScreenStage > 0 ? LateHide::showAgain : LateHide::keepHidden;
}

std::string SmartHide::Attempt::summary() const
{
    std::string text = hideReturned ? std::string("hide() returned ") + (*hideReturned ? "true" : "false")
                                    : std::string("hide() not needed");
    return text + (axError == 0 ? ", AX ok" : ", AX error " + std::to_string(axError));
}

std::string SmartHide::Refusal::summary() const
{
    const char* hidden = !hiddenAfterDelay ? "no answer" : *hiddenAfterDelay ? "yes" : "no";
    return "x" + std::to_string(count) + " (" + attempt.summary() + ", hidden after " + shortest(confirmDelay)
        + " s: " + hidden + ")";
}

std::int64_t SmartHide::Ledger::asked(base::ProcessId pid, std::string_view bundleID, base::Date at, Attempt attempt)
{
    // The counter never goes back, so a timer armed for an earlier request of this process can't
    // match the new one.
    ++m_counter;
    m_requests.insert_or_assign(pid, Request { m_counter, at, std::string(bundleID), attempt, 0 });
    // A hide reported from now on belongs to the new request, not to an earlier refused one.
    m_mayHideLater.erase(pid);
    return m_counter;
}

std::optional<std::int64_t> SmartHide::Ledger::serial(base::ProcessId pid) const
{
    const auto it = m_requests.find(pid);
    return it == m_requests.end() ? std::nullopt : std::optional(it->second.serial);
}

SmartHide::Verdict SmartHide::Ledger::judge(
    base::ProcessId pid, std::int64_t serial, base::Date now, Visibility visibility) const
{
    const auto it = m_requests.find(pid);
    if (it == m_requests.end() || it->second.serial != serial)
        return Verdict { Verdict::Kind::superseded };
    const double elapsed = now - it->second.at;
    // With a delay of 0.35 s, a call after 0.30 s is told to wait 0.05 s more, while one after
    // 0.345 s is judged.
    if (elapsed + earlySlack < confirmDelay)
        return Verdict::notYet(confirmDelay - elapsed);
    switch (visibility) {
    case Visibility::hidden:
        return Verdict { Verdict::Kind::hidden };
    case Visibility::shown:
        return Verdict { Verdict::Kind::refused };
    case Visibility::unknown:
        // With `askingAgain` called after each unknown answer, the first four ask again and the
        // fifth, with `checks` at 4, counts as refused.
        return Verdict { it->second.checks >= maxRechecks ? Verdict::Kind::refused : Verdict::Kind::askAgain };
    }
    return Verdict { Verdict::Kind::refused };
}

// `judge` is const and can't count its own rechecks; without this call between judgements, unknown
// answers would ask again without end.
void SmartHide::Ledger::askingAgain(base::ProcessId pid)
{
    if (const auto it = m_requests.find(pid); it != m_requests.end())
        ++it->second.checks;
}

void SmartHide::Ledger::confirmed(base::ProcessId pid)
{
    m_requests.erase(pid);
}

// Without an open request nothing is counted, so a second call for the same request does not raise
// the count twice.
void SmartHide::Ledger::refused(base::ProcessId pid, Visibility visibility)
{
    const auto it = m_requests.find(pid);
    if (it == m_requests.end())
        return;
    // Taken out before the erase, which destroys the entry; the bundle identifier and time are
    // still needed below.
    const Request request = std::move(it->second);
    m_requests.erase(it);

    // Stored in composed form because `parksDirectly` looks it up that way; the first refusal
    // creates the record with a count of 0.
    Refusal& refusal = m_refusals[base::text::nfc(request.bundleID)];
    refusal.count += 1;
    refusal.attempt = request.attempt;
    refusal.hiddenAfterDelay
        = visibility == Visibility::unknown ? std::nullopt : std::optional(visibility == Visibility::hidden);
    // The late window runs from the moment of the request, not from this verdict.
    m_mayHideLater.insert_or_assign(pid, Late { request.bundleID, request.at });
}

void SmartHide::Ledger::shown(base::ProcessId pid)
{
    m_requests.erase(pid);
    m_mayHideLater.erase(pid);
}

// Refusals are kept by bundle identifier, so they still apply when the application returns under
// another process id.
void SmartHide::Ledger::gone(base::ProcessId pid)
{
    shown(pid);
}

bool SmartHide::Ledger::parksDirectly(std::string_view bundleID) const
{
    return m_refusals.contains(base::text::nfc(bundleID));
}

std::set<base::ProcessId> SmartHide::Ledger::latePIDs() const
{
    std::set<base::ProcessId> pids;
    for (const auto& [pid, late] : m_mayHideLater)
        pids.insert(pid);
    return pids;
}

// The entry is used up by the first report, so a second hide of the same process returns false
// even inside the window.
bool SmartHide::Ledger::appHid(base::ProcessId pid, base::Date at)
{
    const auto it = m_mayHideLater.find(pid);
    if (it == m_mayHideLater.end())
        return false;
    const base::Date since = it->second.since;
    m_mayHideLater.erase(it);
    return at - since <= lateWindow;
}

void SmartHide::Ledger::expireLate(base::Date now)
{
    // An entry exactly `lateWindow` old stays, matching the limit in `appHid`.
    std::erase_if(m_mayHideLater, [&](const auto& entry) { return !(now - entry.second.since <= lateWindow); });
}

// The two answers are independent: the owner activates first when no window is there to take over,
// and the frontmost application is hidden last only if it is leaving. With no frontmost
// application, or the owner in front, neither applies.
SwitchOrder::Plan SwitchOrder::plan(std::optional<base::ProcessId> frontmost, base::ProcessId own,
    const std::set<base::ProcessId>& leaving, Landing landing)
{
    if (!frontmost || *frontmost == own)
        return Plan {};
    return Plan { landing == Landing::none, leaving.contains(*frontmost) ? frontmost : std::nullopt };
}

void PrintTo(SmartHide::Visibility visibility, std::ostream* os)
{
    // Indexed by the enumerator's value, so the names must follow the declaration order.
    constexpr const char* names[] = { "hidden", "shown", "unknown" };
    *os << names[static_cast<int>(visibility)];
}

void PrintTo(SmartHide::LateHide late, std::ostream* os)
{
    *os << (late == SmartHide::LateHide::keepHidden ? "keepHidden" : "showAgain");
}

void PrintTo(SmartHide::Verdict::Kind kind, std::ostream* os)
{
    constexpr const char* names[] = { "notYet", "superseded", "hidden", "askAgain", "refused" };
    *os << names[static_cast<int>(kind)];
}

std::ostream& operator<<(std::ostream& os, const SmartHide::Verdict& verdict)
{
    PrintTo(verdict.kind, &os);
    if (verdict.kind == SmartHide::Verdict::Kind::notYet)
        os << "(" << verdict.wait << ")";
    return os;
}

std::ostream& operator<<(std::ostream& os, const SwitchOrder::Plan& plan)
{
    os << "Plan(activateUsFirst " << (plan.activateUsFirst ? "true" : "false") << ", hideLast ";
    if (plan.hideLast)
        os << *plan.hideLast;
    else
        os << "none";
    return os << ")";
}

} // namespace velmor
