/*
 * Turns the controllers' state into a Qt menu and the user's choice back into calls on those
 * controllers. Opening the menu runs rebuild, which takes a snapshot with inputs, has MenuModel
 * lay out the items and lets fill make actions from them, submenus included. A click reaches
 * perform through the action's signal; a key press reaches it through eventFilter, which searches
 * the key table fill has written. That table and the submenu list belong to one build, so rebuild
 * must empty them before filling again.
 */
#include "Brantle/UI/MenuBar.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/App/Settings/QtKeyText.h"
#include "Brantle/UI/Planner/AreaNames.h"
#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/MainTimer.h"
#include "Platform/Clock.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QActionGroup>
#include <QDateTime>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>

#include <algorithm>
#include <iostream>

namespace brantle {

namespace {

// The time of day of a date, as the lookup language writes it briefly.
std::string shortTime(base::Date date)
{
    // The offset moves the date to Unix time in seconds, and the factor makes milliseconds: a sum
    // of 1.5 becomes 1500. The cast drops what is left below a millisecond.
    const auto milliseconds = static_cast<qint64>((date.secondsSinceReference + base::unixToReferenceOffset) * 1000);
    const QLocale locale(QString::fromStdString(tolva::TolvaL10n::locale().getName()));
    return locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), QLocale::ShortFormat).toStdString();
}

// A key equivalent as a Qt key sequence, through the program's one modifier
// mapping: command is Ctrl, control Super (Meta), option Alt. Empty for a key
// Qt has no code for here.
QKeySequence keySequence(const MenuKey& key)
{
    // Letters and digits are placed by their distance from the first one: 'c' is Key_A + 2, which
    // is Key_C. Capital letters are not in these ranges and give an empty sequence.
    int code = 0;
    if (key.character >= 'a' && key.character <= 'z')
        code = Qt::Key_A + (key.character - 'a');
    else if (key.character >= '0' && key.character <= '9')
        code = Qt::Key_0 + (key.character - '0');
    else if (key.character == ',')
        code = Qt::Key_Comma;
    else
        return {};
    // The key code 0 is a filler: this combination is used just to test the modifier bits.
    const velmor::KeyCombo combo(0, key.modifiers);
    int modifiers = 0;
    if (combo.has(velmor::KeyCombo::command))
        modifiers |= Qt::ControlModifier;
    if (combo.has(velmor::KeyCombo::control))
        modifiers |= Qt::MetaModifier;
    if (combo.has(velmor::KeyCombo::option))
        modifiers |= Qt::AltModifier;
    if (combo.has(velmor::KeyCombo::shift))
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(modifiers | code);
}

// A key equivalent as the desktop writes it.
QString keyText(const MenuKey& key)
{
    const QKeySequence sequence = keySequence(key);
    // Without a Qt code there is no first key to read below, and the item then shows no shortcut
    // text.
    if (sequence.isEmpty())
        return {};
    return brantle::QtKeyText::text(
        static_cast<int>(sequence[0].key()), key.modifiers, brantle::QtKeyText::sessionSuperName());
}

// The combination of a key the menu shows, as the hot keys grab it; none for a
// key the program has no code for.
std::optional<velmor::KeyCombo> comboOf(const MenuKey& key)
{
    // The cast to unsigned char keeps a character above 127 from turning into a huge number where
    // char is signed.
    const std::optional<std::uint32_t> code = platform::KeyMapping::keyCode(static_cast<unsigned char>(key.character));
    if (!code)
        return std::nullopt;
    return velmor::KeyCombo(*code, key.modifiers);
}

