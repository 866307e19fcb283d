#pragma once
// Where the status menu lives: an icon in the desktop's system tray, or, on a
// desktop without a tray host, a small ordinary window ("Brantle") with one
// button that opens the same menu.
//
// The tray icon is always made, and shown from its first picture on: Qt puts
// it into a tray host that starts later by itself. At login the host may start after the program, so
// while the probe finds no tray it is asked again every `recheckEvery`
// seconds; only when none has turned up `grace` seconds after start does the
// window appear, and the trace says once that no tray was found. From then on
// the menu is reachable, so the tray is asked only every `windowRecheckEvery`
// seconds (a program that runs all day should not wake every second for it).
// When a tray turns up later the window goes and the checks stop. Closing the
// window minimizes it, so the menu stays reachable.
//
// The tray artwork is our own monochrome drawing, a light glyph with a dark
// edge, so it reads on light and dark panels alike.
//
// Owned by the status menu; the menu outlives it. Main thread only.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QWidget>

#include "Brantle/Windows/MainTimer.h"
#include "Platform/MainLoop.h"

#include "Base/Date.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

class QMenu;
class QPushButton;
class QSystemTrayIcon;

namespace platform {
class Clock;
}

namespace brantle {

class Trace;

// The stand-in for the tray: a small window whose one button opens the menu.
class TrayWindow final : public QWidget {
    Q_OBJECT

public:
    explicit TrayWindow(QMenu& menu);

    QPushButton* button() const { return m_button; }
    void setIcon(const QIcon& icon);
    // Opens the menu below the button.
    void popUpMenu();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMenu& m_menu;
    QPushButton* m_button = nullptr;
};

class TrayIcon final : public QObject {
    Q_OBJECT

public:
    static constexpr double recheckEvery = 1; // seconds, while waiting
    static constexpr double windowRecheckEvery = 10; // seconds, once the window shows
    static constexpr double grace = 10; // seconds after start
    static constexpr double tolerance = 0.1;

    // Whether a tray host runs now.
    using Probe = std::function<bool()>;
    static bool systemTrayAvailable();

    enum class Form : std::uint8_t {
        tray, // an icon in the tray
        waiting, // no tray yet; still within the grace period
        window, // no tray: the program's own window
    };

    TrayIcon(QMenu& menu, platform::MainLoop& loop, const platform::Clock& clock, Trace& trace,
        Probe probe = &TrayIcon::systemTrayAvailable);
    ~TrayIcon() override;

    void setIcon(const QIcon& icon, const QString& tooltip);
    Form form() const { return m_form; }
    QSystemTrayIcon& trayIcon() const { return *m_tray; }
    // Null until the window was first needed.
    TrayWindow* window() const { return m_window.get(); }
    // The tray icon's place on screen while it shows in a tray.
    std::optional<QRect> geometry() const;
    // Where a menu opened without a click goes: below the tray icon, else below
    // the window's button, else at the pointer.
    QPoint menuPosition() const;

    // Our drawing of a symbol for the tray: the bundled drawing as a light
    // glyph with a dark edge; none when there is no drawing of that name.
    static std::optional<QIcon> artwork(std::string_view symbol);

private:
    void check();
    // Asks the probe every `seconds` from now on, in place of any earlier rhythm.
    void armRecheck(double seconds);
    void useTray();
    void useWindow();

    QMenu& m_menu;
    MainTimer m_timer;
    const platform::Clock& m_clock;
    Trace& m_trace;
    Probe m_probe;
    Form m_form = Form::waiting;
    base::Date m_deadline;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<TrayWindow> m_window;
    QIcon m_icon;
    QString m_tooltip;
    platform::TimerRef m_recheck;
    bool m_traced = false;
};

void PrintTo(TrayIcon::Form form, std::ostream* os);

} // namespace brantle
