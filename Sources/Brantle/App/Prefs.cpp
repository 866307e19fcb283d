/*
 * Holds the user's settings in memory, backed by the defaults store. Construction reads the stored
 * values and then moves old pins over to homes where that is possible. After that a typical setter
 * updates its member, writes the value and emits its signal, in that order. The login item and the
 * kept arrangement have no member here and go straight to their services. One instance at a time
 * can be installed as the shared one, and it must be installed before shared() is called.
 */
#include "Brantle/App/Prefs.h"

#include "Brantle/App/PrefsCoding.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Defaults.h"
#include "Platform/LoginItems.h"

#include <cstdio>
#include <cstdlib>

namespace brantle {

namespace {

// These strings name values already stored for users; changing one makes the earlier value
// unreachable.
constexpr std::string_view modeKey = "mode";
constexpr std::string_view exclusionsKey = "dontMove";
constexpr std::string_view onboardingDoneKey = "onboardingDone";
constexpr std::string_view goneDisplayKey = "goneDisplay";
constexpr std::string_view organizeRankingKey = "organizeRanking";
constexpr std::string_view pileStyleKey = "pileStyle";
constexpr std::string_view organizeExcludedKey = "organizeExcluded";
constexpr std::string_view plannerSeenKey = "organizePlannerSeen";
constexpr std::string_view quitChoiceKey = "quitChoice";
constexpr std::string_view keptArrangementKey = "keptArrangement";

// The modifiers of most shortcuts: control, option and command.
constexpr std::uint32_t hold = velmor::KeyCombo::control | velmor::KeyCombo::option | velmor::KeyCombo::command;

// Not owned: Installation sets and restores it, and the destructor of the installed store clears
// it.
Prefs* s_shared = nullptr;

} // namespace

// GoogleTest finds a function of this name and signature by argument-dependent lookup and uses it
// to print the value in failure messages.
void PrintTo(ShortcutKey key, std::ostream* os)
{
    *os << Prefs::defaultsKey(key);
}

// The switch has no default branch, so a compiler can warn when a new enumerator is not handled.
// The return after it serves values outside the enumeration.
std::string_view Prefs::defaultsKey(ShortcutKey key)
{
    switch (key) {
    case ShortcutKey::restoreKey:
        return "restoreKey";
    case ShortcutKey::saveKey:
        return "saveKey";
    case ShortcutKey::organizeKey:
        return "organizeKey";
    case ShortcutKey::cycleKey:
        return "cycleKey";
    case ShortcutKey::cycleBackKey:
        return "cycleBackKey";
    case ShortcutKey::undoOrganizeKey:
        return "undoOrganizeKey";
    case ShortcutKey::overviewKey:
        return "overviewKey";
    case ShortcutKey::plannerKey:
        return "plannerKey";
    }
    return "plannerKey";
}

// Gives the combination used when none is stored. The first argument is a key code of the physical
// key, not a character, hence the letters noted beside them. An empty result means the action
// starts without a shortcut.
std::optional<velmor::KeyCombo> Prefs::defaultShortcut(ShortcutKey key)
{
    switch (key) {
    case ShortcutKey::restoreKey:
        return velmor::KeyCombo(15, hold); // R
    case ShortcutKey::saveKey:
        return velmor::KeyCombo(1, hold); // S
    case ShortcutKey::organizeKey:
        return velmor::KeyCombo(31, hold); // O
    case ShortcutKey::cycleKey:
        return velmor::KeyCombo(35, hold); // P
    case ShortcutKey::cycleBackKey:
        // Same key as cycleKey with shift added, so stepping back is the shifted form of stepping
        // forward.
        return velmor::KeyCombo(35, hold | velmor::KeyCombo::shift);
    case ShortcutKey::undoOrganizeKey:
        return velmor::KeyCombo(6, hold); // Z
    case ShortcutKey::overviewKey:
        return velmor::KeyCombo(9, hold); // V
    case ShortcutKey::plannerKey:
        return std::nullopt;
    }
    return std::nullopt;
}

// Maps a key to a pointer to its signal, which lets setShortcut serve every shortcut with one
// body. A new shortcut needs an entry here, in defaultsKey and in defaultShortcut.
Prefs::ChangedSignal Prefs::changedSignal(ShortcutKey key)
{
    switch (key) {
    case ShortcutKey::restoreKey:
        return &Prefs::restoreKeyChanged;
    case ShortcutKey::saveKey:
        return &Prefs::saveKeyChanged;
    case ShortcutKey::organizeKey:
        return &Prefs::organizeKeyChanged;
    case ShortcutKey::cycleKey:
        return &Prefs::cycleKeyChanged;
    case ShortcutKey::cycleBackKey:
        return &Prefs::cycleBackKeyChanged;
    case ShortcutKey::undoOrganizeKey:
        return &Prefs::undoOrganizeKeyChanged;
    case ShortcutKey::overviewKey:
        return &Prefs::overviewKeyChanged;
    case ShortcutKey::plannerKey:
        return &Prefs::plannerKeyChanged;
    }
    return &Prefs::plannerKeyChanged;
}

Prefs::Prefs(platform::Defaults& defaults, platform::LoginItems& loginItems, Trace& trace, Run run,
    const std::vector<quorvel::HomeDisplay>& displays)
    : m_defaults(defaults)
    , m_loginItems(loginItems)
    , m_trace(trace)
    , m_run(run)
{
    // Values read as defaults are not written back: they are stored when set.
    m_mode = prefs::readCase(defaults.object(modeKey), m_mode);
    m_exclusions = prefs::readExclusions(defaults.object(exclusionsKey));
    // Shortcuts are read one by one through the same key mapping that setShortcut writes with, and
    // the built-in combination is handed over as the default.
    for (ShortcutKey key : shortcutKeys)
        m_shortcuts[index(key)]
            = prefs::StoredShortcut::read(defaults.object(defaultsKey(key))).orDefault(defaultShortcut(key));
    m_onboardingDone = prefs::readFlag(defaults.object(onboardingDoneKey));
    m_goneDisplay = prefs::readCase(defaults.object(goneDisplayKey), m_goneDisplay);
    m_organizeRanking = prefs::readCase(defaults.object(organizeRankingKey), m_organizeRanking);
    m_pileStyle = prefs::readCase(defaults.object(pileStyleKey), m_pileStyle);
    m_organizeExcluded = prefs::readExclusions(defaults.object(organizeExcludedKey));
    m_pins = OrganizePin::loadAll(prefs::readData(defaults.object(quorvel::AppHomes::legacyPinsKey)));
    m_homes = quorvel::AppHomes::load(prefs::readData(defaults.object(quorvel::AppHomes::storageKey)));
    m_plannerSeen = prefs::readFlag(defaults.object(plannerSeenKey));
    m_quitChoice = prefs::readCase(defaults.object(quitChoiceKey), m_quitChoice);
    // Must come last of the steps on pins and homes, since it works on both as loaded above.
    migratePins(displays);
}

Prefs::~Prefs()
{
    // Clears the pointer only if this very store is installed; destroying another store leaves the
    // shared one in place.
    if (s_shared == this)
        s_shared = nullptr;
}

Prefs& Prefs::shared()
{
    // Stops the program with a message instead of creating a store, because a store needs services
    // that only the caller can supply.
    if (!s_shared) {
        std::fputs("Prefs::shared() used before a store was installed\n", stderr);
        std::abort();
    }
    return *s_shared;
}

// Installs the store and remembers the one before it. Installations nest: with A installed and
// then B, ending B brings A back, so they must end in reverse order.
Prefs::Installation::Installation(Prefs& prefs)
    : m_previous(std::exchange(s_shared, &prefs))
{
}

Prefs::Installation::~Installation()
{
    s_shared = m_previous;
}

// The two inputs are judged differently: demoMenu counts only when it is exactly "1", while
// simulateDisplays counts as soon as it is present, even with an empty value. So demoMenu "0"
// alone gives false.
bool Prefs::isReadOnlyRun(std::optional<std::string_view> demoMenu, std::optional<std::string_view> simulateDisplays)
{
    return demoMenu == "1" || simulateDisplays.has_value();
}

bool Prefs::readOnlyRun()
{
    // Evaluated once, on the first call; later changes to the environment have no effect on the
    // answer.
    static const bool readOnly = [] {
        const auto variable = [](const char* name) -> std::optional<std::string_view> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string_view>(value) : std::nullopt;
        };
        return isReadOnlyRun(variable("BRANTLE_DEMO_MENU"), variable("BRANTLE_SIMULATE_DISPLAYS"));
    }();
    return readOnly;
}

