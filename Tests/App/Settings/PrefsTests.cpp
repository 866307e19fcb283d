/*
 * Checks the settings store over a simulated desktop: what it makes of stored values, what it
 * writes back and which changes it signals. Tests plant raw values in the user defaults, open a
 * store over them, then compare both its getters and the raw values. The raw side matters because
 * reading must leave stored values alone, except that opening a normal run may turn display pins
 * into app homes. Opening a second store over the same defaults plays the part of a restart. The
 * last test repeats the reading rules over a real JSON settings file.
 */
#include "Brantle/App/Settings/Prefs.h"

#include "Brantle/App/Settings/HotKeyTable.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/Sim/SimDesktop.h"
#include "StoredValues.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fs = std::filesystem;
using brantle::Exclusions;
using brantle::GoneDisplayChoice;
using brantle::OrganizePin;
using brantle::OrganizeRanking;
using brantle::PileStyle;
using brantle::Prefs;
using brantle::QuitChoice;
using brantle::RestoreMode;
using brantle::ShortcutKey;
using platform::DefaultsBytes;
using platform::DefaultsValue;
using quorvel::AppHome;
using quorvel::AppHomes;
using quorvel::HomeArea;
using quorvel::HomeDisplay;
using quorvel::HomeSide;
using velmor::KeyCombo;

namespace {

using Stored = std::map<std::string, DefaultsValue, std::less<>>;

// A settings store over the simulated desktop's user defaults and login items,
// tracing into a file of its own.
class PrefsTest : public ::testing::Test {
protected:
    // Pins name a display by its index in `displays`, so the order counts: 0 is the built-in
    // display, 1 the DELL, and 2 or more has no display.
    const HomeDisplay builtIn { "UUID-A", "Built-in Display", 1440, 900 };
    const HomeDisplay dell { "UUID-B", "DELL U2720Q", 2560, 1440 };
    std::vector<HomeDisplay> displays { builtIn, dell };

    // Writes below the store, with no setter and no signal. An open store keeps values such as the
    // pins in memory, so plant before `open()` unless the test is about a later read.
    void plant(std::string_view key, const DefaultsValue& value) { desktop.defaults().set(key, value); }
    void plant(const Stored& values)
    {
        for (const auto& [key, value] : values)
            plant(key, value);
    }
    // A reference to the live values, not a snapshot: a comparison sees whatever has been written
    // up to that moment.
    const Stored& stored() { return desktop.defaults().values(); }
    // Tells an absent key (`nullopt`) from one stored with an empty value. The shortcuts depend on
    // that difference: an absent key gives the fallback, an empty list means cleared.
    std::optional<DefaultsValue> stored(std::string_view key)
    {
        const auto it = stored().find(key);
        // The explicit `std::optional` gives both branches of the conditional a common type;
        // `nullopt` and a bare value have none.
        return it == stored().end() ? std::nullopt : std::optional(it->second);
    }

    // Each call builds a new store over the same defaults, login items and trace, so values
    // written through one are read afresh by the next. In a normal run the constructor also
    // migrates pins against `displays`.
    std::unique_ptr<Prefs> open(Prefs::Run run = Prefs::Run::normal)
    {
        return std::make_unique<Prefs>(desktop.defaults(), desktop.loginItems(), trace, run, displays);
    }

    std::string traced() const { return TemporaryFolder::read(trace.url()); }

    // Holds for a store with nothing usable stored. The shortcuts are compared with the fallbacks
    // of the store's own table, so a wrong fallback in that table passes here; the first test pins
    // the literal values.
    static void expectEveryDefault(const Prefs& prefs)
    {
        EXPECT_EQ(prefs.mode(), RestoreMode::automatic);
        EXPECT_TRUE(prefs.exclusions().bundleIDs().empty());
        for (const Prefs::ShortcutSetting& row : Prefs::shortcuts()) {
            SCOPED_TRACE(row.defaultsKey);
            EXPECT_EQ(prefs.shortcut(row.key), row.fallback);
        }
        EXPECT_FALSE(prefs.onboardingDone());
        EXPECT_EQ(prefs.goneDisplay(), GoneDisplayChoice::tidy);
        EXPECT_EQ(prefs.organizeRanking(), OrganizeRanking::windowCount);
        EXPECT_EQ(prefs.pileStyle(), PileStyle::cascade);
        EXPECT_TRUE(prefs.organizeExcluded().bundleIDs().empty());
        EXPECT_TRUE(prefs.pins().empty());
        EXPECT_TRUE(prefs.homes().isEmpty());
        EXPECT_FALSE(prefs.plannerSeen());
        EXPECT_EQ(prefs.quitChoice(), QuitChoice::ask);
        EXPECT_EQ(prefs.keptArrangement(), std::nullopt);
    }

