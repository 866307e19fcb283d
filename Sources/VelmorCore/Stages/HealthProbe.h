#pragma once
// The Accessibility health probe: whether the Accessibility interface delivers
// windows while the process is trusted, judged per application against what
// the window server shows. The host takes the probes (which applications, time
// limits, how often) and owns the tracker; everything here is plain values and
// pure decisions.

#include "Base/Date.h"
#include "Base/Ids.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct AccessHealth {
    // The Accessibility error for an interface disabled for this process.
    static constexpr std::int32_t apiDisabled = -25211;
    // Introduces the error codes in a probe's summary.
    static constexpr std::string_view errorsLabel = "; AX errors: ";
    // How many blind applications a summary names.
    static constexpr std::size_t namedBlindApps = 8;

    struct AppProbe {
        base::ProcessId pid {};
        std::string bundleID;
        std::int32_t axError = 0; // 0: the window read succeeded
        int listed = 0; // windows the Accessibility interface listed
        std::optional<int> serverWindows; // none: the window server was not asked

        bool answered() const { return axError == 0; }
        // The window server shows windows that the Accessibility interface did not deliver.
        bool blind() const { return serverWindows && *serverWindows > 0 && (axError != 0 || listed == 0); }

        friend bool operator==(const AppProbe&, const AppProbe&) = default;
    };

    struct Probe {
        bool trusted = false;
        std::vector<AppProbe> apps; // in the host's order
        base::Date at;

        int answered() const;
        std::int64_t listedWindows() const;
        // Applications that answered with at least one window.
        int seenApps() const;
        int blindApps() const;
        std::int64_t serverWindows() const;
        int serverApps() const;
        // Per non-zero error code, the number of applications that gave it.
        std::map<std::int32_t, int> errors() const;
        // Some applications, and every one reported the disabled interface.
        bool allApiDisabled() const;
        // One diagnostic line.
        std::string summary() const;

        friend bool operator==(const Probe&, const Probe&) = default;
    };

    enum class Verdict { fine, blind, unsure };

    static Verdict verdict(const Probe& probe);

    // Decides, with one probe of grace, whether the process counts as blind: a
    // second blind verdict without a fine one between switches it (an unsure
    // one neither counts nor resets), a probe in which every application
    // reports the disabled interface switches it at once, a fine one clears it.
    class Tracker {
    public:
        bool blind() const { return m_blind; }
        int blindChecks() const { return m_blindChecks; }
        const std::optional<Probe>& last() const { return m_last; }
        std::optional<Verdict> lastVerdict() const { return m_lastVerdict; }

        // Records the probe; true when `blind` changed.
        bool note(const Probe& probe);

        friend bool operator==(const Tracker&, const Tracker&) = default;

    private:
        bool m_blind = false;
        int m_blindChecks = 0;
        std::optional<Probe> m_last;
        std::optional<Verdict> m_lastVerdict;
    };
};

void PrintTo(AccessHealth::Verdict verdict, std::ostream* os);

} // namespace velmor