// The combination of a key press, matched on the key and the modifiers held,
// as the hot keys match it: the key it comes from, not the character Qt
// reports (X11 delivers Shift+1 as "!"). None for a key the program has no code for.
std::optional<velmor::KeyCombo> pressedCombo(const QKeyEvent& event, const platform::KeyMapping::BaseKeysym& baseKeysym)
{
    // The press takes two steps, from event to keysym and from keysym to key code. If either gives
    // nothing, the press has no combination.
    const std::optional<std::uint32_t> keysym = platform::KeyMapping::pressedKeysym(
        event.nativeScanCode(), event.nativeVirtualKey(), static_cast<std::uint32_t>(event.key()), baseKeysym);
    const std::optional<std::uint32_t> code = keysym ? platform::KeyMapping::keyCode(*keysym) : std::nullopt;
    if (!code)
        return std::nullopt;
    // This must stay the exact reverse of the mapping in keySequence, or a shown key would not
    // match its own press: Ctrl and Shift held give command and shift. Other Qt modifiers, such as
    // the keypad flag, are left out and so cannot spoil a match.
    std::uint32_t modifiers = 0;
    const Qt::KeyboardModifiers held = event.modifiers();
    if (held.testFlag(Qt::ControlModifier))
        modifiers |= velmor::KeyCombo::command;
    if (held.testFlag(Qt::MetaModifier))
        modifiers |= velmor::KeyCombo::control;
    if (held.testFlag(Qt::AltModifier))
        modifiers |= velmor::KeyCombo::option;
    if (held.testFlag(Qt::ShiftModifier))
        modifiers |= velmor::KeyCombo::shift;
    return velmor::KeyCombo(*code, modifiers);
}

// A title as a menu shows it verbatim: no mnemonics, no shortcut column.
QString menuText(const std::string& title)
{
    QString text = QString::fromStdString(title);
    // Qt reads a single & as a mnemonic mark and a tab as the start of the shortcut column. "R&D",
    // a tab and "notes" become "R&&D notes".
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// perform checks the stored type, so the casts matter: where std::int64_t is long, an uncast value
// would be stored as Long and fail the check for LongLong. A payload of no listed kind gives an
// invalid QVariant.
QVariant variant(const MenuData& data)
{
    if (const auto* text = std::get_if<std::string>(&data))
        return QString::fromStdString(*text);
    if (const auto* index = std::get_if<std::int64_t>(&data))
        return QVariant::fromValue(static_cast<qint64>(*index));
    if (const auto* id = std::get_if<std::uint64_t>(&data))
        return QVariant::fromValue(static_cast<quint64>(*id));
    return {};
}

std::optional<velmor::KeyCombo> key(const Prefs& prefs, ShortcutKey which)
{
    return prefs.shortcut(which);
}

} // namespace

MenuBar::MenuBar(std::shared_ptr<RestoreStatus> restorer, std::shared_ptr<Organizer> organizer, Actions actions,
    Services services, TrayIcon::Probe trayProbe, Artwork artwork)
    : m_restorer(std::move(restorer))
    , m_organizer(std::move(organizer))
    , m_actions(std::move(actions))
    , m_services(services)
    , m_artwork(std::move(artwork))
    , m_menu(std::make_unique<QMenu>())
{
    // Qt would otherwise hide separators at the ends or next to each other; with this off, each
    // one in the model is shown.
    m_menu->setSeparatorsCollapsible(false);
    m_menu->installEventFilter(this);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBar::rebuild);
    // The tray takes a reference to the menu, so the menu must exist first, and updateIcon needs
    // the tray.
    m_tray = std::make_unique<TrayIcon>(*m_menu, m_services.loop, m_services.clock, m_services.trace,
        std::move(trayProbe), ScreenPlacement::primaryScreen(m_services.screens));
    updateIcon();
}

MenuBar::~MenuBar()
{
    // The pending close is cancelled first, then the tray goes while the menu it refers to still
    // exists.
    platform::invalidate(m_demoClose);
    m_tray.reset();
}

void MenuBar::updateIcon()
{
    const char* name = MenuModel::iconSymbol(m_restorer->trusted(), m_restorer->mirelleRunning());
    // An empty std::function throws when called, so a missing artwork source counts as finding no
    // picture.
    std::optional<QIcon> icon = m_artwork ? m_artwork(name) : std::nullopt;
    m_iconName = name;
    // The second try uses the fallback symbol. If that fails too, the name becomes "none" and the
    // tray gets an empty icon, still with its title.
    if (!icon) {
        icon = m_artwork ? m_artwork(MenuModel::fallbackSymbol) : std::nullopt;
        m_iconName = icon ? MenuModel::fallbackSymbol : "none";
    }
    m_tray->setIcon(icon.value_or(QIcon()), QStringLiteral("Brantle"));
}