    static AppHomes homesOf(std::initializer_list<std::pair<std::string, AppHome>> entries)
    {
        AppHomes homes;
        for (const auto& [bundleID, home] : entries)
            homes.setHome(bundleID, home);
        return homes;
    }

    // Declaration order matters: the trace is built from the desktop's defaults and clock and the
    // folder's path, so both must be made before it and destroyed after it.
    platform::sim::SimDesktop desktop;
    TemporaryFolder folder;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
};

// Counts the changes of one setting while it lives.
struct SignalCount {
    // The callback captures `this`, so the counter must stay at one address for as long as it is
    // connected; that is why copying is deleted, which also rules out moving.
    SignalCount(Prefs& prefs, Prefs::Setting setting)
        : connection(prefs.onChange(setting, &prefs, [this] { ++count; }))
    {
    }
    // The connection's context is the store, which outlives the counter in these tests. Without
    // this, a later change would increment a count that no longer exists.
    ~SignalCount() { QObject::disconnect(connection); }
    SignalCount(const SignalCount&) = delete;
    SignalCount& operator=(const SignalCount&) = delete;

    QMetaObject::Connection connection;
    int count = 0;
};

} // namespace

// Even a normal run, which may write while migrating pins, must leave empty defaults empty.
// Defaults that were written on opening would look like choices of the user ever after.
TEST_F(PrefsTest, NothingStoredGivesEveryDefaultAndWritesNothing)
{
    const auto prefs = open();
    expectEveryDefault(*prefs);
    // The documented values of the shortcuts nothing was stored for.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), KeyCombo(15, 0x1900));
    EXPECT_EQ(prefs->shortcut(ShortcutKey::saveKey), KeyCombo(1, 0x1900));
    EXPECT_EQ(prefs->shortcut(ShortcutKey::organizeKey), KeyCombo(31, 0x1900));
    EXPECT_EQ(prefs->shortcut(ShortcutKey::cycleKey), KeyCombo(35, 0x1900));
    // The same key code as `cycleKey` with 0x200 (Shift) added: 0x1900 + 0x200 = 0x1B00.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::cycleBackKey), KeyCombo(35, 0x1B00));
    EXPECT_EQ(prefs->shortcut(ShortcutKey::undoOrganizeKey), KeyCombo(6, 0x1900));
    EXPECT_EQ(prefs->shortcut(ShortcutKey::overviewKey), KeyCombo(9, 0x1900));
    EXPECT_EQ(prefs->shortcut(ShortcutKey::plannerKey), std::nullopt);
    EXPECT_TRUE(stored().empty());
}

// One unusable value per key, each wrong in its own way: another kind, a wrong element in a list,
// a number out of range, or a name in the wrong case ("Minimize"). A bad element spoils the whole
// list: ["com.a", 2] excludes nothing, not just "com.a".
TEST_F(PrefsTest, ValuesOfTheWrongKindReadAsDefaultsAndStayAsTheyAre)
{
    // For shortcuts, -1 and 4294967296 (2^32) lie just outside an unsigned 32-bit number. They
    // must give the fallback and not wrap around: cut to 32 bits, 2^32 would become 0, a key
    // without modifiers.
    const Stored wrong = {
        { "mode", 1 },
        { "dontMove", "com.a" },
        { "restoreKey", "R" },
        { "saveKey", DefaultsValue::List { 1.0, 2.0 } },
        { "organizeKey", integers({ 31, -1 }) },
        { "cycleKey", true },
        { "cycleBackKey", integers({ 35, 4294967296 }) },
        { "undoOrganizeKey", base::Date(1) },
        { "overviewKey", data("[9, 6400]") },
        { "plannerKey", DefaultsValue::List { "a", "b" } },
        { "onboardingDone", 1 },
        { "goneDisplay", "Minimize" },
        { "organizeRanking", DefaultsValue::List { "recency" } },
        { "pileStyle", true },
        { "organizeExcluded", DefaultsValue::List { "com.a", 2 } },
        { "organizePins", R"({"com.a": {"display": 0}})" },
        { "organizeHomes", data("not json") },
        { "organizePlannerSeen", "true" },
        { "quitChoice", "Keep" },
        { "keptArrangement", 12.5 },
    };
    plant(wrong);
    expectEveryDefault(*open());
    // The whole map is compared, so a value repaired, removed or added while reading would fail
    // here.
    EXPECT_EQ(stored(), wrong);
}

