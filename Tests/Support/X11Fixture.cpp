/*
 * Runs a private X server, Xvfb or Xorg with the dummy driver, and a window manager on it.
 * Starting has a fixed order: private folders and environment, then the server, whose display
 * number comes back through a pipe, then the window manager with a configuration written into the
 * fixture's own home, and last a wait until it takes over probe windows. One helper forks the
 * children and ties their life to the tests', another stops and reaps them. The start, stop,
 * restart and query methods share the recorded pid, signal and display.
 */
#include "X11Fixture.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// The empty keyboard and mouse sections leave openbox without bindings of its own, so keys and
// clicks a test sends are not taken by it. The zero margins keep the full monitor area usable for
// windows.
constexpr const char* openboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><animateIconify>no</animateIconify></theme>
  <desktops><number>2</number><firstdesk>1</firstdesk></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

// False when the file could not be opened, since writing to an unopened stream sets its fail
// state. An existing file is replaced, which lets a restarted window manager get its configuration
// written again.
bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// A session bus that activates nothing: no settings daemon, no key grabber
// starts on demand behind the window manager's back.
constexpr const char* sessionBusConfig
    = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <servicedir>@SERVICES@</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// fluxbox: no toolbar or slit (they would take screen space), click focus, no
// keys, no menu, and no wallpaper setter (fbsetbg opens message windows where
// none is installed).
constexpr const char* fluxboxInit = R"(session.screen0.toolbar.visible: false
session.screen0.slit.autoHide: true
session.screen0.focusModel: ClickToFocus
session.screen0.focusNewWindows: true
session.screen0.workspaces: 2
session.screen0.windowPlacement: RowSmartPlacement
session.screen0.rootCommand:
session.screen0.allowRemoteActions: false
session.keyFile: @HOME@/.fluxbox/keys
session.appsFile: @HOME@/.fluxbox/apps
session.menuFile: @HOME@/.fluxbox/menu
session.styleOverlay: @HOME@/.fluxbox/overlay
)";

// i3: no bar, no bindings, every window floating (the program moves windows;
// tiling would place them itself); a workspace for each of the dummy driver's
// first two outputs, which goes back to its output when it returns.
constexpr const char* i3Config = R"(# i3 config file (v4)
font pango:monospace 8
focus_follows_mouse no
default_border normal 2
default_floating_border normal 2
for_window [class=".*"] floating enable
workspace 1 output DUMMY0
workspace 2 output DUMMY1
)";

// GSettings in a keyfile: click focus, no animations, four fixed workspaces, no
// edge tiling; every key-binding list is emptied after this (see gsettingsKeyfile).
constexpr const char* gsettingsBase = R"([org/gnome/desktop/wm/preferences]
focus-mode='click'
num-workspaces=4
[org/gnome/desktop/interface]
enable-animations=false
[org/gnome/mutter]
overlay-key=''
edge-tiling=false
dynamic-workspaces=false
attach-modal-dialogs=false
[org/mate/marco/general]
focus-mode='click'
num-workspaces=4
reduced-resources=true
compositing-manager=false
)";

// mutter lays the outputs out itself: the two monitors the desks use, and the
// first alone, as the test's xrandr sets them. The rates are the modes' own
// (the dummy driver's 1920x1080, the desks' cvt 2560x1440): mutter applies a
// stored layout only when they match.
std::string mutterMonitor(const char* connector, int x, int width, int height, const char* rate, bool primary)
{
    return std::string("    <logicalmonitor>\n      <x>") + std::to_string(x)
        + "</x>\n      <y>0</y>\n      <scale>1</scale>\n" + (primary ? "      <primary>yes</primary>\n" : "")
        + "      <monitor>\n        <monitorspec>\n          <connector>" + connector
        + "</connector>\n          <vendor>unknown</vendor>\n          <product>unknown</product>\n"
          "          <serial>unknown</serial>\n        </monitorspec>\n        <mode>\n          <width>"
        + std::to_string(width) + "</width>\n          <height>" + std::to_string(height)
        + "</height>\n          <rate>" + rate + "</rate>\n        </mode>\n      </monitor>\n    </logicalmonitor>\n";
}

