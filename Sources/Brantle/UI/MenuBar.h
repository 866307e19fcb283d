#pragma once
// The status menu: the program's always-present surface, an icon (in the
// system tray, else in a small window of its own: TrayIcon.h) whose picture
// shows whether restoring is active, and a menu rebuilt from scratch every
// time it opens (`aboutToShow`), from the state the controllers publish at
// that moment. The tree comes from `MenuModel::build` (pure); this class only
// turns it into QActions and carries out the chosen command.
//
// Key equivalents are shown in the menu's shortcut column and work while the
// menu is open (it then has the keyboard, so a global hot key reaches it as a
// plain key press); closed, the global hot keys do the work and the menu
// matches no key. Open, the menu takes every key it shows itself, before any
// shortcut of a program window (Ctrl+Q is also the main menu's), and runs it
// once, as it runs with the menu closed: of two items showing one key the
// first, as in the hot-key table, and Auto-Organize as its hot key (a second
// press soon after opens the planner). A press matches a key on the key and
// the modifiers held, as the hot keys match it, not on the character Qt
// reports (Shift+1 comes as "!"). The mode items are one exclusive choice
// (radio items). Items carry their payload as the
// action's data (a mode's raw value as a string, a pile's index as a qint64, a
// window id as a quint64); a payload of another kind makes the command do
// nothing.
//
// The shell makes one when launching finishes and keeps it for the life of the
// process; it holds the organize controller and the restore controller, the
// latter only as what the menu shows and sends (RestoreStatus.h). Main thread only.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/App/Restore/RestoreStatus.h"
#include "Brantle/UI/MenuModel.h"
#include "Brantle/UI/TrayIcon.h"
#include "Platform/KeyMapping.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Clock;
class MainLoop;
class Screens;
class Workspace;
} // namespace platform

namespace brantle {

class HotKeys;
class Trace;

class MenuBar final : public QObject {
    Q_OBJECT

public:
    // What the shell does for the menu.
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> openOnboarding;
        std::function<void()> openOverview;
    };

    struct Services {
        platform::Workspace& workspace; // application icons
        platform::Screens& screens; // where piles lie
        platform::MainLoop& loop;
        const platform::Clock& clock;
        Trace& trace;
        HotKeys& hotKeys; // the global shortcuts the items mirror
        // The key a press comes from, where the desktop's key events name the
        // character typed with the modifiers applied (X11: Shift+1 as "!").
        platform::KeyMapping::BaseKeysym baseKeysym = {};
        // Why the latest save of the layouts failed; none while saves work.
        std::function<std::optional<std::string>()> saveFailure = {};
    };

    // A symbol's picture for the tray, or none (the icon then tries the fallback symbol).
    using Artwork = std::function<std::optional<QIcon>(std::string_view symbol)>;

    MenuBar(std::shared_ptr<RestoreStatus> restorer, std::shared_ptr<Organizer> organizer, Actions actions,
        Services services, TrayIcon::Probe trayProbe = &TrayIcon::systemTrayAvailable,
        Artwork artwork = &TrayIcon::artwork);
    ~MenuBar() override;

    // Sets the icon for the restore controller's state; the shell calls it after
    // each state change.
    void updateIcon();
    // Empties the menu and fills it again from the current state, once the
    // shortcuts another program held have been tried again.
    void rebuild();
    // The state the menu shows, read now.
    MenuInputs inputs() const;

    // Demo run: rebuilds, writes the top-level items to `out` ("menu:", then one
    // indented line per item, "----" for a separator), opens the menu and
    // closes it `seconds` later.
    void demoOpen(double seconds);
    void demoOpen(double seconds, std::ostream& out);

    // How an item was chosen: clicked (or picked from the keyboard's
    // navigation), or by the key it shows.
    enum class Chosen : std::uint8_t { byClick, byKey };

    // Carries out a command with an item's payload.
    void perform(MenuCommand command, const QVariant& data, Chosen chosen = Chosen::byClick);

    QMenu& menu() const { return *m_menu; }
    TrayIcon& tray() const { return *m_tray; }
    // The symbol the icon shows now ("none" when no picture was found).
    const std::string& iconName() const { return m_iconName; }

Q_SIGNALS:
    // The Quit item: the shell's quit handling takes over.
    void quitRequested();

protected:
    // The keys the open menu shows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key the menu shows, and the item it chooses.
    struct ShownKey {
        velmor::KeyCombo combo;
        QPointer<QAction> action;
        MenuCommand command = MenuCommand::none;
    };

    void fill(QMenu& menu, const std::vector<MenuItem>& items);

    std::shared_ptr<RestoreStatus> m_restorer;
    std::shared_ptr<Organizer> m_organizer;
    Actions m_actions;
    Services m_services;
    Artwork m_artwork;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TrayIcon> m_tray;
    std::vector<QPointer<QMenu>> m_submenus;
    std::vector<ShownKey> m_keys; // in menu order, one per key
    std::string m_iconName;
    platform::TimerRef m_demoClose;
};

} // namespace brantle