// The counterpart of the wrong kinds: usable values, some of which are normalised in memory as
// they are read.
TEST_F(PrefsTest, StoredValuesReadBack)
{
    const AppHomes homes = homesOf({ { "com.mail", AppHome { dell, HomeArea::half(HomeSide::second) } } });
    plant({
        { "mode", "off" },
        { "dontMove", DefaultsValue::List { "com.b", "com.a", "com.b" } },
        { "restoreKey", integers({ 15, 0x1F00 }) },
        { "saveKey", integers({}) },
        { "organizeKey", integers({ 31 }) },
        { "plannerKey", integers({ 45, 0x100 }) },
        { "onboardingDone", true },
        { "goneDisplay", "minimize" },
        { "organizeRanking", "recency" },
        { "pileStyle", "stack" },
        { "organizeExcluded", DefaultsValue::List { "com.x" } },
        { "organizeHomes", data(*homes.data()) },
        { "organizePlannerSeen", true },
        { "quitChoice", "keep" },
        { "keptArrangement", base::Date(757382400.25) },
    });
    const auto prefs = open();
    EXPECT_EQ(prefs->mode(), RestoreMode::off);
    // Planted as b, a, b: the list reads back sorted and without the duplicate.
    EXPECT_EQ(prefs->exclusions().bundleIDs(), (std::vector<std::string> { "com.a", "com.b" }));
    // 0x1F00 holds 0x400, which is none of the modifiers, so it is dropped: 0x1F00 - 0x400 =
    // 0x1B00.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), KeyCombo(15, 0x1B00));
    // An empty list is a cleared shortcut, not a missing one, so the fallback 0x1900 combination
    // must not come back.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::saveKey), std::nullopt);
    // A list of integers that is not a pair also reads as no shortcut, while a list with a wrong
    // kind or an out-of-range number reads as the fallback.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::organizeKey), std::nullopt);
    EXPECT_EQ(prefs->shortcut(ShortcutKey::plannerKey), KeyCombo(45, 0x100));
    EXPECT_TRUE(prefs->onboardingDone());
    EXPECT_EQ(prefs->goneDisplay(), GoneDisplayChoice::minimize);
    EXPECT_EQ(prefs->organizeRanking(), OrganizeRanking::recency);
    EXPECT_EQ(prefs->pileStyle(), PileStyle::stack);
    EXPECT_EQ(prefs->organizeExcluded().bundleIDs(), (std::vector<std::string> { "com.x" }));
    EXPECT_EQ(prefs->homes(), homes);
    EXPECT_TRUE(prefs->plannerSeen());
    EXPECT_EQ(prefs->quitChoice(), QuitChoice::keep);
    EXPECT_EQ(prefs->keptArrangement(), base::Date(757382400.25));
}