// Two stored layouts, one for each set of connected outputs: both monitors, with the second at x =
// 1920 where the first ends, and DUMMY0 alone. mutter looks a layout up by the set that is
// connected, so detaching DUMMY1 leads it to the second entry.
std::string mutterMonitors()
{
    return "<monitors version=\"2\">\n  <configuration>\n" + mutterMonitor("DUMMY0", 0, 1920, 1080, "59.963", true)
        + mutterMonitor("DUMMY1", 1920, 2560, 1440, "59.961", false) + "  </configuration>\n  <configuration>\n"
        + mutterMonitor("DUMMY0", 0, 1920, 1080, "59.963", true) + "  </configuration>\n</monitors>\n";
}

// A name with a slash is tested as a path, any other is looked for in the PATH folders. Empty PATH
// entries are skipped.
bool installed(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" (13 characters) the first colon is at 8, giving "/usr/bin", and the
    // next search from 9 finds none, so end is clamped to 13 and gives "/bin". Then start becomes
    // 14 and the loop ends.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string replaced(std::string text, const std::string& mark, const std::string& by)
{
    // The search resumes behind the inserted text, so a replacement that contains the mark is not
    // expanded again and the loop ends.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// Each key-binding list of the schemas emptied (strings: 'disabled'), as the
// schemas installed here name them.
std::string gsettingsKeyfile(const std::string& home)
{
    std::string text = gsettingsBase;
    // The list comes from gsettings itself because key names differ between installed versions. A
    // schema that yields no lines adds nothing to the text, and so does a failure to make the
    // temporary file.
    for (const char* schema :
        { "org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings", "org.gnome.mutter.wayland.keybindings",
            "org.mate.Marco.global-keybindings", "org.mate.Marco.window-keybindings" }) {
        char listing[] = "/tmp/brantle-gsettings-XXXXXX";
        const int fd = ::mkstemp(listing);
        if (fd < 0)
            continue;
        // The output goes to a file, not a pipe, so the child can be waited for before anything is
        // read without blocking on a full pipe. The memory backend keeps stored user settings out
        // of the list, and XDG_DATA_DIRS is set back to the system's folders because privateFolder
        // points it at a private one.
        const pid_t pid = spawnProcess({ "gsettings", "list-recursively", schema }, "", -1, fd, true,
            { "HOME=" + home, "GSETTINGS_BACKEND=memory", "XDG_DATA_DIRS=/usr/local/share:/usr/share" });
        ::close(fd);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        std::ifstream in(listing);
        std::string section;
        for (std::string line; std::getline(in, line);) {
            // "org.gnome.desktop.wm.keybindings close ['<Alt>F4']"
            const std::size_t key = line.find(' ');
            // For the line above, key is the space before "close" and value the one after it. That
            // gives the group [org/gnome/desktop/wm/keybindings] and the entry close=@as [], an
            // empty string array. A line without two spaces is skipped.
            const std::size_t value = key == std::string::npos ? key : line.find(' ', key + 1);
            if (value == std::string::npos)
                continue;
            const std::string path = replaced(line.substr(0, key), ".", "/");
            // A group heading is written when the path changes, so the keys of one schema share a
            // heading.
            if (section != path) {
                section = path;
                // The MATE schema ids spell Marco with a capital, but the keyfile groups follow
                // the settings path, which is lower case.
                text += "[" + replaced(path, "org/mate/Marco", "org/mate/marco") + "]\n";
            }
            const std::string current = line.substr(value + 1);
            // The new value must have the type of the old one: a current value that starts with a
            // quote is a string and becomes 'disabled', the others become an empty array.
            text += line.substr(key + 1, value - key - 1) + "=" + (current.starts_with("'") ? "'disabled'" : "@as []")
                + "\n";
        }
        ::unlink(listing);
    }
    return text;
}

// What to run and how its environment differs from ours. The environment entries are changes for
// spawnProcess, not a whole environment, and an entry with nothing after the '=' removes that
// variable.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// How each window manager starts privately in `home`; writes its configuration.
base::Result<Launch> windowManagerLaunch(WindowManager manager, const std::string& home)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // HOME and XDG_CONFIG_HOME point into the private home, so the user's own configuration is not
    // read. The two desktop variables are empty and so are removed from the child's environment.
    std::vector<std::string> environment { "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
        // Themes, schemas and styles come from the system's data folders.
        "XDG_DATA_DIRS=/usr/local/share:/usr/share", "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION=" };
    // Puts dbus-run-session in front of the command, which gives the window manager a bus of its
    // own that ends with it. The service folder stays empty, so there is nothing to activate.
    // startWindowManager recognises these launches by their first argument.
    auto sessionBus = [&](std::vector<std::string> argv) {
        fs::create_directories(home + "/dbus-services", ignored);
        writeFile(home + "/session.conf", replaced(sessionBusConfig, "@SERVICES@", home + "/dbus-services"));
        argv.insert(argv.begin(), { "dbus-run-session", "--config-file=" + home + "/session.conf", "--" });
        return argv;
    };
    switch (manager) {
    case WindowManager::none:
        return base::Error { "no window manager to start" };
    case WindowManager::openbox: {
        const std::string config = home + "/openbox-rc.xml";
        if (!writeFile(config, openboxConfig))
            return base::Error { "cannot write the openbox configuration" };
        return Launch { { "openbox", "--config-file", config, "--sm-disable" }, environment };
    }
    case WindowManager::fluxbox: {
        fs::create_directories(home + "/.fluxbox", ignored);
        const bool written = writeFile(home + "/.fluxbox/init", replaced(fluxboxInit, "@HOME@", home))
            && writeFile(home + "/.fluxbox/keys", "") && writeFile(home + "/.fluxbox/apps", "")
            && writeFile(home + "/.fluxbox/menu", "[begin] (fluxbox)\n[end]\n")
            && writeFile(home + "/.fluxbox/overlay", "background: none\n");
        // fbsetbg from the path does nothing.
        fs::create_directories(home + "/bin", ignored);
        const bool shim = writeFile(home + "/bin/fbsetbg", "#!/bin/sh\nexit 0\n");
        ::chmod((home + "/bin/fbsetbg").c_str(), 0755);
        if (!written || !shim)
            return base::Error { "cannot write the fluxbox configuration" };
        const char* path = std::getenv("PATH");
        // This PATH is for the programs fluxbox starts. fluxbox itself is looked up by execvpe
        // through the PATH of the test process.
        environment.push_back("PATH=" + home + "/bin:" + (path ? path : "/usr/bin:/bin"));
        return Launch { { "fluxbox", "-rc", home + "/.fluxbox/init" }, environment };
    }
    case WindowManager::xfwm4:
        return Launch { sessionBus({ "xfwm4", "--compositor=off", "--sm-client-disable" }), environment };
    case WindowManager::marco:
    case WindowManager::mutter: {
        // Marco and mutter both read GSettings, so they share the keyfile. The keyfile backend
        // looks for it at this place under XDG_CONFIG_HOME, and GSETTINGS_BACKEND selects that
        // backend.
        fs::create_directories(home + "/.config/glib-2.0/settings", ignored);
        if (!writeFile(home + "/.config/glib-2.0/settings/keyfile", gsettingsKeyfile(home)))
            return base::Error { "cannot write the settings" };
        environment.push_back("GSETTINGS_BACKEND=keyfile");
        environment.push_back("NO_AT_BRIDGE=1");
        if (manager == WindowManager::marco)
            return Launch { sessionBus({ "marco", "--sm-disable", "--no-composite", "--no-keybindings" }),
                environment };
        // Written before mutter starts, as mutter reads its stored layouts from the configuration
        // folder.
        if (!writeFile(home + "/.config/monitors.xml", mutterMonitors()))
            return base::Error { "cannot write the monitor layout" };
        return Launch { sessionBus({ "mutter", "--x11", "--sm-disable" }), environment };
    }
    case WindowManager::i3:
        fs::create_directories(home + "/.config/i3", ignored);
        if (!writeFile(home + "/.config/i3/config", i3Config))
            return base::Error { "cannot write the i3 configuration" };
        return Launch { { "i3", "-c", home + "/.config/i3/config" }, environment };
    }
    return base::Error { "unknown window manager" };
}

// The options' width and height become the Virtual size, the area the outputs must fit into. Two
// monitors side by side, 1920 x 1080 and 2560 x 1440, need at least 4480 x 1440.
std::string xorgConfig(const X11ServerOptions& options)
{
    // The dummy driver makes outputs DUMMY0..DUMMY15; only DUMMY0 starts on.
    return "Section \"ServerFlags\"\n"
           "  Option \"DontVTSwitch\" \"true\"\n"
           "  Option \"AutoAddDevices\" \"false\"\n"
           "  Option \"AutoEnableDevices\" \"false\"\n"
           "EndSection\n"
           "Section \"Device\"\n"
           "  Identifier \"dummy\"\n"
           "  Driver \"dummy\"\n"
           "  VideoRam 256000\n"
           "EndSection\n"
           "Section \"Monitor\"\n"
           "  Identifier \"monitor\"\n"
           "  HorizSync 5.0-1000.0\n"
           "  VertRefresh 5.0-200.0\n"
           "EndSection\n"
           "Section \"Screen\"\n"
           "  Identifier \"screen\"\n"
           "  Device \"dummy\"\n"
           "  Monitor \"monitor\"\n"
           "  DefaultDepth 24\n"
           "  SubSection \"Display\"\n"
           "    Depth 24\n"
           "    Modes \"1920x1080\"\n"
           "    Virtual "
        + std::to_string(options.width) + " " + std::to_string(options.height)
        + "\n"
          "  EndSubSection\n"
          "EndSection\n";
}

// Waits for a child without blocking past `seconds`; true when it was reaped.
bool reap(pid_t pid, double seconds, int* status = nullptr)
{
    // The child is tested before the deadline, so a wait of 0 seconds is one check that does not
    // block. reapWindowManager relies on that.
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int s = 0;
        const pid_t r = ::waitpid(pid, &s, WNOHANG);
        if (r == pid) {
            if (status)
                *status = s;
            return true;
        }
        // status is left as the caller set it here, so callers start it at a value that makes
        // sense without an exit status.
        if (r < 0)
            return true; // not our child any more
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// xcb_connect returns an object even when the connection failed, and that too must be released
// with xcb_disconnect.
struct XcbDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDeleter>;

// The 0 asks the server to create the atom when it does not exist yet, so a name can be looked up
// before the window manager has used it. A failed request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    auto* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
    std::free(reply);
    return atom;
}

// Reads one 32-bit unit of a property of type WINDOW. A property that is not set comes back with
// format 0, so the format and length are checked before the value is read. The value is copied out
// before the reply is freed.
std::optional<xcb_window_t> windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<xcb_window_t> result;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        result = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return result;
}

