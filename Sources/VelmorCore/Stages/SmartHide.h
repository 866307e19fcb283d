#pragma once
// Hiding whole applications when a stage switch takes all their windows off
// screen. An application may not hide when asked, may hide only after a delay,
// or may hide later on its own: `SmartHide::Ledger` records each hide request,
// judges it after a short delay, remembers applications that refused (their
// windows are then parked directly) and notices late hides; `SwitchOrder` says
// in which order the owner activates itself and hides the frontmost
// application. Pure values: the owner makes the platform calls, passes the
// current time in, arms the timers and carries out the verdicts.
//
// For one application in one switch: `asked`, then after `confirmDelay`
// `judge` with the visibility read then; `notYet` → judge again after its
// wait; `askAgain` → `askingAgain`, judge again; `hidden` → `confirmed`;
// `refused` → `refused` and park what `fallback` returns; `superseded` →
// nothing.

#include "Base/Date.h"
#include "Base/Ids.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct SmartHide {
    static constexpr double confirmDelay = 0.35; // seconds from a request to its judgement
    static constexpr int maxRechecks = 4; // unknown answers before a request counts as refused
    static constexpr double lateWindow = 60; // seconds after a refusal in which a hide is a late hide

    // What the owner could read about the application when judging.
    enum class Visibility { hidden, shown, unknown };
    enum class AppHidden { no, yes };
    enum class LateHide { keepHidden, showAgain };

    struct Window {
        base::WindowId id;
        bool onOtherStage = false; // belongs to a stage other than the one being shown
        bool offStage = false; // already parked off stage

        friend bool operator==(const Window&, const Window&) = default;
    };

    struct Attempt {
        // What the request to hide returned; none when no request was needed.
        std::optional<bool> hideReturned;
        // The accessibility error code of the attempt, 0 for success.
        std::int32_t axError = 0;

        // "hide() returned false, AX error -25204", "hide() not needed, AX ok".
        std::string summary() const;

        friend bool operator==(const Attempt&, const Attempt&) = default;
    };

    struct Refusal {
        int count = 0; // refused requests of the application so far
        Attempt attempt; // of the latest refused request
        // Whether it was hidden when judged; none when that was unknown.
        std::optional<bool> hiddenAfterDelay;

        // "x3 (hide() returned true, AX ok, hidden after 0.35 s: no)".
        std::string summary() const;

        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    struct Verdict {
        enum class Kind { notYet, superseded, hidden, askAgain, refused };

        Kind kind;
        double wait = 0; // for `notYet`: seconds until the request can be judged

        static Verdict notYet(double seconds) { return Verdict { Kind::notYet, seconds }; }

        friend bool operator==(const Verdict&, const Verdict&) = default;
    };

    class Ledger;

    // The windows to park by hand when the application did not hide: those of
    // other stages not yet off stage, in order (possibly none). None when it hid.
    static std::optional<std::vector<base::WindowId>> fallback(AppHidden appHidden, const std::vector<Window>& windows);
    // A late-hiding application shows again when it has windows on the stage now on screen.
    static LateHide lateHide(int windowsOnScreenStage);
};

class SmartHide::Ledger {
public:
    struct Request {
        std::int64_t serial = 0;
        base::Date at;
        std::string bundleID;
        Attempt attempt;
        int checks = 0; // rechecks made so far

        friend bool operator==(const Request&, const Request&) = default;
    };

    struct Late {
        std::string bundleID;
        base::Date since; // of the refused request

        friend bool operator==(const Late&, const Late&) = default;
    };

    // The open request of each process.
    const std::map<base::ProcessId, Request>& requests() const { return m_requests; }
    // Applications that refused, by bundle identifier (composed form).
    const std::map<std::string, Refusal>& refusals() const { return m_refusals; }
    // Processes whose request was refused and that may still hide late.
    const std::map<base::ProcessId, Late>& mayHideLater() const { return m_mayHideLater; }

    // Records a hide request, replacing any earlier one of the process; returns its serial (1, 2, ...).
    std::int64_t asked(base::ProcessId pid, std::string_view bundleID, base::Date at, Attempt attempt);
    std::optional<std::int64_t> serial(base::ProcessId pid) const;
    // Changes nothing. Early (within 0.01 s of the delay counted as on time) gives the remaining wait.
    Verdict judge(base::ProcessId pid, std::int64_t serial, base::Date now, Visibility visibility) const;
    void askingAgain(base::ProcessId pid);
    void confirmed(base::ProcessId pid);
    // Closes the request and counts a refusal of its application.
    void refused(base::ProcessId pid, Visibility visibility);
    // The application was shown again or quit: its request and late entry go; refusals stay.
    void shown(base::ProcessId pid);
    void gone(base::ProcessId pid);

    // True when the application refused before: skip the request, park at once.
    bool parksDirectly(std::string_view bundleID) const;
    std::set<base::ProcessId> latePIDs() const;
    // Whether a hide reported at `at` is a late hide of a refused request (at
    // most `lateWindow` after it); the process leaves the late list either way.
    bool appHid(base::ProcessId pid, base::Date at);
    void expireLate(base::Date now);
    void clearLate() { m_mayHideLater.clear(); }

    friend bool operator==(const Ledger&, const Ledger&) = default;

private:
    std::map<base::ProcessId, Request> m_requests;
    std::map<std::string, Refusal> m_refusals;
    std::map<base::ProcessId, Late> m_mayHideLater;
    std::int64_t m_counter = 0;
};

struct SwitchOrder {
    // Whether the stage being shown has a window to activate.
    enum class Landing { none, present };

    struct Plan {
        bool activateUsFirst = false; // the owner activates itself before hiding anything
        std::optional<base::ProcessId> hideLast; // the application to hide after all others

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    static Plan plan(std::optional<base::ProcessId> frontmost, base::ProcessId own,
        const std::set<base::ProcessId>& leaving, Landing landing);
};

void PrintTo(SmartHide::Visibility visibility, std::ostream* os);
void PrintTo(SmartHide::LateHide late, std::ostream* os);
void PrintTo(SmartHide::Verdict::Kind kind, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const SmartHide::Verdict& verdict);
std::ostream& operator<<(std::ostream& os, const SwitchOrder::Plan& plan);

} // namespace velmor