// Regression: "saveKey": [1, 0] (or [1, 1835008], whose bits are no modifier)
// grabbed plain S on the root window, and every "s" typed in any program went
// to Brantle. A stored combination the shortcut recorder would refuse is not
// registered, the trace says so once, and the stored value stays as it is.
TEST_F(PrefsTest, AStoredShortcutWithoutAHoldModifierIsNotRegistered)
{
    // Covers each outcome: no modifier at all, only bits that are no modifier (1835008 is
    // 0x1C0000), Shift alone, a real modifier mixed with such bits (0x1C1000 keeps 0x1000), and a
    // function key alone.
    const Stored planted = {
        { "saveKey", integers({ 1, 0 }) },
        { "cycleKey", integers({ 35, 1835008 }) },
        { "organizeKey", integers({ 31, 0x200 }) },
        { "restoreKey", integers({ 15, 0x1C1000 }) },
        { "plannerKey", integers({ 96, 0 }) },
    };
    plant(planted);
    const auto prefs = open();
    EXPECT_EQ(prefs->shortcut(ShortcutKey::saveKey), std::nullopt);
    EXPECT_EQ(prefs->shortcut(ShortcutKey::cycleKey), std::nullopt);
    EXPECT_EQ(prefs->shortcut(ShortcutKey::organizeKey), std::nullopt);
    // Bits that are no modifier are dropped, and said to be.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), KeyCombo(15, KeyCombo::control));
    // A function key alone is one the recorder takes.
    EXPECT_EQ(prefs->shortcut(ShortcutKey::plannerKey), KeyCombo(96, 0));

    // Follows the values to where hot keys are planned: a refused combination must reach the plan
    // as no shortcut, so that no entry is left that could not be registered globally.
    const auto plan = brantle::HotKeyTable::plan({}, [&](ShortcutKey key) { return prefs->shortcut(key); });
    for (const brantle::HotKeyTable::Entry& entry : plan.entries) {
        SCOPED_TRACE(Prefs::defaultsKey(entry.command));
        EXPECT_TRUE(entry.combo.isValidGlobal()) << entry.combo;
    }
    // The messages come in the order of the shortcuts' table, not in planted or sorted key order.
    // `cycleKey` gets one message although its bits are dropped too, and `plannerKey` gets none.
    EXPECT_EQ(traceMessages(trace),
        (std::vector<std::string> {
            "shortcut restoreKey stored as [15, 1839104] holds bits that are no modifier (0x1C0000): read as Super+R",
            "shortcut saveKey stored as [1, 0] is S without Ctrl, Alt or Super: not registered",
            "shortcut organizeKey stored as [31, 512] is Shift+O without Ctrl, Alt or Super: not registered",
            "shortcut cycleKey stored as [35, 1835008] is P without Ctrl, Alt or Super: not registered",
        }));
    EXPECT_EQ(stored(), planted);
}

// Each row gives a setter, the exact raw value it must leave behind and the setting it must
// announce. The raw value is the stored format, so a changed expectation here means existing
// settings files read differently.
TEST_F(PrefsTest, EverySetWritesItsKeyAtOnceAndSignalsItsProperty)
{
    struct Row {
        const char* key;
        std::function<void(Prefs&)> set;
        DefaultsValue written;
        Prefs::Setting setting;
    };
    const std::vector<Row> rows = {
        { "mode", [](Prefs& p) { p.setMode(RestoreMode::ask); }, "ask", Prefs::Setting::mode },
        { "dontMove",
            [](Prefs& p) {
                // Given as b, a but stored as a, b: exclusions are written in sorted order.
                p.setExclusions(Exclusions({ "com.b", "com.a" }));
            },
            DefaultsValue::List { "com.a", "com.b" }, Prefs::Setting::exclusions },
        { "restoreKey", [](Prefs& p) { p.setShortcut(ShortcutKey::restoreKey, KeyCombo(15, 0x300)); },
            integers({ 15, 0x300 }), Prefs::Setting::restoreKey },
        { "overviewKey", [](Prefs& p) { p.setShortcut(ShortcutKey::overviewKey, std::nullopt); }, integers({}),
            Prefs::Setting::overviewKey },
        { "onboardingDone", [](Prefs& p) { p.setOnboardingDone(true); }, true, Prefs::Setting::onboardingDone },
        { "goneDisplay", [](Prefs& p) { p.setGoneDisplay(GoneDisplayChoice::keepSpot); }, "keepSpot",
            Prefs::Setting::goneDisplay },
        { "organizeRanking", [](Prefs& p) { p.setOrganizeRanking(OrganizeRanking::recency); }, "recency",
            Prefs::Setting::organizeRanking },
        { "pileStyle", [](Prefs& p) { p.setPileStyle(PileStyle::stack); }, "stack", Prefs::Setting::pileStyle },
        { "organizeExcluded", [](Prefs& p) { p.setOrganizeExcluded(Exclusions({ "com.z" })); },
            DefaultsValue::List { "com.z" }, Prefs::Setting::organizeExcluded },
        { "organizePins",
            [](Prefs& p) {
                // A pin without a side is written without a "side" member, not with a null one.
                p.setPins({ { "com.a", OrganizePin { 1, std::nullopt } } });
            },
            data(R"({"com.a":{"display":1}})"), Prefs::Setting::pins },
        { "organizePlannerSeen", [](Prefs& p) { p.setPlannerSeen(true); }, true, Prefs::Setting::plannerSeen },
        { "quitChoice", [](Prefs& p) { p.setQuitChoice(QuitChoice::putBack); }, "putBack", Prefs::Setting::quitChoice },
    };
    const auto prefs = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // Connected before the setter runs and gone at the end of the row, so it counts just this
        // one change; zero or two signals both fail.
        SignalCount signal(*prefs, row.setting);
        row.set(*prefs);
        EXPECT_EQ(stored(row.key), row.written);
        EXPECT_EQ(signal.count, 1);
    }
}

