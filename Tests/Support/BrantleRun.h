#pragma once
// The built program on a desk (X11Desk.h), as a process of its own: started
// with private folders under `folder` (settings, data with the state file and
// trace log, runtime), no session bus, no session manager and no Wayland
// session, its standard output and error in "brantle.log" there (or its errors
// apart, in "brantle.err"). A later run over the same folder finds the state
// and settings the earlier one left. Stopped with SIGKILL if still running when
// the object goes.

#include "BrantleCore/State/RestoreStore.h"

#include "Base/Result.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class BrantleRun {
public:
    // The title of the program's settings window, as a test finds it on the server.
    static constexpr const char* settingsTitle = "Brantle Settings";

    struct Options {
        std::filesystem::path program;
        std::string display;
        std::filesystem::path folder;
        // Marks onboarding done, so no welcome window covers the desk.
        bool onboardingDone = true;
        // More "NAME=value" entries for the program's environment ("NAME=" removes one).
        std::vector<std::string> environment;
    };
    // How the program is called, where it differs from a start from the desktop.
    struct Call {
        std::vector<std::string> arguments;
        enum class Output { together, errorsApart };
        Output output = Output::together;
    };

    static base::Result<std::unique_ptr<BrantleRun>> start(const Options& options);
    static base::Result<std::unique_ptr<BrantleRun>> start(const Options& options, const Call& call);
    ~BrantleRun();
    BrantleRun(const BrantleRun&) = delete;
    BrantleRun& operator=(const BrantleRun&) = delete;

    pid_t pid() const { return m_pid; }
    std::filesystem::path stateFile() const { return m_options.folder / "data" / "Brantle" / "state.json"; }
    std::filesystem::path traceFile() const { return m_options.folder / "data" / "Brantle" / "trace.log"; }
    std::filesystem::path logFile() const { return m_options.folder / "brantle.log"; }
    // Standard error, with Call::Output::errorsApart.
    std::filesystem::path errorFile() const { return m_options.folder / "brantle.err"; }

    // The trace log's messages, without their time stamps.
    std::vector<std::string> traced() const;
    bool traces(const std::string& prefix) const;
    // The program's output and its trace, for a failure message.
    std::string report() const;
    // The state file, when there is one that reads; read only, never tidied.
    std::optional<brantle::RestoreState> state() const;
    // Windows remembered for the most recent configuration of the state file.
    std::size_t rememberedWindows() const;

    // Whether the process still runs (reaps it when it ended).
    bool running();
    // SIGTERM, then waits up to `seconds`: the exit status, or none when it was
    // ended by a signal or did not end (then it is killed).
    std::optional<int> terminate(double seconds);
    // None until it ended by itself.
    std::optional<int> exitStatus() const { return m_exitStatus; }

    // What the process uses now: resident memory (kB) and processor time (s).
    std::optional<long> residentKilobytes() const;
    std::optional<double> cpuSeconds() const;

private:
    BrantleRun() = default;

    Options m_options;
    pid_t m_pid = -1;
    std::optional<int> m_exitStatus;
    bool m_ended = false;
};

} // namespace testsupport
