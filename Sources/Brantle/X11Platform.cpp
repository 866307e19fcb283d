#include "Brantle/X11Platform.h"

#include "Brantle/UI/TrayIcon.h"

#include "Platform/X11/X11Accessibility.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11SystemTray.h"
#include "Platform/X11/X11Windows.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <iostream>

namespace brantle {

namespace {

constexpr const char* appId = "org.brantle.Brantle";

// Puts a window of ours on every virtual desktop once it is on screen: the
// window manager takes the request only for a window it manages, which an
// exposed window is.
class OnEveryDesktop final : public QObject {
public:
    OnEveryDesktop(platform::x11::X11Connection& connection, QWindow& window)
        : QObject(&window)
        , m_connection(connection)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            platform::x11::showOnEveryDesktop(
                m_connection, static_cast<xcb_window_t>(static_cast<QWindow*>(watched)->winId()));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    platform::x11::X11Connection& m_connection;
};

// The window Qt docks the tray icon into an XEmbed tray with, once it has
// made one; none while there is no icon, or while it goes to a tray over D-Bus.
const QWidget* xembedTrayIcon()
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QSystemTrayIconSys") && window->testAttribute(Qt::WA_WState_Created))
            return window;
    }
    return nullptr;
}

// Access as the launch check's picture shows it when there is no desktop to ask.
class NoDesktopTrust final : public platform::Trust {
public:
    bool isTrusted(Prompt) override { return false; }
    void openAccessibilitySettings() override { }
};

} // namespace

base::Result<std::unique_ptr<X11Platform>> X11Platform::open(platform::Bundle& bundle,
    const std::filesystem::path& settingsFile, const std::filesystem::path& folder, std::shared_ptr<base::Files> files)
{
    auto desktop = platform::x11::X11Desktop::open("", folder / platform::x11::DisplayTwins::fileName, files);
    if (!desktop.ok())
        return base::Error { desktop.error() };
    return std::unique_ptr<X11Platform>(
        new X11Platform(std::move(desktop).value(), bundle, settingsFile, std::move(files)));
}

X11Platform::X11Platform(std::unique_ptr<platform::x11::X11Desktop> desktop, platform::Bundle& bundle,
    const std::filesystem::path& settingsFile, std::shared_ptr<base::Files> files)
    : m_desktop(std::move(desktop))
    , m_bundle(bundle)
    , m_loop(m_clock)
    , m_scanQueue("org.brantle.Brantle.scan")
    , m_defaults(settingsFile, platform::qt::QtDefaults::maxFileSize, std::move(files))
    , m_loginItems(platform::x11::AutostartLoginItems::standardOptions(appId, "Brantle"))
    , m_hotKeys(m_desktop->connection(), m_desktop->userTime())
    , m_session(platform::x11::X11Session::standardSources(&m_desktop->connection()))
    // The shortcut recorder takes a press by its key, as the grabs do.
    , m_keyMonitor([&hotKeys = m_hotKeys](std::uint32_t keycode) { return hotKeys.baseKeysym(keycode); })
    , m_capture(m_desktop->connection(), m_desktop->windowServer())
    , m_userEvents(m_desktop->userTime(), m_desktop->connection())
{
}

platform::Platform X11Platform::platform()
{
    platform::x11::X11Desktop& x11 = *m_desktop;
    return platform::Platform { m_clock, m_loop, m_scanQueue, x11.accessibility(), x11.observers(), x11.trust(),
        x11.windowServer(), x11.screens(), x11.pointer(), x11.workspace(), m_session, m_defaults, m_loginItems,
        m_hotKeys, m_keyMonitor, m_capture, m_bundle };
}

Program::Hooks X11Platform::hooks()
{
    Program::Hooks hooks;
    hooks.onEveryDesktop = [&connection = m_desktop->connection()](QWidget& panel) {
        panel.winId(); // makes the window handle
        if (QWindow* window = panel.windowHandle())
            new OnEveryDesktop(connection, *window); // owned by the window
    };
    hooks.baseKeysym = [&hotKeys = m_hotKeys](std::uint32_t keycode) { return hotKeys.baseKeysym(keycode); };
    hooks.settingsProblems = [&defaults = m_defaults](std::function<void(const std::string&)> handler) {
        defaults.setProblemHandler(std::move(handler));
    };
    // A tray that is hidden (fluxbox's with its toolbar hidden) takes the
    // icon where nobody sees it: that counts as no tray.
    hooks.trayShown = [&connection = m_desktop->connection()] {
        if (!TrayIcon::systemTrayAvailable())
            return false;
        const QWidget* icon = xembedTrayIcon();
        // None: the icon goes to a tray over D-Bus, which shows it.
        return !icon || platform::x11::trayIconShown(connection, static_cast<xcb_window_t>(icon->winId()));
    };
    hooks.twinsProblems = [&screens = m_desktop->screens()](std::function<void(const std::string&)> handler) {
        screens.setTwinsProblemHandler(std::move(handler));
    };
    return hooks;
}

base::Status X11Platform::checkDisplay(const std::string& display)
{
    auto connection = platform::x11::X11Connection::open(display, platform::x11::X11Connection::Events::ignored);
    if (!connection.ok())
        return base::Error { connection.error() };
    return base::success();
}

void X11Platform::runLaunchCheck(const std::filesystem::path& folder)
{
    platform::qt::SystemClock clock;
    platform::qt::QtMainLoop loop(clock);
    auto connection = platform::x11::X11Connection::open("", platform::x11::X11Connection::Events::ignored);
    std::unique_ptr<platform::Trust> trust;
    if (connection.ok())
        trust = std::make_unique<platform::x11::X11Trust>(*connection.value());
    else
        trust = std::make_unique<NoDesktopTrust>();
    Program::runLaunchCheck(folder, *trust, clock, loop, std::cerr);
}

} // namespace brantle
