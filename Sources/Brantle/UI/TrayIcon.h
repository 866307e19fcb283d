#pragma once
// Where the status menu lives: an icon in the desktop's system tray, or, on a
// desktop without a tray host, a small ordinary window ("Brantle") with one
// button that opens the same menu.
//
// The tray icon is always made, and shown from its first picture on: Qt puts
// it into a tray host that starts later by itself. At login the host may start
// after the program, so while the probe finds no tray it is asked again every
// `recheckEvery` seconds; only when none has turned up `grace` seconds after
// start does the window appear, and the trace says once that no tray was found.
// While the icon sits in a tray or the window shows, the tray is asked every
// `slowRecheckEvery` seconds (a program that runs all day should not wake every
// second for it). A tray that goes away is waited for `lossGrace` seconds, as a
// panel restarting comes back; then the window appears. When a tray turns up
// the window goes.
//
// The window sits in the bottom-right corner of the primary screen's visible
// frame, sized to its button, and shows without taking the keyboard focus. It
// has no close or minimize button; a close request leaves it up and a
// minimize is undone, so a desktop without a taskbar never loses the menu.
//
// The tray artwork is our own monochrome drawing, a light glyph with a dark
// edge, so it reads on light and dark panels alike, drawn for device pixel
// ratios 1 and 2.
//
// Owned by the status menu; the menu outlives it. Main thread only.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QWidget>

#include "Brantle/UI/ScreenPlacement.h"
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
    static constexpr int margin = 16; // from the visible frame's right and bottom edges

    explicit TrayWindow(QMenu& menu);

    QPushButton* button() const { return m_button; }
    // Sets the picture and fits the window to its button again.
    void setIcon(const QIcon& icon);
    // Opens the menu below the button.
    void popUpMenu();
    // Puts the window into the bottom-right corner of `visibleFrame`, and
    // keeps it there when it is fitted to new content.
    void placeOn(const QRect& visibleFrame);
    // The top-left corner of a window of `size` (without the window manager's
    // frame) in that corner.
    static QPoint place(const QRect& visibleFrame, QSize size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToContent();

    QMenu& m_menu;
    QPushButton* m_button = nullptr;
    std::optional<QRect> m_placeOn;
};

class TrayIcon final : public QObject {
    Q_OBJECT

public:
    static constexpr double recheckEvery = 1; // seconds, while waiting
    static constexpr double slowRecheckEvery = 10; // seconds, in a tray or once the window shows
    static constexpr double grace = 10; // seconds after start
    static constexpr double lossGrace = 2; // seconds after a tray went away
    static constexpr double tolerance = 0.1;

    // Whether a tray host runs now.
    using Probe = std::function<bool()>;
    static bool systemTrayAvailable();

    enum class Form : std::uint8_t {
        tray, // an icon in the tray
        waiting, // no tray yet; still within the grace period
        window, // no tray: the program's own window
    };

    // `primaryScreen` gives the primary screen's visible frame for the window.
    TrayIcon(QMenu& menu, platform::MainLoop& loop, const platform::Clock& clock, Trace& trace,
        Probe probe = &TrayIcon::systemTrayAvailable, ScreenProvider primaryScreen = {});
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
    // glyph with a dark edge, at device pixel ratios 1 and 2; none when there
    // is no drawing of that name.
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
    ScreenProvider m_primaryScreen;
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
