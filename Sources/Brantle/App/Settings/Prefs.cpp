/*
 * Loads the stored settings into members when a store is made; from then on the getters answer
 * from those members, and a setter updates the member, writes the user defaults and then emits
 * changed. Most settings go through a table of rows that tie a signal case and a key to a member
 * and its two coding functions, so load, store and set are written once for every type. Shortcuts
 * run through a second table with a coding of their own. The launch at login state and the kept
 * arrangement have no member and go straight to their service or key. Installations decide which
 * store shared() returns.
 */
#include "Brantle/App/Settings/Prefs.h"

#include "Brantle/App/Settings/PrefsCoding.h"
#include "Brantle/App/Settings/QtKeyText.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Defaults.h"
#include "Platform/LoginItems.h"

#include <QMetaEnum>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace brantle {

namespace {

// Has no row, because the date is held in no member: keptArrangement and writeKeptArrangement meet
// only through this key.
constexpr std::string_view keptArrangementKey = "keptArrangement";

using Stored = prefs::Stored;
using StoredAs = std::optional<platform::DefaultsValue>;

// The codings of the rows below; a reader gets the value before reading as its fallback.
template <class E> E readEnum(const Stored& stored, const E& fallback)
{
    // The fallback is the member's initial value, so an unknown case name for the mode leaves it
    // automatic.
    return prefs::readCase(stored, fallback);
}
template <class E> StoredAs writeEnum(const E& value)
{
    return prefs::writeCase(value);
}
bool readBool(const Stored& stored, const bool&)
{
    // The fallback is ignored and anything but a stored true reads as false. That suits the two
    // flags below, which both start as false; a flag that starts as true would need another
    // reader.
    return prefs::readFlag(stored);
}
StoredAs writeBool(const bool& flag)
{
    // A flag is stored even when false, so setting one never removes its key.
    return platform::DefaultsValue(flag);
}
Exclusions readList(const Stored& stored, const Exclusions&)
{
    return prefs::readExclusions(stored);
}
StoredAs writeList(const Exclusions& exclusions)
{
    return prefs::writeExclusions(exclusions);
}
quorvel::BundleMap<OrganizePin> readPins(const Stored& stored, const quorvel::BundleMap<OrganizePin>&)
{
    return OrganizePin::loadAll(prefs::readData(stored));
}
// No pins to store removes the key.
StoredAs writePins(const quorvel::BundleMap<OrganizePin>& pins)
{
    const auto data = OrganizePin::data(pins);
    return data ? StoredAs(prefs::writeData(*data)) : std::nullopt;
}
quorvel::AppHomes readHomes(const Stored& stored, const quorvel::AppHomes&)
{
    return quorvel::AppHomes::load(prefs::readData(stored));
}
StoredAs writeHomes(const quorvel::AppHomes& homes)
{
    // When there is no data to store, the empty result makes store remove the key instead of
    // writing an empty value.
    const auto data = homes.data();
    return data ? StoredAs(prefs::writeData(*data)) : std::nullopt;
}

// The row of `key`; a value outside the enumeration (a cast gone wrong) reads
// as the last row.
const Prefs::ShortcutSetting& shortcutRow(ShortcutKey key)
{
    const auto& rows = Prefs::shortcuts();
    const auto row
        = std::find_if(rows.begin(), rows.end(), [key](const Prefs::ShortcutSetting& r) { return r.key == key; });
    return row != rows.end() ? *row : rows.back();
}

// Not owned. Installation sets and restores it, and the destructor of the installed store clears
// it.
Prefs* s_shared = nullptr;

} // namespace

// A stored setting: the case `changed` names, its key in the user defaults, the
// member that holds it and how it reads and is stored.
template <class T> struct Prefs::Row {
    Setting setting;
    std::string_view key;
    // A pointer to member, so one constant row serves every store; load, store and set apply it to
    // their own object.
    T Prefs::*field;
    T (*read)(const Stored& stored, const T& fallback);
    // An empty result means that the key is to be removed.
    StoredAs (*write)(const T& value);
};

// Every stored setting but the shortcuts, which are rows of their own kind
// (`shortcuts`).
struct Prefs::Rows {
    using Pins = quorvel::BundleMap<OrganizePin>;