// A window starts as a child of the root, and a reparenting window manager moves it into a frame
// when it takes it over. A window that cannot be queried counts as not taken over.
bool hasParentOtherThanRoot(xcb_connection_t* c, xcb_window_t w, xcb_window_t root)
{
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    const bool reparented = tree && tree->parent != root;
    std::free(tree);
    return reparented;
}

} // namespace

// For the window managers started under a session bus this name is also the program
// startWindowManager looks for, so it must match the executable.
std::string_view nameOf(WindowManager manager)
{
    switch (manager) {
    case WindowManager::none:
        return "none";
    case WindowManager::openbox:
        return "openbox";
    case WindowManager::fluxbox:
        return "fluxbox";
    case WindowManager::xfwm4:
        return "xfwm4";
    case WindowManager::marco:
        return "marco";
    case WindowManager::mutter:
        return "mutter";
    case WindowManager::i3:
        return "i3";
    }
    return "?";
}

// none is left out, so a loop over these gets real window managers and windowManagerNamed("none")
// finds nothing. The array is static because the span refers to it after the return.
std::span<const WindowManager> windowManagers()
{
    static constexpr WindowManager all[] = { WindowManager::openbox, WindowManager::fluxbox, WindowManager::xfwm4,
        WindowManager::marco, WindowManager::mutter, WindowManager::i3 };
    return all;
}