void Prefs::write(std::string_view key, const platform::DefaultsValue& value)
{
    m_defaults.set(key, value);
}

// When the pins yield no data the key is removed, so nothing outdated is read at the next start.
// writeHomes works the same way.
void Prefs::writePins()
{
    if (const auto data = OrganizePin::data(m_pins))
        write(quorvel::AppHomes::legacyPinsKey, prefs::writeData(*data));
    else
        m_defaults.remove(quorvel::AppHomes::legacyPinsKey);
}

void Prefs::writeHomes()
{
    if (const auto data = m_homes.data())
        write(quorvel::AppHomes::storageKey, prefs::writeData(*data));
    else
        m_defaults.remove(quorvel::AppHomes::storageKey);
}

// The member is set before the signal goes out, so a slot that reads the setting back sees the new
// value. Setting an equal value still writes and signals. The other simple setters follow this
// pattern.
void Prefs::setMode(RestoreMode mode)
{
    m_mode = mode;
    write(modeKey, prefs::writeCase(mode));
    Q_EMIT modeChanged();
}

void Prefs::setExclusions(const Exclusions& exclusions)
{
    m_exclusions = exclusions;
    write(exclusionsKey, prefs::writeExclusions(exclusions));
    Q_EMIT exclusionsChanged();
}

