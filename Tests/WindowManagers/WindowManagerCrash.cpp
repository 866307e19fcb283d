/*
 * Runs a row with its check results held in an array, then asks the row's desk whether a signal
 * ended the window manager. Without a crash the held failures are reported to the test; with one
 * they are dropped and a second run reports directly.
 */
#include "WindowManagerCrash.h"

#include <gtest/gtest.h>

#include <string.h>

#include <optional>
#include <string>

namespace testsupport {

namespace {

std::string signalName(int signal)
{
    // Gives the name without "SIG", or null for a number it does not know.
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

// The signal that ended the run's window manager; none while it runs or when
// the run opened no desk.
std::optional<int> crashOf(RowRun& run)
{
    return run.desk ? run.desk->server().windowManagerSignal() : std::nullopt;
}

} // namespace

bool RowRun::failed() const
{
    if (!m_held)
        return testing::Test::HasFailure();
    for (int i = 0; i < m_held->size(); ++i) {
        if (m_held->GetTestPartResult(i).failed())
            return true;
    }
    return false;
}

void runAgainAfterWindowManagerCrash(WindowManager manager, const std::function<void(RowRun&)>& row, std::ostream& out)
{
    const std::string name(nameOf(manager));
    std::optional<int> crash;
    {
        // Declared before the run that points to it, so it outlives that run.
        testing::TestPartResultArray held;
        RowRun first;
        first.m_held = &held;
        {
            // Must end before the failures are reported below, or they would land in the held
            // array again.
            const testing::ScopedFakeTestPartResultReporter holding(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &held);
            row(first);
        }
        crash = crashOf(first);
        if (!crash) {
            for (int i = 0; i < held.size(); ++i) {
                const testing::TestPartResult& result = held.GetTestPartResult(i);
                if (result.failed())
                    ADD_FAILURE_AT(result.file_name() ? result.file_name() : "?", result.line_number())
                        << result.message();
            }
            return;
        }
    }
    out << name << " crashed (" << signalName(*crash) << "); running the row again on a fresh " << name << std::endl;
    // The first run and its desk ended with the block above, so the two desks never exist
    // together.
    RowRun second;
    row(second);
    if (const auto again = crashOf(second))
        ADD_FAILURE() << name << " crashed again (" << signalName(*again) << ")";
}

} // namespace testsupport