    static constexpr Row<RestoreMode> mode { Setting::mode, "mode", &Prefs::m_mode, readEnum, writeEnum };
    // The key differs from the case name. Lists already saved are found only under "dontMove", so
    // renaming the key would lose them.
    static constexpr Row<Exclusions> exclusions { Setting::exclusions, "dontMove", &Prefs::m_exclusions, readList,
        writeList };
    static constexpr Row<bool> onboardingDone { Setting::onboardingDone, "onboardingDone", &Prefs::m_onboardingDone,
        readBool, writeBool };
    static constexpr Row<GoneDisplayChoice> goneDisplay { Setting::goneDisplay, "goneDisplay", &Prefs::m_goneDisplay,
        readEnum, writeEnum };
    static constexpr Row<OrganizeRanking> organizeRanking { Setting::organizeRanking, "organizeRanking",
        &Prefs::m_organizeRanking, readEnum, writeEnum };
    static constexpr Row<PileStyle> pileStyle { Setting::pileStyle, "pileStyle", &Prefs::m_pileStyle, readEnum,
        writeEnum };
    static constexpr Row<Exclusions> organizeExcluded { Setting::organizeExcluded, "organizeExcluded",
        &Prefs::m_organizeExcluded, readList, writeList };
    static constexpr Row<Pins> pins { Setting::pins, quorvel::AppHomes::legacyPinsKey, &Prefs::m_pins, readPins,
        writePins };
    static constexpr Row<quorvel::AppHomes> homes { Setting::homes, quorvel::AppHomes::storageKey, &Prefs::m_homes,
        readHomes, writeHomes };
    static constexpr Row<bool> plannerSeen { Setting::plannerSeen, "organizePlannerSeen", &Prefs::m_plannerSeen,
        readBool, writeBool };
    static constexpr Row<QuitChoice> quitChoice { Setting::quitChoice, "quitChoice", &Prefs::m_quitChoice, readEnum,
        writeEnum };

    // The constructor loads exactly the rows listed here. A row left out would still be written by
    // its setter but would be back at its initial value at the next start.
    static constexpr auto all = std::tuple(mode, exclusions, onboardingDone, goneDisplay, organizeRanking, pileStyle,
        organizeExcluded, pins, homes, plannerSeen, quitChoice);
};

void PrintTo(ShortcutKey key, std::ostream* os)
{
    *os << Prefs::defaultsKey(key);
}

// Takes the case name from Qt's meta-object data, which Q_ENUM in the class provides.
void PrintTo(Prefs::Setting setting, std::ostream* os)
{
    *os << QMetaEnum::fromType<Prefs::Setting>().valueToKey(static_cast<int>(setting));
}

const std::array<Prefs::ShortcutSetting, shortcutCount>& Prefs::shortcuts()
{
    using velmor::KeyCombo;
    // The modifiers of most shortcuts: control, option and command.
    constexpr std::uint32_t hold = KeyCombo::control | KeyCombo::option | KeyCombo::command;
    using enum ShortcutTab;
    // Built at the first call and shared by reference afterwards. A fallback of nullopt, as for
    // plannerKey, means that the shortcut starts out unset. The two cycle shortcuts share key code
    // 35 and differ only in the shift bit.
    static const std::array<ShortcutSetting, shortcutCount> rows { {
        { ShortcutKey::restoreKey, "restoreKey", Setting::restoreKey, KeyCombo(15, hold), "Restore Now", general,
            "restore" }, // R
        { ShortcutKey::saveKey, "saveKey", Setting::saveKey, KeyCombo(1, hold), "Save Layout Now", general,
            "save" }, // S
        { ShortcutKey::organizeKey, "organizeKey", Setting::organizeKey, KeyCombo(31, hold), "Auto-Organize Windows",
            organize, "organize" }, // O
        { ShortcutKey::plannerKey, "plannerKey", Setting::plannerKey, std::nullopt, "Organize with Planner", organize,
            "planner" },
        { ShortcutKey::cycleKey, "cycleKey", Setting::cycleKey, KeyCombo(35, hold), "Next Window in Pile", organize,
            "cycle" }, // P
        { ShortcutKey::cycleBackKey, "cycleBackKey", Setting::cycleBackKey, KeyCombo(35, hold | KeyCombo::shift),
            "Previous Window in Pile", organize, "cycleBack" },
        { ShortcutKey::undoOrganizeKey, "undoOrganizeKey", Setting::undoOrganizeKey, KeyCombo(6, hold),
            "Undo Auto-Organize", organize, "undoOrganize" }, // Z
        { ShortcutKey::overviewKey, "overviewKey", Setting::overviewKey, KeyCombo(9, hold), "Overview of Piles",
            organize, "overview" }, // V
    } };
    return rows;
}

std::string_view Prefs::defaultsKey(ShortcutKey key)
{
    return shortcutRow(key).defaultsKey;
}

std::optional<velmor::KeyCombo> Prefs::defaultShortcut(ShortcutKey key)
{
    return shortcutRow(key).fallback;
}

Prefs::Setting Prefs::setting(ShortcutKey key)
{
    return shortcutRow(key).setting;
}