void Prefs::setShortcut(ShortcutKey key, const std::optional<velmor::KeyCombo>& combo)
{
    m_shortcuts[index(key)] = combo;
    // An empty combination is written too and the key is not removed, so clearing a shortcut
    // leaves a stored record.
    write(defaultsKey(key), prefs::StoredShortcut::write(combo));
    Q_EMIT(this->*changedSignal(key))();
}

void Prefs::setOnboardingDone(bool done)
{
    m_onboardingDone = done;
    write(onboardingDoneKey, done);
    Q_EMIT onboardingDoneChanged();
}

void Prefs::setGoneDisplay(GoneDisplayChoice choice)
{
    m_goneDisplay = choice;
    write(goneDisplayKey, prefs::writeCase(choice));
    Q_EMIT goneDisplayChanged();
}

void Prefs::setOrganizeRanking(OrganizeRanking ranking)
{
    m_organizeRanking = ranking;
    write(organizeRankingKey, prefs::writeCase(ranking));
    Q_EMIT organizeRankingChanged();
}

void Prefs::setPileStyle(PileStyle style)
{
    m_pileStyle = style;
    write(pileStyleKey, prefs::writeCase(style));
    Q_EMIT pileStyleChanged();
}

void Prefs::setOrganizeExcluded(const Exclusions& excluded)
{
    m_organizeExcluded = excluded;
    write(organizeExcludedKey, prefs::writeExclusions(excluded));
    Q_EMIT organizeExcludedChanged();
}

void Prefs::setPins(const quorvel::BundleMap<OrganizePin>& pins)
{
    m_pins = pins;
    writePins();
    Q_EMIT pinsChanged();
}

void Prefs::setHomes(const quorvel::AppHomes& homes)
{
    // Compared before the assignment, which would otherwise make both sides equal. Equal homes
    // skip the write, but the signal is emitted either way.
    const bool changed = !(homes == m_homes);
    m_homes = homes;
    if (changed)
        writeHomes();
    Q_EMIT homesChanged();
}

void Prefs::setPlannerSeen(bool seen)
{
    m_plannerSeen = seen;
    write(plannerSeenKey, seen);
    Q_EMIT plannerSeenChanged();
}

void Prefs::setQuitChoice(QuitChoice choice)
{
    m_quitChoice = choice;
    write(quitChoiceKey, prefs::writeCase(choice));
    Q_EMIT quitChoiceChanged();
}

void Prefs::setLaunchAtLogin(bool launch)
{
    // The result comes from the system's login items and is not kept here. A failure is only
    // logged, and the signal follows in both cases so that listeners can look at the actual state
    // again.
    const base::Status done = launch ? m_loginItems.registerItem() : m_loginItems.unregisterItem();
    if (!done)
        m_trace.log([&] { return TraceText::launchAtLoginFailed(done.error()); });
    Q_EMIT loginItemChanged();
}

std::optional<base::Date> Prefs::keptArrangement() const
{
    // Read from the store on each call, so a date written by writeKeptArrangement needs no member
    // to be updated.
    return prefs::readDate(m_defaults.object(keptArrangementKey));
}

void Prefs::writeKeptArrangement(base::Date at)
{
    write(keptArrangementKey, at);
}

OrganizeSettings Prefs::organizeSettings(const std::vector<quorvel::HomeDisplay>& displays) const
{
    // Gathers the settings into a value of its own; later changes to the preferences do not reach
    // a copy already handed out. Homes are resolved against the displays passed in, so the result
    // holds for that set of displays.
    OrganizeSettings settings;
    settings.ranking = m_organizeRanking;
    settings.style = m_pileStyle;
    // An application restore never moves is never organized either.
    for (const Exclusions* list : { &m_organizeExcluded, &m_exclusions })
        settings.excluded.insert(list->bundleIDs().begin(), list->bundleIDs().end());
    settings.pins = m_pins;
    settings.homes = m_homes.resolve(displays);
    settings.gap = 8.0;
    settings.step = 28.0;
    return settings;
}

void Prefs::migratePins(const std::vector<quorvel::HomeDisplay>& displays)
{
    // A read-only run keeps pins and homes as loaded and writes nothing here.
    if (m_pins.empty() || m_run == Run::readOnly)
        return;
    quorvel::BundleMap<quorvel::LegacyPin> legacy;
    for (const auto& [bundleID, pin] : m_pins)
        legacy.emplace(bundleID, pin.legacy());
    auto migration = quorvel::AppHomes::migrate(legacy, m_homes, displays);
    // As many leftovers as pins means none could be migrated, so nothing is written or signalled.
    // With three pins and one leftover, two have moved and the method goes on.
    if (migration.leftover.size() == m_pins.size())
        return;
    m_homes = std::move(migration.homes);
    quorvel::BundleMap<OrganizePin> leftover;
    for (const auto& [bundleID, pin] : migration.leftover)
        leftover.emplace(bundleID, OrganizePin::from(pin));
    m_pins = std::move(leftover);
    // Homes are written before the pins are reduced: if the program stops in between, the old pins
    // are still stored and can be migrated at the next start.
    writeHomes(); // also when every migrated application already had a home
    writePins();
    Q_EMIT homesChanged();
    Q_EMIT pinsChanged();
}

} // namespace brantle