// Counts the signals of every shortcut while one is set, which catches a setter that announces a
// neighbour's setting as well as or instead of its own.
TEST_F(PrefsTest, EachShortcutAnnouncesItsOwnSetting)
{
    const auto prefs = open();
    for (const Prefs::ShortcutSetting& row : Prefs::shortcuts()) {
        const ShortcutKey key = row.key;
        SCOPED_TRACE(row.defaultsKey);
        // Held by pointer because a `SignalCount` can be neither copied nor moved when the vector
        // grows.
        std::vector<std::unique_ptr<SignalCount>> counts;
        for (const Prefs::ShortcutSetting& other : Prefs::shortcuts())
            counts.push_back(std::make_unique<SignalCount>(*prefs, other.setting));
        // Each shortcut in turn gets the same combination, and the store takes it: a duplicate is
        // not refused at this level.
        prefs->setShortcut(key, KeyCombo(1, 0x100));
        // `counts` was filled in table order, so index `i` names the same shortcut in both lists.
        for (std::size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ(counts[i]->count, Prefs::shortcuts()[i].key == key ? 1 : 0);
        EXPECT_EQ(stored(Prefs::defaultsKey(key)), integers({ 1, 0x100 }));
    }
}

// Written out by hand instead of taken from the table, because renaming a stored key would make
// users' saved shortcuts read as fallbacks.
TEST_F(PrefsTest, EachShortcutKeepsItsStoredKeyAndItsSetting)
{
    // The names a settings file already holds: the shortcuts' table must keep them.
    struct Row {
        ShortcutKey key;
        const char* stored;
        Prefs::Setting setting;
    };
    const Row rows[] = {
        { ShortcutKey::restoreKey, "restoreKey", Prefs::Setting::restoreKey },
        { ShortcutKey::saveKey, "saveKey", Prefs::Setting::saveKey },
        { ShortcutKey::organizeKey, "organizeKey", Prefs::Setting::organizeKey },
        { ShortcutKey::cycleKey, "cycleKey", Prefs::Setting::cycleKey },
        { ShortcutKey::cycleBackKey, "cycleBackKey", Prefs::Setting::cycleBackKey },
        { ShortcutKey::undoOrganizeKey, "undoOrganizeKey", Prefs::Setting::undoOrganizeKey },
        { ShortcutKey::overviewKey, "overviewKey", Prefs::Setting::overviewKey },
        { ShortcutKey::plannerKey, "plannerKey", Prefs::Setting::plannerKey },
    };
    // A shortcut added to the table without a row here stops the test, so its stored key has to be
    // fixed too.
    ASSERT_EQ(std::size(rows), Prefs::shortcuts().size());
    const auto prefs = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(Prefs::defaultsKey(row.key), row.stored);
        EXPECT_EQ(Prefs::setting(row.key), row.setting);
        SignalCount signal(*prefs, row.setting);
        prefs->setShortcut(row.key, KeyCombo(2, 0x900));
        EXPECT_EQ(stored(row.stored), integers({ 2, 0x900 }));
        EXPECT_EQ(signal.count, 1);
    }
    // Setting all of them must leave as many keys as rows; two shortcuts sharing one key would
    // leave fewer.
    EXPECT_EQ(stored().size(), std::size(rows)) << "one key per shortcut";
    // Each reads back from its own key.
    plant("cycleBackKey", integers({ 3, 0x1100 }));
    EXPECT_EQ(open()->shortcut(ShortcutKey::cycleBackKey), KeyCombo(3, 0x1100));
}

// Works because clearing stores an empty list. If clearing removed the key instead, the second
// store would read the fallback combination.
TEST_F(PrefsTest, AClearedShortcutStaysClearedAfterARestart)
{
    open()->setShortcut(ShortcutKey::restoreKey, std::nullopt);
    EXPECT_EQ(open()->shortcut(ShortcutKey::restoreKey), std::nullopt);
}