// Collects the state into one plain value, with times already written as text, so that building
// the items needs no access to the controllers.
MenuInputs MenuBar::inputs() const
{
    const RestoreStatus& restorer = *m_restorer;
    const Prefs& prefs = m_restorer->prefs();
    MenuInputs in;
    in.trusted = restorer.trusted();
    in.mirelleRunning = restorer.mirelleRunning();
    in.watching = restorer.watching();
    in.setupName = restorer.setupName();
    in.waitingFor = restorer.waitingFor();
    if (const std::optional<RestoreReport>& report = restorer.lastReport())
        in.lastRestore = MenuInputs::LastRestore { shortTime(report->at), report->placed, report->skipped };
    if (m_services.saveFailure)
        in.saveFailure = m_services.saveFailure();
    in.canUndoRestore = restorer.canUndo();
    in.mode = prefs.mode();
    for (const Prefs::ShortcutSetting& row : Prefs::shortcuts())
        in.keys[row.key] = key(prefs, row.key);
    in.unavailable = m_services.hotKeys.unavailable();
    in.canOrganize = restorer.canOrganize();
    in.canUndoOrganize = m_organizer->canUndo();
    if (in.canOrganize) {
        // The latest scan as it stands: opening the menu starts no scan.
        const ScannedWindows& scan = m_restorer->list().latest;
        const DisplaySetup setup = DisplaySetup::current(m_services.screens);
        for (const Organizer::Pile& pile : m_organizer->withMembers(scan)) {
            MenuInputs::Pile entry { AreaNames::title(pile.area, m_services.workspace),
                AreaNames::place(pile.area, setup), std::nullopt, {} };
            // A shared area has no single app to stand for it, and front() may not be called on an
            // empty list.
            if (!pile.area.shared && !pile.area.apps.empty())
                entry.iconApp = pile.area.apps.front();
            for (const base::WindowId id : pile.windows) {
                // A window of the pile that the scan lacks is still listed, without a title, so
                // the entry keeps the pile's full number of windows.
                const auto found = scan.find(id);
                entry.windows.push_back({ base::raw(id),
                    found == scan.end() ? std::nullopt : std::optional(found->second.signature.title) });
            }
            in.piles.push_back(std::move(entry));
        }
    }
    // This stands outside the block above, so the last run is reported even when organizing is not
    // possible now.
    if (const std::optional<Organizer::LastRun>& run = m_organizer->lastRun())
        in.lastRun = MenuInputs::LastRun { shortTime(run->at), run->moved, run->skipped, run->stayed };
    return in;
}

