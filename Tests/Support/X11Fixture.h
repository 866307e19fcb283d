#pragma once
// A private X server with a window manager, for tests that need a real desktop.
//
// How to use it (one server per test binary keeps the suite fast):
//  - Register the binary with add_test (not gtest_discover_tests, which would
//    start a server per test) and link X11TestSupport.
//  - In each test's SetUp call `testsupport::X11Fixture::shared(&failure)`:
//    the first call starts Xvfb + openbox, later calls return the same server;
//    it is killed when the binary exits, also after a crash (the children die
//    with the test process). When it returns null, FAIL the test with the
//    reason (ASSERT_NE(fixture, nullptr) << failure): tests never skip for want
//    of a server.
//  - Talk to the server through `display()`; make windows with a TestClient
//    (X11TestClient.h) and close it at the end of the test, so the next test
//    finds an empty desktop. A test that changes the monitors puts them back.
//  - Run the usual tools against it with `run({"xrandr", ...})`.
//  - For real RandR outputs that attach and detach, start a server of its own
//    with Server::xorgDummy (Xorg's dummy video driver: outputs DUMMY0 to
//    DUMMY15, DUMMY0 on at `width` x `height`; the others off until a test
//    gives them a mode). It takes about a second more than Xvfb.
//
//  - Another window manager (X11ServerOptions::windowManager) starts with a
//    private home of its own (HOME, XDG_CONFIG_HOME under `folder()`), a
//    configuration without key bindings that could take the program's
//    shortcuts, and, where it wants one, a private session bus of its own
//    (dbus-run-session with no services to activate). A window manager that is
//    not installed or does not start fails the fixture: it is never skipped.
//
// The first fixture gives the test process private XDG folders (config, data,
// runtime, and data dirs with an empty applications folder) through the
// environment, shared by every server of the process, so code under test never
// reads or writes the user's files.

#include "Base/Result.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The window managers the fixture can start (none: a bare server).
enum class WindowManager { none, openbox, fluxbox, xfwm4, marco, mutter, i3 };

// "openbox", "fluxbox", ... ("none" for none).
std::string_view nameOf(WindowManager manager);
// Every window manager the fixture starts, openbox first.
std::span<const WindowManager> windowManagers();
// The window manager of that name; none for a name it does not know.
std::optional<WindowManager> windowManagerNamed(std::string_view name);

// The root of this process's private XDG folders (config, data, runtime, and
// share as the only data dir, each with an empty applications folder where it
// applies), made and exported to the environment on first use; empty when it
// could not be made.
const std::string& privateFolder();

struct X11ServerOptions {
    enum class Server { xvfb, xorgDummy };
    Server server = Server::xvfb;
    // The framebuffer: Xvfb cannot grow past it; for the dummy driver, the
    // largest virtual screen.
    int width = 4480;
    int height = 1440;
    // Whether a window manager runs, and which (WindowManager::none: none).
    bool windowManager = true;
    WindowManager manager = WindowManager::openbox;
    WindowManager runs() const { return windowManager ? manager : WindowManager::none; }
};

class X11Fixture {
public:
    static base::Result<std::unique_ptr<X11Fixture>> start(const X11ServerOptions& options);
    // The binary's Xvfb + openbox server, started on first use; null, with the
    // reason in `failure`, when it cannot start (the caller fails its test).
    static X11Fixture* shared(std::string* failure = nullptr);
    ~X11Fixture();
    X11Fixture(const X11Fixture&) = delete;
    X11Fixture& operator=(const X11Fixture&) = delete;

    const std::string& display() const { return m_display; }
    const X11ServerOptions& options() const { return m_options; }
    // This server's own folder (its configuration and logs).
    const std::string& folder() const { return m_folder; }
    // The process's $XDG_DATA_HOME and its one $XDG_DATA_DIRS entry.
    std::string dataHome() const { return privateFolder() + "/data"; }
    std::string dataDir() const { return privateFolder() + "/share"; }
    pid_t windowManagerPid() const { return m_wm; }
    // Whether the window manager's process (or its session bus launcher) still runs.
    bool windowManagerRunning();
    // The signal that ended the window manager (a crash, or a kill from outside
    // the fixture); none while it runs, when it exited by itself or was stopped
    // by stopWindowManager. A session bus launcher exits with 128 + the signal
    // that ended the window manager under it: that counts as the signal.
    std::optional<int> windowManagerSignal();
    // Stops the window manager (and its session bus) and waits until it is gone.
    void stopWindowManager();
    // Starts the options' window manager again (after stopWindowManager) and
    // waits until it manages windows.
    base::Status restartWindowManager();
    // Starts a second openbox that takes over from the running one (--replace),
    // started as the first was (its home, configuration and environment), and
    // returns once the first has left and the second manages windows; from then
    // on the second is this server's window manager. Openbox only.
    base::Status replaceWindowManager();

    // Runs a program against this server and waits up to 20 s for it; its exit
    // status (-1 when it could not run or was killed). `output` gets its stdout.
    int run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

private:
    X11Fixture() = default;
    base::Status startServer();
    base::Status startWindowManager();
    base::Status waitUntilManaging();
    // Reaps the window manager when it has ended, keeping the signal that ended
    // it; true when it has ended.
    bool reapWindowManager();
    // The private home the window manager runs in, made on first use.
    std::string home();

    X11ServerOptions m_options;
    std::string m_folder;
    std::string m_display;
    pid_t m_server = -1;
    pid_t m_wm = -1;
    bool m_wmUnderSessionBus = false;
    std::optional<int> m_wmSignal;
};

// Starts `argv` with `DISPLAY=display` and the `environment` entries
// ("NAME=value"; "NAME=" removes it) over this process's environment; the child
// is killed when the calling thread's process dies. -1 when it cannot start.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1, int stdoutFd = -1,
    bool quiet = true, const std::vector<std::string>& environment = {});
// Reads from `fd` until a line feed, the end or `seconds` pass.
std::string readLine(int fd, double seconds);
// SIGTERM, then SIGKILL after `graceSeconds`; reaps the child. With
// `Group::whole` the child's whole process group (spawnProcess makes each child
// the leader of its own) gets the signals: what it started stops too.
enum class Group { leaderOnly, whole };
void stopProcess(pid_t pid, double graceSeconds = 2.0, Group group = Group::leaderOnly);

} // namespace testsupport
