/*
 * Starts the program through a shell and then watches it from outside, through its files, waitpid
 * and /proc. Starting prepares the folders and the log before the process exists; the trace and
 * state readers open their files anew on each call, so they can be polled while it runs. The
 * methods that stop or reap the process share m_pid and m_ended: once it is reaped, its pid may
 * belong to another process and must not be signalled again.
 */
#include "BrantleRun.h"

#include "TraceMessages.h"
#include "X11Fixture.h"

#include "Base/Json.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

base::Result<std::unique_ptr<BrantleRun>> BrantleRun::start(const Options& options)
{
    return start(options, Call {});
}

base::Result<std::unique_ptr<BrantleRun>> BrantleRun::start(const Options& options, const Call& call)
{
    // The constructor is private, so make_unique cannot reach it. The options have to be stored
    // before logFile() and errorFile() are used below.
    std::unique_ptr<BrantleRun> run(new BrantleRun());
    run->m_options = options;
    std::error_code error;
    for (const char* sub : { "config/Brantle", "data", "runtime" })
        fs::create_directories(options.folder / sub, error);
    ::chmod((options.folder / "runtime").c_str(), 0700);
    // Written only when absent, so a later run over the same folder keeps the settings it finds.
    if (options.onboardingDone && !fs::exists(options.folder / "config" / "Brantle" / "Brantle.json"))
        std::ofstream(options.folder / "config" / "Brantle" / "Brantle.json") << "{\"onboardingDone\": true}\n";

    // Appends, so the output of an earlier run over the same folder stays; the shell's 2> below
    // empties the separate error file at each start.
    const int log = ::open(run->logFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::vector<std::string> environment {
        "XDG_CONFIG_HOME=" + (options.folder / "config").string(),
        "XDG_DATA_HOME=" + (options.folder / "data").string(),
        "XDG_RUNTIME_DIR=" + (options.folder / "runtime").string(),
        "DBUS_SESSION_BUS_ADDRESS=",
        "SESSION_MANAGER=",
        "WAYLAND_DISPLAY=",
        "XDG_SESSION_TYPE=",
        "QT_QPA_PLATFORM=xcb",
    };
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    // The shell only points standard error at the log too (or at a file of its
    // own), then becomes the program (same pid).
    std::vector<std::string> argv;
    // The first word after the script becomes $0, here the program. With errors apart, $1 is the
    // error file, and the shift drops it so that "$@" holds just the call's arguments.
    if (call.output == Call::Output::together)
        argv = { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", options.program.string() };
    else
        argv = { "/bin/sh", "-c", "e=$1; shift; exec \"$0\" \"$@\" 2>\"$e\"", options.program.string(),
            run->errorFile().string() };
    argv.insert(argv.end(), call.arguments.begin(), call.arguments.end());
    run->m_pid = spawnProcess(argv, options.display, -1, log, false, environment);
    if (log >= 0)
        ::close(log);
    // Covers a failed spawn only. If the shell starts but cannot find the program, it exits with
    // 127, which running() picks up later.
    if (run->m_pid < 0)
        return base::Error { "cannot start " + options.program.string() };
    return run;
}

BrantleRun::~BrantleRun()
{
    if (!m_ended && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::vector<std::string> BrantleRun::traced() const
{
    std::vector<std::string> messages;
    std::ifstream in(traceFile());
    for (std::string line; std::getline(in, line);) {
        if (std::string message = traceMessage(line); !message.empty())
            messages.push_back(std::move(message));
    }
    return messages;
}

std::string BrantleRun::report() const
{
    std::ifstream in(logFile());
    std::ostringstream text;
    // Not through rdbuf(): an empty output would leave `text` failed and drop the trace.
    text << std::string(std::istreambuf_iterator<char>(in), {});
    if (std::ifstream errors(errorFile()); errors)
        text << "\nstandard error:\n" << std::string(std::istreambuf_iterator<char>(errors), {});
    text << "\ntrace:\n";
    for (const std::string& line : traced())
        text << "  " << line << "\n";
    return text.str();
}

bool BrantleRun::traces(const std::string& prefix) const
{
    for (const std::string& message : traced()) {
        if (message.starts_with(prefix))
            return true;
    }
    return false;
}

std::optional<brantle::RestoreState> BrantleRun::state() const
{
    // Read and decoded only: the store's load tidies the folder (it removes
    // temporaries, copies aside what it cannot use), which would take the file
    // of a save the program has in flight.
    std::ifstream in(stateFile());
    if (!in)
        return std::nullopt;
    const auto parsed = base::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!parsed.ok())
        return std::nullopt;
    return brantle::RestoreState::fromJson(parsed.value()).asOptional();
}

// Gives 0 both for a state file that is missing or unusable and for one without configurations;
// back() needs at least one.
std::size_t BrantleRun::rememberedWindows() const
{
    const auto loaded = state();
    if (!loaded || loaded->memory.configurations().empty())
        return 0;
    return loaded->memory.entries(loaded->memory.configurations().back()).size();
}

bool BrantleRun::running()
{
    if (m_ended)
        return false;
    int status = 0;
    // Returns 0 while the process runs. Otherwise this call reaps it, so the status has to be kept
    // now; an end by signal leaves m_exitStatus empty.
    const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
    if (reaped == 0)
        return true;
    m_ended = true;
    if (reaped == m_pid && WIFEXITED(status))
        m_exitStatus = WEXITSTATUS(status);
    return false;
}

// For a process that has already ended this sends nothing and returns the status kept by
// running().
std::optional<int> BrantleRun::terminate(double seconds)
{
    if (running())
        ::kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_ended = true;
    }
    return m_exitStatus;
}

std::optional<long> BrantleRun::residentKilobytes() const
{
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        // The number starts after the six characters of the label: "VmRSS:   5120 kB" gives 5120,
        // as stol skips the blanks and stops at the unit.
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    }
    return std::nullopt;
}

std::optional<double> BrantleRun::cpuSeconds() const
{
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields start after its closing parenthesis.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Skips the parenthesis and the blank after it, so the first field read is number 3. Fields 14
    // and 15 are user and system time in clock ticks: 150 and 50 at 100 ticks a second make 2
    // seconds.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0;
    double system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            user = std::stod(field);
        if (i == 15) {
            system = std::stod(field);
            return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

} // namespace testsupport