std::optional<WindowManager> windowManagerNamed(std::string_view name)
{
    for (const WindowManager manager : windowManagers()) {
        if (nameOf(manager) == name)
            return manager;
    }
    return std::nullopt;
}

// Returns what arrived up to the deadline or the end of the stream: perhaps an incomplete line or
// an empty string, and the newline is kept when it came. Callers must check the text themselves.
std::string readLine(int fd, double seconds)
{
    std::string line;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p { fd, POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of stream means every write end is closed. For a server that dies at start this ends
        // the wait long before the deadline.
        if (n <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
}

// The first call also changes this process's environment, so it has to come before children are
// started, which copy that environment. X11Fixture::start calls it before the server for this
// reason. An empty result means the folder could not be made.
const std::string& privateFolder()
{
    // One set of folders for the whole process: every server and the code under
    // test see the same environment. Removed when the process ends normally.
    struct Folders {
        std::string root;
        Folders()
        {
            char folder[] = "/tmp/brantle-xdg-XXXXXX";
            if (!::mkdtemp(folder))
                return;
            root = folder;
            for (const char* sub : { "config", "data/applications", "runtime", "share/applications" })
                std::filesystem::create_directories(root + "/" + sub);
            ::chmod((root + "/runtime").c_str(), 0700);
            ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        }
        ~Folders()
        {
            std::error_code ignored;
            if (!root.empty())
                std::filesystem::remove_all(root, ignored);
        }
    };
    static Folders folders;
    return folders.root;
}

// Returns the child's pid, or -1 when argv is empty or the fork failed. A program that cannot be
// executed still gives a pid, and its child then exits with 127. keepFd stays open in the child
// under the same number.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::string& display, int keepFd, int stdoutFd,
    bool quiet, const std::vector<std::string>& environment)
{
    if (argv.empty())
        return -1;
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> env;
    // DISPLAY is overridden in every case, so a child without a display of its own does not reach
    // the desktop the tests run on.
    std::vector<std::string> overrides = environment;
    if (!display.empty())
        overrides.push_back("DISPLAY=" + display);
    else
        overrides.push_back("DISPLAY=");
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool overridden = std::any_of(overrides.begin(), overrides.end(), [&](const std::string& o) {
            // Names are compared with their '=': "HOME=/root" and an override "HOME=/tmp/x" both
            // reduce to "HOME=", so the inherited entry is dropped. An entry without '=' reduces
            // to nothing and is kept.
            return entry.substr(0, entry.find('=') + 1) == std::string_view(o).substr(0, o.find('=') + 1);
        });
        if (!overridden)
            env.emplace_back(entry);
    }
    for (const std::string& o : overrides) {
        // An override that ends in '=' has done its work by hiding the inherited entry, and adds
        // none.
        if (o.back() != '=')
            env.push_back(o);
    }
    // These pointers refer into the strings of env, so they are taken after env is complete; a
    // later push_back could move the strings.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    // Taken before the fork so that the child can tell whether its parent has already gone.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come and the child would
    // live on, so it ends itself. The signal is tied to the thread that forked: when that thread
    // ends, the child is killed. _exit leaves out static destructors, which would remove the
    // parent's private folders.
    if (::getppid() != parent)
        ::_exit(126);
    ::setpgid(0, 0);
    // Our pipes are made close-on-exec, so the flag is cleared for this one descriptor. The other
    // pipe end still closes at exec.
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, 0);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        // dup2 makes a copy without the close-on-exec flag, so a pipe end passed here survives as
        // standard output. With neither a descriptor nor quiet, the output goes where the tests'
        // output goes.
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        else if (quiet)
            ::dup2(devNull, STDOUT_FILENO);
        if (quiet)
            ::dup2(devNull, STDERR_FILENO);
    }
    ::execvpe(argp[0], argp.data(), envp.data());
    ::_exit(127);
}