// The defaults, the login items and the trace are kept as references and must outlive the store;
// the displays are used only during the call.
Prefs::Prefs(platform::Defaults& defaults, platform::LoginItems& loginItems, Trace& trace, Run run,
    const std::vector<quorvel::HomeDisplay>& displays)
    : m_defaults(defaults)
    , m_loginItems(loginItems)
    , m_trace(trace)
    , m_run(run)
{
    // Values read as defaults are not written back: they are stored when set.
    std::apply([this](const auto&... row) { (load(row), ...); }, Rows::all);
    for (const ShortcutSetting& row : shortcuts()) {
        const ShortcutKey key = row.key;
        const prefs::StoredShortcut read = prefs::StoredShortcut::read(defaults.object(defaultsKey(key)));
        // A cleared shortcut, stored as an empty list, stays cleared here; only an absent or
        // unreadable value takes the default.
        m_shortcuts[key] = read.orDefault(defaultShortcut(key));
        traceStoredShortcut(key, read);
    }
    // Comes last because it needs both the pins and the homes loaded. No slot can be connected
    // yet, so the signals it emits here reach nobody.
    migratePins(displays);
}

// Leaves the pointer alone when another store is the installed one.
Prefs::~Prefs()
{
    if (s_shared == this)
        s_shared = nullptr;
}

Prefs& Prefs::shared()
{
    if (!s_shared) {
        std::fputs("Prefs::shared() used before a store was installed\n", stderr);
        std::abort();
    }
    return *s_shared;
}

// Remembers the store installed before, or null for the first, so installations can nest.
Prefs::Installation::Installation(Prefs& prefs)
    : m_previous(std::exchange(s_shared, &prefs))
{
}

Prefs::Installation::~Installation()
{
    // Restores without checking, so installations must end in reverse order and the previous store
    // must still be alive: with A installed and then B, ending B brings back A and ending A brings
    // back null.
    s_shared = m_previous;
}

bool Prefs::isReadOnlyRun(std::optional<std::string_view> demoMenu, std::optional<std::string_view> simulateDisplays)
{
    // An absent variable compares unequal to "1", so a demo value of "0", an empty one or none at
    // all does not count.
    return demoMenu == "1" || simulateDisplays.has_value();
}

bool Prefs::readOnlyRun()
{
    // Evaluated at the first call only; later changes to the environment have no effect.
    static const bool readOnly = [] {
        const auto variable = [](const char* name) -> std::optional<std::string_view> {
            const char* value = std::getenv(name);
            // A view must not be made from a null pointer, and an absent variable has to stay
            // distinct from an empty one, which counts for the simulated displays.
            return value ? std::optional<std::string_view>(value) : std::nullopt;
        };
        return isReadOnlyRun(variable("BRANTLE_DEMO_MENU"), variable("BRANTLE_SIMULATE_DISPLAYS"));
    }();
    return readOnly;
}

void Prefs::traceStoredShortcut(ShortcutKey key, const prefs::StoredShortcut& read)
{
    // Without a combination the value was absent, unreadable or a cleared shortcut, and nothing is
    // logged.
    if (!read.combo)
        return;
    const velmor::KeyCombo combo = *read.combo;
    const std::uint32_t stored = read.storedModifiers();
    // A refused combination says so once, whatever other bits it held.
    if (read.kind == prefs::StoredShortcut::Kind::notGlobal)
        m_trace.log([&] {
            return TraceText::storedShortcutNotRegistered(
                defaultsKey(key), combo.keyCode, stored, QtKeyText::sessionText(combo.keyCode, combo.modifiers));
        });
    else if (read.droppedModifiers != 0)
        m_trace.log([&] {
            return TraceText::storedShortcutBitsIgnored(defaultsKey(key), combo.keyCode, stored, read.droppedModifiers,
                QtKeyText::sessionText(combo.keyCode, combo.modifiers));
        });
}

void Prefs::write(std::string_view key, const platform::DefaultsValue& value)
{
    m_defaults.set(key, value);
}

template <class T> void Prefs::load(const Row<T>& row)
{
    // Runs only from the constructor, so the member still holds its initial value when it is
    // passed as the fallback.
    this->*row.field = row.read(m_defaults.object(row.key), this->*row.field);
}

template <class T> void Prefs::store(const Row<T>& row)
{
    if (const StoredAs value = row.write(this->*row.field))
        write(row.key, *value);
    else
        m_defaults.remove(row.key);
}

// The value is taken by copy, so a caller may pass back a reference it got from a getter. The
// signal comes last: a slot that reads the member or the defaults already finds the new value.
template <class T> void Prefs::set(const Row<T>& row, T value)
{
    this->*row.field = std::move(value);
    store(row);
    Q_EMIT changed(row.setting);
}

