#pragma once
// The restore controller as the program runs it, over the real X11 backend: a
// private X server with a window manager (openbox unless asked) and two monitors, test-client windows in
// processes of their own, the Qt main loop, the scan queue's thread and the
// system clock. The second monitor is a real RandR output of Xorg's dummy
// driver where that driver is installed (it really detaches), else an Xvfb
// monitor. Shared by the end-to-end test and the restore benchmark.
//
// Main thread only; a QCoreApplication must exist. Frames are the program's:
// outer frames, top-left, relative to the primary monitor.

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/App/Restore/Restorer.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/Trace.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/LoginItems.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"
#include "Platform/Qt/ThreadQueue.h"
#include "Platform/Session.h"
#include "Platform/X11/X11Desktop.h"

#include "TraceMessages.h"
#include "X11EdidHelpers.h"
#include "X11Fixture.h"
#include "X11TestClient.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace endtoend {

using base::Rect;

// The session service where no bus answers (containers, CI): nothing fires.
class QuietSession final : public platform::Session {
public:
    platform::SessionInfo currentSession() override { return {}; }
};

// Launch at login is never touched by the restore controller.
class NoLoginItems final : public platform::LoginItems {
public:
    Status status() override { return Status::notRegistered; }
    base::Status registerItem() override { return base::Error { "not here" }; }
    base::Status unregisterItem() override { return base::success(); }
    void openSettings() override { }
};

// Turns the Qt event loop until `done` holds or `seconds` pass; whether it held.
inline bool waitUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Within `slack` points in x, y, width and height.
inline bool near(const Rect& a, const Rect& b, double slack)
{
    return std::abs(a.minX() - b.minX()) <= slack && std::abs(a.minY() - b.minY()) <= slack
        && std::abs(a.width() - b.width()) <= slack && std::abs(a.height() - b.height()) <= slack;
}