void stopProcess(pid_t pid, double graceSeconds, Group group)
{
    // Zero or a negative number has a special meaning for kill and could reach other processes, so
    // a pid that was not started or is already cleared stops here.
    if (pid <= 0)
        return;
    // A negative target is a process group. It works because spawnProcess makes each child the
    // leader of its own group, whose number is the child's pid.
    const pid_t target = group == Group::whole ? -pid : pid;
    ::kill(target, SIGTERM);
    if (!reap(pid, graceSeconds)) {
        ::kill(target, SIGKILL);
        reap(pid, 5.0);
    } else if (group == Group::whole) {
        // The leader went first; what it started may still be on its way out.
        ::kill(target, SIGKILL);
    }
}

base::Result<std::unique_ptr<X11Fixture>> X11Fixture::start(const X11ServerOptions& options)
{
    // The object exists before anything is started, so each early return below runs the
    // destructor, which stops what did start and removes the folder.
    std::unique_ptr<X11Fixture> fixture(new X11Fixture());
    fixture->m_options = options;

    char folder[] = "/tmp/brantle-x11-XXXXXX";
    if (!::mkdtemp(folder) || privateFolder().empty())
        return base::Error { "cannot make a private folder" };
    fixture->m_folder = folder;

    // The server comes first because it sets m_display, which the window manager and the probe
    // connection need.
    if (auto status = fixture->startServer(); !status)
        return base::Error { status.error() };
    if (options.runs() != WindowManager::none) {
        if (auto status = fixture->startWindowManager(); !status)
            return base::Error { status.error() };
        if (auto status = fixture->waitUntilManaging(); !status)
            return base::Error { status.error() };
    }
    return fixture;
}