void MenuBar::rebuild()
{
    // The items show the keys that work: one another program held may be free by now.
    m_services.hotKeys.retryUnavailable();
    updateIcon();
    m_menu->clear();
    // clear() does not delete the action groups, which are children of the menu; left alone, they
    // would pile up with each opening. Groups of submenus are not direct children and go with
    // their submenu.
    qDeleteAll(m_menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    // Old entries would make fill take their keys as already used, and the new items would then
    // not answer to them.
    m_keys.clear();
    // Submenus are children of the menu that holds them, and clear() leaves them alive. Deletion
    // waits for the event loop, in case one is still handling an event; the guarded pointer skips
    // those already gone.
    for (const QPointer<QMenu>& submenu : m_submenus) {
        if (submenu)
            submenu->deleteLater();
    }
    m_submenus.clear();
    fill(*m_menu, MenuModel::build(inputs()).items);
}

// Works through the items in model order and calls itself for each submenu, so m_keys fills in the
// order the items appear, with a submenu's keys before those of the items after it.
void MenuBar::fill(QMenu& menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::separator) {
            menu.addSeparator();
            continue;
        }
        QString text = menuText(item.title);
        // Text after the tab goes into the shortcut column. menuText has removed tabs from the
        // title, so this is the only one. The key is mere text to Qt, as no shortcut is set on the
        // action; eventFilter does the matching.
        if (item.key) {
            if (const QString shown = keyText(*item.key); !shown.isEmpty())
                text += QLatin1Char('\t') + shown;
        }
        QAction* action = menu.addAction(text);
        if (const std::optional<velmor::KeyCombo> combo = item.key ? comboOf(*item.key) : std::nullopt) {
            // Of two items showing one key the first acts, as the first of a
            // combination wins in the hot-key table.
            const bool taken = std::any_of(
                m_keys.begin(), m_keys.end(), [&](const ShownKey& shown) { return shown.combo == *combo; });
            if (!taken)
                m_keys.push_back({ *combo, action, item.command });
        }
        action->setEnabled(item.enabled);
        action->setData(variant(item.data));
        if (item.check != MenuItem::Check::none) {
            action->setCheckable(true);
            action->setChecked(item.check == MenuItem::Check::on);
        }
        if (item.iconApp) {
            // The icon is reduced to one picture of at most 16 x 16 before the action gets it.
            if (const std::optional<QIcon> icon = AppNames::icon(m_services.workspace, *item.iconApp))
                action->setIcon(QIcon(icon->pixmap(QSize(16, 16))));
        }
        // An item with a submenu opens it and is not connected to perform, whatever its command.
        if (item.hasSubmenu) {
            auto* submenu = new QMenu(&menu);
            submenu->setSeparatorsCollapsible(false);
            submenu->installEventFilter(this);
            m_submenus.emplace_back(submenu);
            fill(*submenu, item.children);
            action->setMenu(submenu);
        } else if (item.command != MenuCommand::none) {
            // The command is copied because the item list is a temporary in rebuild and is gone
            // before a click can come. The payload is read from the action at the moment of the
            // click.
            connect(action, &QAction::triggered, this,
                [this, command = item.command, action] { perform(command, action->data()); });
        }
    }
    // The check-marked items of a menu are its one choice.
    QActionGroup* choice = nullptr;
    // Runs once for each menu level, so choices in different submenus do not exclude each other. A
    // menu without checkable items gets no group.
    for (QAction* action : menu.actions()) {
        if (!action->isCheckable())
            continue;
        if (!choice) {
            choice = new QActionGroup(&menu);
            choice->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        }
        choice->addAction(action);
    }
}

// Watches the main menu and its submenus. Qt sends ShortcutOverride ahead of the key press: the
// first is accepted to claim the key, and the command runs on the second, so one press acts once.
bool MenuBar::eventFilter(QObject* watched, QEvent* event)
{
    const bool overriding = event->type() == QEvent::ShortcutOverride;
    const auto* menu = qobject_cast<const QMenu*>(watched);
    // Closed, the menu takes no key.
    if ((!overriding && event->type() != QEvent::KeyPress) || !menu || !menu->isVisible())
        return QObject::eventFilter(watched, event);
    const std::optional<velmor::KeyCombo> pressed
        = pressedCombo(*static_cast<const QKeyEvent*>(event), m_services.baseKeysym);
    // An empty `pressed` equals no stored combination, so a key without a code falls through to
    // the menu's usual handling, as do arrows and Enter when no item shows them.
    const auto shown = std::find_if(
        m_keys.begin(), m_keys.end(), [&](const ShownKey& candidate) { return candidate.combo == pressed; });
    if (shown == m_keys.end())
        return QObject::eventFilter(watched, event);
    if (overriding) {
        // The menu takes the key itself: no shortcut of a program window
        // competes for it (Ctrl+Q is the main menu's too).
        event->accept();
        return true;
    }
    // Command and payload are copied before the menu closes, since `shown` points into m_keys,
    // which a rebuild empties. The guarded pointer covers an action that has been deleted.
    const QPointer<QAction> action = shown->action;
    if (action && action->isEnabled()) {
        const MenuCommand command = shown->command;
        const QVariant data = action->data();
        // The menu closes as after a click.
        m_menu->close();
        perform(command, data, Chosen::byKey);
    }
    // A shown key is used up even when its item is disabled, so the menu does not treat it as
    // something else.
    return true;
}