// Most setters write even when the value equals the one in memory, so a default the user picks on
// purpose becomes a stored choice. Setting equal homes signals but writes nothing.
TEST_F(PrefsTest, SettingAnEqualValueWritesAgainExceptTheHomes)
{
    const auto prefs = open();
    prefs->setMode(RestoreMode::automatic); // the default, never stored before
    EXPECT_EQ(stored("mode"), DefaultsValue("automatic"));

    prefs->setPins({ { "com.a", OrganizePin { 3, std::nullopt } } });
    // Removed behind the store's back: its pins are still in memory, so the key can only return if
    // the equal value is written again.
    desktop.defaults().remove("organizePins");
    prefs->setPins(prefs->pins());
    EXPECT_EQ(stored("organizePins"), data(R"({"com.a":{"display":3}})"));

    SignalCount homesSignal(*prefs, Prefs::Setting::homes);
    prefs->setHomes(AppHomes {});
    EXPECT_EQ(stored("organizeHomes"), std::nullopt);
    EXPECT_EQ(homesSignal.count, 1);
}

// The planted text is valid JSON but not homes, so it reads as no homes. It must survive opening,
// since overwriting it would lose what a user could still mend by hand.
TEST_F(PrefsTest, HomesThatDoNotDecodeStayStoredUntilTheHomesChange)
{
    plant("organizeHomes", data("{\"homes\": 7}"));
    const auto prefs = open();
    EXPECT_TRUE(prefs->homes().isEmpty());
    EXPECT_EQ(stored("organizeHomes"), data("{\"homes\": 7}"));

    const AppHomes homes = homesOf({ { "com.b", AppHome { builtIn, std::nullopt } },
        { "com.a", AppHome { dell, HomeArea::half(HomeSide::first) } } });
    prefs->setHomes(homes);
    // Sorted keys, so an equal value is always stored as the same text.
    EXPECT_EQ(stored("organizeHomes"), data(*homes.data()));
    const std::string text = *homes.data();
    EXPECT_LT(text.find("com.a"), text.find("com.b"));
    EXPECT_EQ(open()->homes(), homes);
}

// The excluded apps handed to organizing are the union of both stored lists: "com.still" from
// `dontMove` and "com.left" from `organizeExcluded`.
TEST_F(PrefsTest, OrganizeSettingsLeaveOutAppsThatRestoreNeverMoves)
{
    plant({ { "dontMove", DefaultsValue::List { "com.still" } },
        { "organizeExcluded", DefaultsValue::List { "com.left" } }, { "organizeRanking", "recency" },
        { "pileStyle", "stack" } });
    // Pins are not migrated in a read-only run, so the pin on display 0 is still a pin when the
    // settings are built.
    const auto prefs = open(Prefs::Run::readOnly);
    prefs->setPins({ { "com.pinned", OrganizePin { 0, brantle::AreaSide::first } } });
    prefs->setHomes(homesOf({ { "com.home", AppHome { dell, std::nullopt } },
        { "com.gone", AppHome { HomeDisplay { "UUID-C", "Projector", 1024, 768 }, std::nullopt } } }));

    // Homes are resolved to an index in the list passed here: the DELL is at 1. "com.gone" lives
    // on UUID-C, which is not in the list, so it is left out although its home stays in the store.
    const brantle::OrganizeSettings settings = prefs->organizeSettings({ builtIn, dell });
    EXPECT_EQ(settings.ranking, OrganizeRanking::recency);
    EXPECT_EQ(settings.style, PileStyle::stack);
    EXPECT_TRUE(quorvel::sameEntries(settings.excluded, quorvel::BundleSet { "com.still", "com.left" }));
    EXPECT_TRUE(quorvel::sameEntries(settings.pins, prefs->pins()));
    EXPECT_TRUE(quorvel::sameEntries(settings.homes,
        quorvel::BundleMap<quorvel::ResolvedHome> { { "com.home", quorvel::ResolvedHome { 1, std::nullopt } } }));
    EXPECT_EQ(settings.gap, 8.0);
    EXPECT_EQ(settings.step, 28.0);
}