X11Fixture* X11Fixture::shared(std::string* failure)
{
    static std::unique_ptr<X11Fixture> fixture;
    static std::string why;
    // One attempt for the whole process: a failure is remembered in why, so later calls return
    // null at once and do not wait for another start. After a success the failure text is empty.
    if (!fixture && why.empty()) {
        auto started = start({});
        if (started.ok())
            fixture = std::move(started).value();
        else
            why = "the X server for this test binary did not start: " + started.error();
    }
    if (failure)
        *failure = why;
    return fixture.get();
}

X11Fixture::~X11Fixture()
{
    // The window manager stops while its server still runs, and the folder goes last because both
    // have files in it.
    stopProcess(m_wm, 2.0, Group::whole);
    stopProcess(m_server);
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

base::Status X11Fixture::startServer()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return base::Error { "cannot make a pipe" };
    // The descriptor keeps its number across fork and exec, so this text names the same pipe end
    // in the server.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv;
    if (m_options.server == X11ServerOptions::Server::xvfb) {
        argv = { "Xvfb", "-displayfd", fd, "-noreset", "-nolisten", "tcp", "-screen", "0",
            std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24" };
    } else {
        const std::string config = m_folder + "/xorg.conf";
        if (!writeFile(config, xorgConfig(m_options)))
            return base::Error { "cannot write the Xorg configuration" };
        const char* installed = "/usr/lib/xorg/Xorg";
        argv = { ::access(installed, X_OK) == 0 ? installed : "Xorg", "-config", config, "-noreset", "-nolisten", "tcp",
            "-displayfd", fd, "-novtswitch", "-sharevts", "-logfile", m_folder + "/xorg.log", "-extension", "GLX" };
    }
    // Our copy of the write end is closed right after this. Otherwise readLine would not see the
    // end of the stream when the server exits without reporting a display.
    m_server = spawnProcess(argv, "", fds[1]);
    ::close(fds[1]);
    if (m_server < 0) {
        ::close(fds[0]);
        return base::Error { "cannot start " + argv[0] };
    }
    // The server writes its display number once it accepts connections.
    std::string number = readLine(fds[0], 20.0);
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    // "5\n" has become "5" by now and gives the display ":5". A timeout or an early exit leaves
    // the text empty and fails here; m_server is already set, so the destructor stops a server
    // that is merely late.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return base::Error { argv[0] + " did not report a display" };
    m_display = ":" + number;
    return base::success();
}

// The same folder on each call, so a restarted or replacing window manager shares the home of the
// first one.
std::string X11Fixture::home()
{
    const std::string home = m_folder + "/home";
    std::error_code ignored;
    std::filesystem::create_directories(home + "/.config", ignored);
    return home;
}

base::Status X11Fixture::startWindowManager()
{
    const WindowManager manager = m_options.runs();
    const std::string name(nameOf(manager));
    auto launch = windowManagerLaunch(manager, home());
    if (!launch.ok())
        return base::Error { launch.error() };
    // Under a session bus the first argument is dbus-run-session, so for xfwm4 both "xfwm4" and
    // "dbus-run-session" are looked up, while for i3 "i3" is enough. Without this check a missing
    // program would show up later as an exit at start.
    const std::string program = launch.value().argv.front() == "dbus-run-session" ? name : launch.value().argv.front();
    if (!installed(program) || (launch.value().argv.front() == "dbus-run-session" && !installed("dbus-run-session")))
        return base::Error { name + " is not installed (scripts/install-deps installs it)" };
    m_wm = spawnProcess(launch.value().argv, m_display, -1, -1, true, launch.value().environment);
    m_wmUnderSessionBus = launch.value().argv.front() == "dbus-run-session";
    m_wmSignal.reset();
    if (m_wm < 0)
        return base::Error { "cannot start " + name };
    return base::success();
}

// True when the window manager has ended, which also clears m_wm and records the signal that
// killed it. A normal exit leaves m_wmSignal as it was.
bool X11Fixture::reapWindowManager()
{
    int status = 0;
    if (!reap(m_wm, 0, &status))
        return false;
    m_wm = -1;
    // dbus-run-session passes on the death of its program as exit status 128 plus the signal: 139
    // gives 11, SIGSEGV. Without the bus the wait status itself names the signal.
    if (WIFSIGNALED(status))
        m_wmSignal = WTERMSIG(status);
    else if (m_wmUnderSessionBus && WIFEXITED(status) && WEXITSTATUS(status) > 128)
        m_wmSignal = WEXITSTATUS(status) - 128;
    return true;
}

bool X11Fixture::windowManagerRunning()
{
    // The test for a positive pid must come first, since waitpid with -1 would reap some other
    // child.
    return m_wm > 0 && !reapWindowManager();
}

std::optional<int> X11Fixture::windowManagerSignal()
{
    // Called for its side effect: a window manager that has just died is reaped here, which fills
    // in m_wmSignal.
    windowManagerRunning();
    return m_wmSignal;
}

void X11Fixture::stopWindowManager()
{
    // The whole group: a session bus and the window manager under it go too.
    stopProcess(m_wm, 2.0, Group::whole);
    m_wm = -1;
    // A deliberate stop is not reported as a death by signal. stopProcess reaps the process
    // itself, so its SIGTERM is not recorded either.
    m_wmSignal.reset();
}

base::Status X11Fixture::restartWindowManager()
{
    // The server and its clients stay, so windows that were open are there for the new window
    // manager. With none configured, stopping is all that happens.
    stopWindowManager();
    if (m_options.runs() == WindowManager::none)
        return base::success();
    if (auto status = startWindowManager(); !status)
        return status;
    return waitUntilManaging();
}

base::Status X11Fixture::replaceWindowManager()
{
    if (m_options.runs() != WindowManager::openbox)
        return base::Error { "only openbox takes over from a running window manager here" };
    auto launch = windowManagerLaunch(WindowManager::openbox, home());
    if (!launch.ok())
        return base::Error { launch.error() };
    std::vector<std::string> argv = launch.value().argv;
    // The option goes behind the program name: openbox --replace --config-file and so on.
    argv.insert(argv.begin() + 1, "--replace");
    const pid_t replacement = spawnProcess(argv, m_display, -1, -1, true, launch.value().environment);
    if (replacement < 0)
        return base::Error { "cannot start openbox" };
    // m_wm names the new process from here on, so the destructor stops that one whatever happens
    // next. The old pid lives on in first, and this method has to see it end.
    const pid_t first = std::exchange(m_wm, replacement);
    // The first one leaves once the second holds the manager selection; until
    // then a probe window could be managed by the first.
    if (first > 0 && !reap(first, 5)) {
        stopProcess(first, 2.0, Group::whole);
        return base::Error { "the running openbox did not leave" };
    }
    return waitUntilManaging();
}

base::Status X11Fixture::waitUntilManaging()
{
    XcbConnection c(xcb_connect(m_display.c_str(), nullptr));
    if (xcb_connection_has_error(c.get()))
        return base::Error { "cannot connect to " + m_display };
    // The screen data belongs to the connection, so the pointer is valid as long as c is.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    const xcb_atom_t check = intern(c.get(), "_NET_SUPPORTING_WM_CHECK");
    // One deadline for both loops: time spent waiting for the announcement is taken from the time
    // left for the probes.
    const auto until = Clock::now() + std::chrono::seconds(20);

    // The window manager announces itself before it manages windows: wait for
    // the announcement, then for a probe window to be taken over, mapping it
    // again when it was missed. Two probes: fluxbox sometimes left the first
    // window after a single managed probe unmanaged.
    while (!windowProperty(c.get(), screen->root, check)) {
        // An exit is reported at once, without waiting for the deadline.
        if (reapWindowManager())
            return base::Error { std::string(nameOf(m_options.runs())) + " exited at start" };
        if (Clock::now() >= until)
            return base::Error { std::string(nameOf(m_options.runs())) + " did not announce itself" };
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The probes decide, because the announcement is a root window property and may have been left
    // there by an earlier window manager that was killed. The count is not reset by a missed
    // probe, so the two need not follow each other.
    int managedProbes = 0;
    while (Clock::now() < until) {
        if (!windowManagerRunning())
            return base::Error { std::string(nameOf(m_options.runs())) + " exited at start" };
        const xcb_window_t probe = xcb_generate_id(c.get());
        // No attributes are set, so override-redirect stays off. With it on, the map request would
        // bypass the window manager and the probe would not be taken over.
        xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c.get(), probe);
        xcb_flush(c.get());
        // Each probe gets 100 ms, looked at about every 5 ms, before it is destroyed and a new one
        // mapped.
        const auto attemptUntil = Clock::now() + std::chrono::milliseconds(100);
        bool managed = false;
        while (!managed && Clock::now() < attemptUntil) {
            managed = hasParentOtherThanRoot(c.get(), probe, screen->root);
            if (!managed)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        xcb_destroy_window(c.get(), probe);
        xcb_flush(c.get());
        if (managed && ++managedProbes == 2) {
            // Waiting for this reply is a round trip: the server handles a connection's requests
            // in order, so the last probe is destroyed before the caller goes on.
            free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
            return base::success();
        }
    }
    return base::Error { std::string(nameOf(m_options.runs())) + " did not manage a probe window" };
}

// Returns the program's exit status, for example 3 for exit(3), and 127 when it could not be
// executed. The result is -1 when it could not be started, was killed by a signal or did not end
// in time. Output is appended to what the string already holds.
int X11Fixture::run(const std::vector<std::string>& argv, std::string* output) const
{
    int fds[2] = { -1, -1 };
    if (output && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    // Without an output string both output streams are silenced. With one, standard output goes to
    // the pipe and error messages stay visible.
    const pid_t pid = spawnProcess(argv, m_display, -1, output ? fds[1] : -1, output == nullptr);
    // While we held the write end open, the read loop would not see the end of the stream.
    if (output)
        ::close(fds[1]);
    if (pid < 0) {
        if (output)
            ::close(fds[0]);
        return -1;
    }
    // The pipe is drained before the child is waited for, because a child that fills the pipe
    // would block and not exit.
    if (output) {
        char buffer[4096];
        for (;;) {
            pollfd p { fds[0], POLLIN, 0 };
            // The 20 seconds count from the last output, not from the start, so a slow program
            // that keeps writing is read to its end.
            if (::poll(&p, 1, 20000) <= 0)
                break;
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            output->append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
    }
    int status = 0;
    // The exit has a limit of its own, since a program can close its output and still run on.
    if (!reap(pid, 20.0, &status)) {
        stopProcess(pid, 0.5);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