// Lines, one a line, for a failure message.
inline std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class RestoreDesk {
public:
    static constexpr int primaryWidth = 1920;
    static constexpr int primaryHeight = 1080;
    static constexpr int secondWidth = 2560;
    static constexpr int secondHeight = 1440;

    enum class Layout {
        // The primary monitor at the root origin and the second one right of it.
        secondRight,
        // The second monitor at the root origin and the primary right of it.
        // When the second goes, the primary moves to the root origin (as the
        // desktop's display settings do it), and the window manager keeps
        // every window's root coordinates.
        secondLeft,
    };

    // What the monitors say of themselves.
    enum class Edids {
        none, // nothing: their ids come from their connectors
        // One EDID, serial and all, on both, as two monitors of one model can
        // report it (only with the dummy driver's outputs).
        twins,
    };

    static bool dummyDriverInstalled()
    {
        for (const char* folder : { "/usr/lib/xorg/modules/drivers", "/usr/lib64/xorg/modules/drivers",
                 "/usr/local/lib/xorg/modules/drivers" })
            if (std::filesystem::exists(std::filesystem::path(folder) / "dummy_drv.so"))
                return true;
        return false;
    }

    // A server with both monitors attached and `windows` windows, half on
    // each monitor, window i belonging to application i % `apps` (at most
    // five); the controller made but not started. Null with the reason in
    // `failure` when something could not start.
    static std::unique_ptr<RestoreDesk> open(int windows, std::string* failure, int apps = 2,
        Layout layout = Layout::secondRight, Edids edids = Edids::none,
        testsupport::WindowManager manager = testsupport::WindowManager::openbox)
    {
        std::unique_ptr<RestoreDesk> desk(new RestoreDesk());
        desk->m_layout = layout;
        desk->m_edids = edids;
        desk->m_manager = manager;
        if (const std::string why = desk->setUp(windows, apps); !why.empty()) {
            *failure = why;
            return nullptr;
        }
        return desk;
    }

    ~RestoreDesk()
    {
        restorer.reset();
        // A scan still running uses the services below: let it end first.
        m_queue.sync([] {});
        QCoreApplication::processEvents();
        clients.clear();
    }

    bool realOutputs() const { return m_dummy; }
    platform::x11::X11Desktop& x11() { return *m_x11; }
    testsupport::X11Fixture& server() { return *m_server; }

    std::string key() { return brantle::DisplaySetup::current(m_x11->screens()).key(); }

    bool detachSecond()
    {
        const int before = m_changes;
        int status = 0;
        if (m_layout == Layout::secondRight)
            status = m_dummy ? m_server->run({ "xrandr", "--output", "DUMMY1", "--off" })
                             : m_server->run({ "xrandr", "--delmonitor", "B" });
        else
            status = m_dummy
                ? m_server->run({ "xrandr", "--output", "DUMMY1", "--off", "--output", "DUMMY0", "--pos", "0x0" })
                : m_server->run(
                    { "xrandr", "--delmonitor", "B", "--setmonitor", "*A", "1920/500x1080/280+0+0", "screen" });
        return status == 0
            && waitUntil([&] { return m_changes > before && m_x11->screens().screens().size() == 1; }, 10);
    }
    bool attachSecond()
    {
        const int before = m_changes;
        const int status = attachCommand();
        return status == 0
            && waitUntil([&] { return m_changes > before && m_x11->screens().screens().size() == 2; }, 10);
    }

    platform::ElementRef element(std::size_t window) const
    {
        return platform::ElementRef::window(base::ProcessId { clients[window]->pid() }, clients[window]->window());
    }
    std::optional<Rect> frame(std::size_t window)
    {
        platform::Accessibility& ax = m_x11->accessibility();
        const auto position = ax.copy(element(window), platform::AXAttribute::position).value.point();
        const auto size = ax.copy(element(window), platform::AXAttribute::size).value.size();
        if (!position || !size)
            return std::nullopt;
        return Rect(*position, *size);
    }
    // Moves a window as a script would, and waits until it is there.
    bool place(std::size_t window, const Rect& to)
    {
        platform::Accessibility& ax = m_x11->accessibility();
        ax.set(element(window), platform::AXAttribute::size, to.size);
        ax.set(element(window), platform::AXAttribute::position, to.origin);
        ax.set(element(window), platform::AXAttribute::size, to.size);
        return waitUntil(
            [&] {
                const auto now = frame(window);
                return now && near(*now, to, 0);
            },
            5);
    }

    // Waits up to 5 s for the window to lie within 2 points of `to`.
    bool settlesAt(std::size_t window, const Rect& to)
    {
        return waitUntil(
            [&] {
                const auto now = frame(window);
                return now && near(*now, to, 2);
            },
            5);
    }

    // The display memory as the controller last wrote it to the state file
    // (a couple of seconds after it learns).
    velmor::DisplayMemory savedMemory() const
    {
        return brantle::RestoreStore(m_folder + "/state.json").load().state.memory;
    }

    // The controller's trace messages, without time stamps.
    std::vector<std::string> traced() const
    {
        std::vector<std::string> messages;
        std::ifstream in(m_trace->url());
        std::string line;
        while (std::getline(in, line))
            if (std::string message = traceMessage(line); !message.empty())
                messages.push_back(std::move(message));
        return messages;
    }
    bool traces(const std::string& prefix) const
    {
        for (const std::string& line : traced())
            if (line.starts_with(prefix))
                return true;
        return false;
    }

    // Where each window was put when the desk was made.
    std::vector<Rect> homes;
    std::vector<std::unique_ptr<testsupport::TestClientProcess>> clients;
    // The desk restores in the mode "Automatic": nothing asks its prompt.
    struct UnaskedPrompt final : brantle::RestorePrompt {
        void ask(int, const std::string&, Answer) override { }
    } prompt;
    std::shared_ptr<brantle::Restorer> restorer;

    // The settings of the desk's controllers.
    brantle::Prefs& prefs() { return *m_prefs; }
    // An organize controller over the desk, beside its restore controller.
    std::shared_ptr<brantle::Organizer> organizer()
    {
        return brantle::Organizer::create(
            { m_clock, m_loop, m_x11->pointer(), m_x11->screens(), m_x11->workspace(), m_x11->windowServer(),
                *m_backoff, *m_trace, *m_prefs, *m_list, *m_writes, *m_stateFile },
            restorer);
    }

private:
    RestoreDesk() = default;

    std::string setUp(int windows, int apps)
    {
        static const char* const names[] = { "MailTest", "NotesTest", "CalendarTest", "PhotosTest", "MusicTest" };
        if (apps < 1 || apps > static_cast<int>(std::size(names)))
            return "no names for " + std::to_string(apps) + " applications";
        m_dummy = dummyDriverInstalled();
        testsupport::X11ServerOptions options;
        options.server
            = m_dummy ? testsupport::X11ServerOptions::Server::xorgDummy : testsupport::X11ServerOptions::Server::xvfb;
        options.width = primaryWidth + secondWidth;
        options.height = secondHeight;
        options.manager = m_manager;
        auto started = testsupport::X11Fixture::start(options);
        if (!started.ok())
            return "the X server did not start: " + started.error();
        m_server = std::move(started).value();
        if (!addMonitors())
            return "the monitors could not be set up";
        if (const std::string why = setEdids(); !why.empty())
            return why;

        auto opened = platform::x11::X11Desktop::open(m_server->display());
        if (!opened.ok())
            return "cannot open the display: " + opened.error();
        m_x11 = std::move(opened).value();
        m_changed = m_x11->screens().parametersChanged.connect([this] { ++m_changes; });
        if (!waitUntil([&] { return m_x11->screens().screens().size() == 2; }, 10))
            return "the second monitor did not show";

        for (int i = 0; i < windows; ++i) {
            auto launched = testsupport::TestClientProcess::launch(
                m_server->display(), "Window " + std::to_string(i), names[i % apps]);
            if (!launched.ok())
                return launched.error();
            clients.push_back(std::move(launched).value());
        }
        for (int i = 0; i < windows; ++i) {
            homes.push_back(home(i, windows));
            if (!place(static_cast<std::size_t>(i), homes.back()))
                return "window " + std::to_string(i) + " did not go to its place";
        }

        m_folder = m_server->folder() + "/brantle";
        std::filesystem::create_directories(m_folder);
        m_defaults = std::make_unique<platform::qt::QtDefaults>(m_folder + "/Brantle.json");
        m_ax = std::make_unique<brantle::AX>(m_x11->accessibility(), m_clock);
        m_backoff = std::make_unique<brantle::Backoff>(m_clock);
        m_trace = std::make_unique<brantle::Trace>(*m_defaults, m_clock, m_folder + "/trace.log");
        m_prefs = std::make_unique<brantle::Prefs>(
            *m_defaults, m_loginItems, *m_trace, brantle::Prefs::Run::normal, std::vector<quorvel::HomeDisplay> {});
        m_list = brantle::WindowList::create(
            { { *m_ax, *m_backoff, m_loop, m_x11->workspace() }, m_x11->windowServer(), m_queue, *m_trace });
        m_writes = std::make_shared<brantle::WindowWrites>(*m_ax, *m_backoff, m_list->gate);
        brantle::Restorer::Services services { m_clock, m_loop, m_queue, m_x11->windowServer(), m_x11->observers(),
            m_x11->trust(), m_x11->screens(), m_x11->pointer(), m_x11->workspace(), m_session, *m_ax, *m_backoff,
            *m_trace, *m_prefs, {}, m_list, m_writes };
        m_stateFile = std::make_unique<brantle::StateFile>(brantle::RestoreStore(m_folder + "/state.json"));
        restorer = brantle::Restorer::create(services, *m_stateFile, prompt);
        return {};
    }

    int attachCommand()
    {
        if (m_layout == Layout::secondRight)
            return m_dummy ? m_server->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary",
                       "--output", "DUMMY1", "--mode", "2560x1440", "--right-of", "DUMMY0" })
                           : m_server->run({ "xrandr", "--setmonitor", "B", "2560/600x1440/340+1920+0", "none" });
        return m_dummy ? m_server->run({ "xrandr", "--output", "DUMMY1", "--mode", "2560x1440", "--pos", "0x0",
                   "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--pos", "2560x0" })
                       : m_server->run({ "xrandr", "--setmonitor", "*A", "1920/500x1080/280+2560+0", "screen",
                           "--setmonitor", "B", "2560/600x1440/340+0+0", "none" });
    }

    // Half the windows on the primary monitor, half on the second, each in a
    // cell of its monitor's grid; more than 15 on a monitor overlap, 400 x 280
    // each, spread over a 10-column grid.
    Rect home(int i, int windows) const
    {
        const int half = (windows + 1) / 2;
        const int k = i % half;
        const bool primary = i < half;
        const int width = primary ? primaryWidth : secondWidth;
        const int height = primary ? primaryHeight : secondHeight;
        const int secondX = m_layout == Layout::secondRight ? primaryWidth : -secondWidth;
        const int left = primary ? 0 : secondX;
        if (half > 15) {
            const int rows = (half + 9) / 10;
            const int stepX = (width - 440) / 9;
            const int stepY = rows > 1 ? (height - 340) / (rows - 1) : 0;
            return Rect(left + 20 + (k % 10) * stepX, 40 + (k / 10) * stepY, 400, 280);
        }
        const int columns = half <= 6 ? 3 : 5;
        const int rows = (half + columns - 1) / columns;
        const int cellWidth = width / columns;
        const int cellHeight = height / rows;
        return Rect(
            left + (k % columns) * cellWidth + 20, (k / columns) * cellHeight + 40, cellWidth - 80, cellHeight - 100);
    }
    bool addMonitors()
    {
        if (m_dummy) {
            m_server->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440",
                "1443", "1448", "1493", "-hsync", "+vsync" });
            m_server->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" });
            return attachCommand() == 0;
        }
        if (m_layout == Layout::secondLeft)
            return attachCommand() == 0;
        return m_server->run({ "xrandr", "--setmonitor", "*A", "1920/500x1080/280+0+0", "screen", "--setmonitor", "B",
                   "2560/600x1440/340+1920+0", "none" })
            == 0;
    }

    // Before the program reads the monitors, as when they were plugged in before it started.
    std::string setEdids()
    {
        if (m_edids == Edids::none)
            return {};
        if (!m_dummy)
            return "twin monitors need the outputs of Xorg's dummy driver, which is not installed";
        auto connected = testsupport::TestClient::connect(m_server->display());
        if (!connected.ok())
            return connected.error();
        const auto edid = testsupport::makeEdid({ "DEL", 0xA0B1, 1001, "", "DELL U2720Q" });
        for (const char* output : { "DUMMY0", "DUMMY1" }) {
            if (const base::Status set = testsupport::setOutputEdid(*connected.value(), output, edid); !set)
                return set.error();
        }
        return {};
    }

    bool m_dummy = false;
    Layout m_layout = Layout::secondRight;
    Edids m_edids = Edids::none;
    testsupport::WindowManager m_manager = testsupport::WindowManager::openbox;
    std::unique_ptr<testsupport::X11Fixture> m_server;
    std::unique_ptr<platform::x11::X11Desktop> m_x11;
    platform::Connection m_changed;
    int m_changes = 0;
    std::string m_folder;
    platform::qt::SystemClock m_clock;
    platform::qt::QtMainLoop m_loop { m_clock };
    platform::qt::ThreadQueue m_queue { "org.brantle.Brantle.scan" };
    QuietSession m_session;
    NoLoginItems m_loginItems;
    std::unique_ptr<platform::qt::QtDefaults> m_defaults;
    std::unique_ptr<brantle::AX> m_ax;
    std::unique_ptr<brantle::Backoff> m_backoff;
    std::unique_ptr<brantle::Trace> m_trace;
    std::unique_ptr<brantle::Prefs> m_prefs;
    std::shared_ptr<brantle::WindowList> m_list; // the controllers' window list
    std::shared_ptr<brantle::WindowWrites> m_writes; // and their window writes
    std::unique_ptr<brantle::StateFile> m_stateFile; // and their state file
};

} // namespace endtoend