// Both ways of choosing an item end here. The payload's type is tested before use, because
// QVariant would otherwise convert a wrong kind without complaint, for example text to 0.
void MenuBar::perform(MenuCommand command, const QVariant& data, Chosen chosen)
{
    switch (command) {
    case MenuCommand::none:
        return;
    case MenuCommand::openOnboarding:
        if (m_actions.openOnboarding)
            m_actions.openOnboarding();
        return;
    case MenuCommand::restoreNow:
        m_restorer->restoreNow();
        return;
    case MenuCommand::saveNow:
        m_restorer->saveNow();
        return;
    case MenuCommand::undoRestore:
        m_restorer->undoLastRestore();
        return;
    case MenuCommand::organize:
        // By its key it is the hot key pressed: a second press soon after opens the planner.
        m_organizer->requestOrganize(chosen == Chosen::byKey ? Organizer::Source::shortcut : Organizer::Source::menu);
        return;
    case MenuCommand::openPlanner:
        m_organizer->openPlanner();
        return;
    case MenuCommand::cycleNext:
        m_organizer->cycle(PileCycle::Direction::forwards);
        return;
    case MenuCommand::cycleBack:
        m_organizer->cycle(PileCycle::Direction::backwards);
        return;
    case MenuCommand::undoOrganize:
        m_organizer->undo();
        return;
    case MenuCommand::overview:
        if (m_actions.openOverview)
            m_actions.openOverview();
        return;
    case MenuCommand::bringPile:
        // A plain int is accepted beside the qint64 that variant stores.
        if (data.typeId() == QMetaType::LongLong || data.typeId() == QMetaType::Int)
            m_organizer->bring(data.toLongLong());
        return;
    case MenuCommand::bringWindow: {
        // Whether organizing is possible is asked again, as it may have changed since the menu was
        // built. The window may also have gone from the list, and then nothing happens.
        if (data.typeId() != QMetaType::ULongLong || !m_restorer->canOrganize())
            return;
        if (const ScannedWindow* window = m_restorer->list().find(base::WindowId { data.toULongLong() }))
            window->window.bringToFront();
        return;
    }
    case MenuCommand::pickMode:
        // Text that names no known mode leaves the current one in place.
        if (data.typeId() == QMetaType::QString) {
            if (const std::optional<RestoreMode> mode = RestoreMode::fromRaw(data.toString().toStdString()))
                m_restorer->setMode(*mode);
        }
        return;
    case MenuCommand::openSettings:
        if (m_actions.openSettings)
            m_actions.openSettings();
        return;
    case MenuCommand::quit:
        Q_EMIT quitRequested();
        return;
    }
}

void MenuBar::demoOpen(double seconds)
{
    demoOpen(seconds, std::cerr);
}

// The text comes from a fresh build of the model, not from the actions, and leaves out the
// contents of submenus. It is flushed before the menu appears.
void MenuBar::demoOpen(double seconds, std::ostream& out)
{
    rebuild();
    std::string text = "menu:\n";
    for (const MenuItem& item : MenuModel::build(inputs()).items)
        text += "  " + (item.kind == MenuItem::Kind::separator ? std::string("----") : item.title) + "\n";
    out << text << std::flush;

    // Cancels the close of an earlier demo, which would otherwise shut this menu too soon.
    platform::invalidate(m_demoClose);
    // The timer takes a point in time, not a delay: at clock time 100 with 3 seconds, it is set
    // for 103. The guarded pointer makes a late call harmless once this object is gone.
    m_demoClose
        = MainTimer(m_services.loop).once(m_services.clock.now() + seconds, 0.1, [self = QPointer<MenuBar>(this)] {
              if (self)
                  self->m_menu->close();
          });
    // No tray icon can be clicked from here: the menu opens where a click would open it.
    m_menu->popup(m_tray->menuPosition());
}

} // namespace brantle