// Migration with two displays takes three paths: "com.left" on display 0 becomes a home on the
// left-over side it names, "com.far" on display 5 stays a pin, and the pin of "com.homed" is
// dropped because an existing home wins.
TEST_F(PrefsTest, PinsBecomeHomesWhenTheirDisplayIsThere)
{
    const AppHomes existing = homesOf({ { "com.homed", AppHome { dell, std::nullopt } } });
    plant({ { "organizePins", data(R"({"com.left": {"display": 0, "side": "first"}, "com.far": {"display": 5},
                         "com.homed": {"display": 0}})") },
        { "organizeHomes", data(*existing.data()) } });
    const auto prefs = open();

    const AppHomes expected = homesOf({ { "com.homed", AppHome { dell, std::nullopt } },
        { "com.left", AppHome { builtIn, HomeArea::half(HomeSide::first) } } });
    EXPECT_EQ(prefs->homes(), expected);
    EXPECT_TRUE(quorvel::sameEntries(prefs->pins(), { { "com.far", OrganizePin { 5, std::nullopt } } }));
    EXPECT_EQ(stored("organizeHomes"), data(*expected.data()));
    EXPECT_EQ(stored("organizePins"), data(R"({"com.far":{"display":5}})"));

    // The far pin finds its display later.
    std::vector<HomeDisplay> six(6, builtIn);
    // Index 5 is the last of six, so the pin that was out of range with two displays now finds
    // one.
    six[5] = HomeDisplay { "UUID-F", "Sixth", 800, 600 };
    prefs->migratePins(six);
    EXPECT_EQ(prefs->homes().home("com.far"), (AppHome { six[5], std::nullopt }));
    // With the last pin gone the key holds an empty object; it is not removed.
    EXPECT_EQ(stored("organizePins"), data("{}"));
}

// Dropping a pin counts as a migration even when the homes stay equal. Both keys are then written,
// unlike `setHomes`, which skips the write for an equal value.
TEST_F(PrefsTest, PinsDroppedForAppsWithHomesStillWriteBothKeys)
{
    const AppHomes existing = homesOf({ { "com.homed", AppHome { dell, std::nullopt } } });
    plant({ { "organizePins", data(R"({"com.homed": {"display": 0}})") },
        // Written by hand: the migration rewrites it in the stored form.
        { "organizeHomes", data(R"({ "homes": { "com.homed": { "display": { "uuid": "UUID-B", "name": "DELL U2720Q",
                 "width": 2560, "height": 1440 } } } })") } });
    const auto prefs = open();
    EXPECT_EQ(prefs->homes(), existing);
    EXPECT_TRUE(prefs->pins().empty());
    EXPECT_EQ(stored("organizeHomes"), data(*existing.data()));
    EXPECT_EQ(stored("organizePins"), data("{}"));
}

// With two displays, 2 is the first index out of range and -1 lies below it. Both pins are kept,
// and the comparison of raw text shows that not even their spacing was rewritten.
TEST_F(PrefsTest, PinsThatCannotMoveWriteNothing)
{
    const Stored planted = { { "organizePins", data(R"({"com.far": {"display": 2}, "com.neg": {"display": -1}})") } };
    plant(planted);
    const auto prefs = open();
    EXPECT_EQ(prefs->pins().size(), 2u);
    EXPECT_TRUE(prefs->homes().isEmpty());
    EXPECT_EQ(stored(), planted);
}

// Display 0 exists, so a normal run would move this pin. Both ways in are tried: the constructor
// and a direct call to `migratePins`.
TEST_F(PrefsTest, AReadOnlyRunNeverMigratesPins)
{
    const Stored planted = { { "organizePins", data(R"({"com.left": {"display": 0, "side": "first"}})") } };
    plant(planted);
    const auto prefs = open(Prefs::Run::readOnly);
    EXPECT_EQ(prefs->pins().size(), 1u);
    EXPECT_TRUE(prefs->homes().isEmpty());
    prefs->migratePins(displays);
    EXPECT_EQ(stored(), planted);
}

// The two switches follow different rules: the demo needs exactly "1", so "1 " and "" do not
// count, while a display simulation counts by being present at all, even when empty.
TEST(PrefsRun, ReadOnlyForADemoOrADisplaySimulation)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> demoMenu;
        std::optional<std::string_view> simulateDisplays;
        bool readOnly;
    };
    const Row rows[] = {
        { "neither", std::nullopt, std::nullopt, false },
        { "demo", "1", std::nullopt, true },
        { "demo switched off", "0", std::nullopt, false },
        { "demo with a blank", "1 ", std::nullopt, false },
        { "empty demo", "", std::nullopt, false },
        { "simulation", std::nullopt, "2560x1440", true },
        { "empty simulation", std::nullopt, "", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Prefs::isReadOnlyRun(row.demoMenu, row.simulateDisplays), row.readOnly);
    }
}