void Prefs::setMode(RestoreMode mode)
{
    set(Rows::mode, mode);
}

void Prefs::setExclusions(const Exclusions& exclusions)
{
    set(Rows::exclusions, exclusions);
}

void Prefs::setShortcut(ShortcutKey key, const std::optional<velmor::KeyCombo>& combo)
{
    m_shortcuts[key] = combo;
    // No combination is written as an empty list rather than by removing the key, since an absent
    // key would bring the default back at the next start.
    write(defaultsKey(key), prefs::StoredShortcut::write(combo));
    Q_EMIT changed(setting(key));
}

void Prefs::setOnboardingDone(bool done)
{
    set(Rows::onboardingDone, done);
}

void Prefs::setGoneDisplay(GoneDisplayChoice choice)
{
    set(Rows::goneDisplay, choice);
}

void Prefs::setOrganizeRanking(OrganizeRanking ranking)
{
    set(Rows::organizeRanking, ranking);
}

void Prefs::setPileStyle(PileStyle style)
{
    set(Rows::pileStyle, style);
}

void Prefs::setOrganizeExcluded(const Exclusions& excluded)
{
    set(Rows::organizeExcluded, excluded);
}

void Prefs::setPins(const quorvel::BundleMap<OrganizePin>& pins)
{
    set(Rows::pins, pins);
}

void Prefs::setHomes(const quorvel::AppHomes& homes)
{
    // Stored only when they differ: an equal value may have been stored by an
    // older version in another form, which stays until the homes change.
    if (homes == m_homes) {
        // Listeners hear of this set as of any other, though nothing was written.
        Q_EMIT changed(Setting::homes);
        return;
    }
    set(Rows::homes, homes);
}

void Prefs::setPlannerSeen(bool seen)
{
    set(Rows::plannerSeen, seen);
}

void Prefs::setQuitChoice(QuitChoice choice)
{
    set(Rows::quitChoice, choice);
}

void Prefs::setLaunchAtLogin(bool launch)
{
    const base::Status done = launch ? m_loginItems.registerItem() : m_loginItems.unregisterItem();
    if (!done)
        m_trace.log([&] { return TraceText::launchAtLoginFailed(done.error()); });
    // Emitted after a failure too, so that readers ask the service again and show the state it
    // really has.
    Q_EMIT changed(Setting::loginItem);
}

std::optional<base::Date> Prefs::keptArrangement() const
{
    return prefs::readDate(m_defaults.object(keptArrangementKey));
}

void Prefs::writeKeptArrangement(base::Date at)
{
    write(keptArrangementKey, at);
}

// Combines the current members into one value for a run; the homes are resolved against the given
// displays, so the result belongs to that set of displays.
OrganizeSettings Prefs::organizeSettings(const std::vector<quorvel::HomeDisplay>& displays) const
{
    OrganizeSettings settings;
    settings.ranking = m_organizeRanking;
    settings.style = m_pileStyle;
    // An application restore never moves is never organized either.
    for (const Exclusions* list : { &m_organizeExcluded, &m_exclusions })
        settings.excluded.insert(list->bundleIDs().begin(), list->bundleIDs().end());
    settings.pins = m_pins;
    settings.homes = m_homes.resolve(displays);
    // The gap and the step are fixed here and are not stored settings.
    settings.gap = 8.0;
    settings.step = 28.0;
    return settings;
}

void Prefs::migratePins(const std::vector<quorvel::HomeDisplay>& displays)
{
    if (m_pins.empty() || m_run == Run::readOnly)
        return;
    quorvel::BundleMap<quorvel::LegacyPin> legacy;
    for (const auto& [bundleID, pin] : m_pins)
        legacy.emplace(bundleID, pin.legacy());
    auto migration = quorvel::AppHomes::migrate(legacy, m_homes, displays);
    // As many left over as there were pins means that none could move. With three pins, three left
    // over ends here, while one left over goes on and keeps just that pin.
    if (migration.leftover.size() == m_pins.size())
        return;
    m_homes = std::move(migration.homes);
    quorvel::BundleMap<OrganizePin> leftover;
    for (const auto& [bundleID, pin] : migration.leftover)
        leftover.emplace(bundleID, OrganizePin::from(pin));
    m_pins = std::move(leftover);
    store(Rows::homes); // also when every migrated application already had a home
    store(Rows::pins);
    // Both members and both keys are up to date before the first signal, so a slot for the homes
    // that also reads the pins sees the reduced set.
    Q_EMIT changed(Setting::homes);
    Q_EMIT changed(Setting::pins);
}

} // namespace brantle