// The login item's state belongs to the system, so nothing goes to the user defaults. A refused
// change still signals, which means a listener has to read the status again and not assume that
// the change took effect.
TEST_F(PrefsTest, LaunchAtLoginGoesToTheLoginItemsAndTracesAFailure)
{
    const auto prefs = open();
    SignalCount signal(*prefs, Prefs::Setting::loginItem);
    prefs->setLaunchAtLogin(true);
    EXPECT_EQ(desktop.loginItems().status(), platform::LoginItems::Status::enabled);
    EXPECT_EQ(signal.count, 1);
    EXPECT_EQ(traced(), "");

    desktop.loginItems().setFailure("the autostart folder is read-only");
    prefs->setLaunchAtLogin(false);
    // The request to switch off failed, so the item is still enabled from the first call.
    EXPECT_EQ(desktop.loginItems().status(), platform::LoginItems::Status::enabled);
    EXPECT_EQ(signal.count, 2);
    EXPECT_NE(traced().find(" launch at login change failed: the autostart folder is read-only\n"), std::string::npos)
        << traced();
    EXPECT_TRUE(stored().empty());
}

// Planted after opening: unlike the pins, this value is not held in memory, so a change made by
// another writer is seen by a store already open.
TEST_F(PrefsTest, KeptArrangementIsReadAtEachCall)
{
    const auto prefs = open();
    EXPECT_EQ(prefs->keptArrangement(), std::nullopt);
    plant("keptArrangement", base::Date(700.5));
    EXPECT_EQ(prefs->keptArrangement(), base::Date(700.5));
}

// Installations nest like a stack: the inner one hides the outer store while it lives and puts it
// back when its scope ends. They must therefore end in the reverse order of their making.
TEST_F(PrefsTest, SharedIsTheInstalledStore)
{
    const auto prefs = open();
    const auto other = open();
    {
        const Prefs::Installation installed(*prefs);
        EXPECT_EQ(&Prefs::shared(), prefs.get());
        {
            const Prefs::Installation nested(*other);
            EXPECT_EQ(&Prefs::shared(), other.get());
        }
        EXPECT_EQ(&Prefs::shared(), prefs.get());
    }
}

// The settings file keeps kinds apart, so the store's rules hold on a file a
// user edited: a number is not a Boolean, a text is not data.
TEST(PrefsOverTheSettingsFile, WrongKindsInTheFileReadAsDefaultsAndTheFileStaysAsItIs)
{
    TemporaryFolder folder;
    const fs::path file = folder.path() / "Brantle" / "Brantle.json";
    // Values that look right but are of another kind: a bare number is not a date, "Ask" is not
    // "ask", 1 is not true, and 1.0 in `saveKey` is a real, which brings the fallback.
    // `organizeKey` holds three proper integers, so it reads as cleared instead.
    const std::string planted = R"({
  "dontMove": "com.a",
  "keptArrangement": 757382400.5,
  "mode": "Ask",
  "onboardingDone": 1,
  "organizeHomes": "{\"homes\": {}}",
  "organizePlannerSeen": "true",
  "restoreKey": [15, 4294967296],
  "saveKey": [1.0, 6400],
  "organizeKey": [31, 6400, 0]
}
)";
    TemporaryFolder::write(file, planted);
    platform::qt::QtDefaults defaults(file);
    // Only its clock and login items are used; the defaults come from the file.
    platform::sim::SimDesktop desktop;
    brantle::Trace trace(defaults, desktop.clock(), folder.path() / "trace.log");
    Prefs prefs(defaults, desktop.loginItems(), trace, Prefs::Run::normal, {});
    EXPECT_TRUE(prefs.exclusions().bundleIDs().empty());
    EXPECT_EQ(prefs.keptArrangement(), std::nullopt);
    EXPECT_EQ(prefs.mode(), RestoreMode::automatic);
    EXPECT_FALSE(prefs.onboardingDone());
    EXPECT_TRUE(prefs.homes().isEmpty());
    EXPECT_FALSE(prefs.plannerSeen());
    EXPECT_EQ(prefs.shortcut(ShortcutKey::restoreKey), KeyCombo(15, 0x1900));
    EXPECT_EQ(prefs.shortcut(ShortcutKey::saveKey), KeyCombo(1, 0x1900));
    EXPECT_EQ(prefs.shortcut(ShortcutKey::organizeKey), std::nullopt);
    // Compared byte for byte, so even rewriting the same values in another layout would fail.
    EXPECT_EQ(TemporaryFolder::read(file), planted);
}
