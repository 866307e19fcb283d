/*
 * Registers lists of shortcuts with a simulated hot-key service and checks which actions run,
 * which combinations are refused, and what is traced and announced. A press is queued and reaches
 * its action when the loop runs, so the id of a registration decides whether a late press still
 * counts. A refused combination stays in the unavailable set and is tried again by timer, with
 * growing waits, until a try or a new list registers it or the hot keys are switched off. Each
 * attempt spends an id, so the tests read nextID as a count of attempts.
 */
#include "Brantle/App/Settings/HotKeys.h"

#include "Brantle/App/Settings/HotKeyRetry.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brantle::HotKeys;
using platform::sim::SimHotKeys;
using velmor::KeyCombo;

namespace {

const KeyCombo restore { 15, KeyCombo::control | KeyCombo::option | KeyCombo::command }; // Ctrl+Alt+Super+R
const KeyCombo save { 1, KeyCombo::control | KeyCombo::option | KeyCombo::command }; // Ctrl+Alt+Super+S
// The one combination without command, which is why its traced text has no Ctrl.
const KeyCombo organize { 31, KeyCombo::control | KeyCombo::option }; // Alt+Super+O

// The registrar over the simulated desktop's hot keys, writing its trace to a
// file of its own; each shortcut's action notes its name when it runs.
class HotKeysTest : public ::testing::Test {
protected:
    // The action owns its name but reaches the list of runs through the fixture, so it must not
    // run after the fixture is gone.
    HotKeys::Action note(std::string name)
    {
        return [this, name = std::move(name)] { ran.push_back(name); };
    }
    // The order matters to the tests: ids are given in list order, so on a fresh registrar restore
    // gets 1, save 2 and organize 3.
    HotKeys::Shortcuts three()
    {
        return { { restore, note("restore") }, { save, note("save") }, { organize, note("organize") } };
    }

    // Plays a press and runs the loop, so that it is delivered.
    void press(const KeyCombo& combo)
    {
        service().press(combo.keyCode, combo.modifiers);
        desktop.runUntilIdle();
    }

    SimHotKeys& service() { return desktop.hotKeys(); }
    // Another program takes the save combination, or lets it go.
    void saveHeldByAnother(bool held)
    {
        if (held)
            service().take(save.keyCode, save.modifiers);
        else
            service().release(save.keyCode, save.modifiers);
    }
    // Refused combinations are missing here, so a gap in the ids shows where an attempt failed.
    std::vector<std::uint32_t> registeredIds()
    {
        std::vector<std::uint32_t> ids;
        for (const auto& registration : service().registered())
            ids.push_back(registration.id);
        return ids;
    }
    // The trace's messages, without their time stamps.
    std::vector<std::string> traced() const { return traceMessages(trace); }

    // The order of these members matters. The trace writes into the folder, and the registrar
    // holds on to the desktop's service, loop and clock, so those are built first and destroyed
    // last.
    platform::sim::SimDesktop desktop;
    TemporaryFolder folder;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    HotKeys hotKeys { service(), trace, desktop.loop(), desktop.clock() };
    std::vector<std::string> ran;
};

TEST_F(HotKeysTest, RegistersEachShortcutWithTheProgramsSignatureAndRunsItsAction)
{
    hotKeys.set(three());
    const auto registered = service().registered();
    ASSERT_EQ(registered.size(), 3u);
    // Key code, modifiers, the signature common to the registrations, and the id. The third
    // shortcut in the list therefore ends in 3.
    EXPECT_EQ(registered[0], (SimHotKeys::Registration { 15, restore.modifiers, 0x4b575048, 1 }));
    EXPECT_EQ(registered[2], (SimHotKeys::Registration { 31, organize.modifiers, 0x4b575048, 3 }));
    press(save);
    press(organize);
    EXPECT_EQ(ran, (std::vector<std::string> { "save", "organize" }));
    EXPECT_TRUE(traced().empty());
}

// Setting the same list again registers it anew with 4, 5 and 6, and switching everything off does
// not reset the count: the next shortcut gets 7. A reused id would let a queued press run the
// wrong action.
TEST_F(HotKeysTest, IdsStartAtOneAndAreNeverReused)
{
    hotKeys.set(three());
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t> { 1, 2, 3 }));
    hotKeys.set(three());
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t> { 4, 5, 6 }));
    hotKeys.unregisterAll();
    hotKeys.set({ { save, note("save") } });
    EXPECT_EQ(registeredIds(), std::vector<std::uint32_t> { 7 });
}

TEST_F(HotKeysTest, APressMeantForAnEarlierRegistrationRunsNothing)
{
    hotKeys.set({ { save, note("old save") } });
    service().press(save.keyCode, save.modifiers); // delivered at the next turn, with id 1
    // The same combination now has id 2. The queued press still carries id 1, which no longer
    // belongs to any action, so it is dropped rather than given to the new one.
    hotKeys.set({ { save, note("new save") } });
    desktop.runUntilIdle();
    EXPECT_TRUE(ran.empty());
    press(save);
    EXPECT_EQ(ran, std::vector<std::string> { "new save" });
}

TEST_F(HotKeysTest, AShortcutAnotherAppHoldsIsTracedListedAndInert)
{
    service().take(save.keyCode, save.modifiers);
    hotKeys.set(three());
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t> { 1, 3 })) << "the refused one spent its id";
    EXPECT_EQ(hotKeys.unavailable(), std::unordered_set<KeyCombo> { save });
    EXPECT_EQ(traced(), std::vector<std::string> { "hotkey Ctrl+Alt+Super+S is taken by another app (10)" });
    press(save);
    press(restore);
    EXPECT_EQ(ran, std::vector<std::string> { "restore" });

    // Every set tries again; the trace tells of a change only.
    hotKeys.set(three());
    EXPECT_FALSE(hotKeys.unavailable().empty());
    EXPECT_EQ(traced().size(), 1u);
    // Now the set succeeds. That empties the unavailable set but adds no line: the trace tells of
    // a combination becoming taken, not of it becoming free.
    service().release(save.keyCode, save.modifiers);
    hotKeys.set(three());
    EXPECT_TRUE(hotKeys.unavailable().empty());
    EXPECT_EQ(traced().size(), 1u);
}

// At the start the hot keys are set twice (the launch, then the restore
// controller's first state), and the trace said twice that a combination was
// taken.
TEST_F(HotKeysTest, RegressionATakenCombinationIsTracedOncePerChange)
{
    // The rows are steps on one registrar and depend on their order: what was already told is
    // remembered from row to row, even across unregisterAll, and forgotten once the combination
    // registers.
    struct Row {
        const char* name;
        bool saveTaken;
        bool unregisterAll;
        std::size_t lines; // traced by this step
    };
    const Row rows[] = {
        { "taken: told", true, false, 1 },
        { "still taken at the next set: not told again", true, false, 0 },
        { "still taken after the hot keys were off: not told again", true, true, 0 },
        { "free: registered, nothing told", false, false, 0 },
        { "taken again: told again", true, false, 1 },
    };
    std::size_t before = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        saveHeldByAnother(row.saveTaken);
        if (row.unregisterAll)
            hotKeys.unregisterAll();
        hotKeys.set(three());
        // The trace keeps growing over the rows, so only the lines added by this step are counted.
        EXPECT_EQ(traced().size() - before, row.lines);
        before = traced().size();
    }
}

// The wait is the first one doubled once for each try already made: 5, 10, 20 and so on, 160 after
// five tries. After six it would be 320, which is past the longest and is cut to it. The row with
// a billion tries demands that the doubling is bounded and cannot overflow.
TEST(HotKeyRetry, TheWaitDoublesUpToTheLongest)
{
    struct Row {
        const char* name;
        std::int64_t tries;
        double wait;
    };
    const Row rows[] = {
        { "the first try", 0, brantle::HotKeyRetry::firstWait },
        { "the second waits twice as long", 1, 10 },
        { "the sixth, still below the longest", 5, 160 },
        { "the seventh would wait 320: the longest", 6, brantle::HotKeyRetry::longestWait },
        { "later ones", 7, brantle::HotKeyRetry::longestWait },
        { "very many tries", 1'000'000'000, brantle::HotKeyRetry::longestWait },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(brantle::HotKeyRetry::wait(row.tries), row.wait);
        // The next date is counted from the date passed in, not from the first attempt.
        EXPECT_EQ(brantle::HotKeyRetry::next(base::Date(100), row.tries), base::Date(100 + row.wait));
    }
}

// A combination another program held was never tried again once that program
// let it go: the key did nothing until it was recorded again or the program
// restarted.
TEST_F(HotKeysTest, RegressionARefusedCombinationIsTriedAgainLessAndLessOften)
{
    service().take(save.keyCode, save.modifiers);
    hotKeys.set(three());
    // Three shortcuts spent ids 1 to 3, the refused one included, so 4 is the base from which the
    // tries are counted.
    ASSERT_EQ(hotKeys.nextID(), 4u);
    // Each try spends an id.
    struct Row {
        const char* name;
        // These are running totals of the waits: 5, then 5 + 10 = 15, then 15 + 20 = 35.
        double at; // seconds after the set
        std::uint32_t tries;
    };
    const Row rows[] = {
        { "just before the first wait", 4.9, 0 },
        { "at the first wait", 5, 1 },
        { "just before the second, twice as long", 14.9, 1 },
        { "the second", 15, 2 },
        { "the third, twice as long again", 35, 3 },
    };
    const base::Date start = desktop.now();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows give times since the set, while advance takes a step, so each row moves only by
        // the distance from the present time.
        desktop.advance((start + row.at).secondsSinceReference - desktop.now().secondsSinceReference);
        EXPECT_EQ(hotKeys.nextID(), 4u + row.tries);
    }

    // Let go: the next try registers it, and the tries end.
    std::vector<std::unordered_set<KeyCombo>> heard;
    const platform::Connection listening
        = hotKeys.unavailableChanged.connect([&] { heard.push_back(hotKeys.unavailable()); });
    service().release(save.keyCode, save.modifiers);
    // Three tries have been made by second 35, so the fourth is due 40 seconds later, and by then
    // the combination is free.
    desktop.advance(brantle::HotKeyRetry::wait(3));
    EXPECT_EQ(heard, std::vector<std::unordered_set<KeyCombo>> { {} });
    press(save);
    EXPECT_EQ(ran, std::vector<std::string> { "save" });
    const std::uint32_t next = hotKeys.nextID();
    // Twice the longest wait would bring any timer still armed to its date. An unchanged id shows
    // that the tries have ended.
    desktop.advance(brantle::HotKeyRetry::longestWait * 2);
    EXPECT_EQ(hotKeys.nextID(), next);
    EXPECT_EQ(traced().size(), 1u) << "the refusal was told once, the tries are not";
}

TEST_F(HotKeysTest, TryingAgainNowRegistersWhatIsFreeAndKeepsThePace)
{
    service().take(save.keyCode, save.modifiers);
    service().take(organize.keyCode, organize.modifiers);
    hotKeys.set(three());
    service().release(save.keyCode, save.modifiers);
    // Tries both refused combinations at once. Save is free and registers, organize is still held
    // and stays in the set.
    hotKeys.retryUnavailable();
    EXPECT_EQ(hotKeys.unavailable(), std::unordered_set<KeyCombo> { organize });
    press(save);
    EXPECT_EQ(ran, std::vector<std::string> { "save" });

    // The timer keeps its dates: the first try is still due at the first wait.
    const std::uint32_t next = hotKeys.nextID();
    desktop.advance(brantle::HotKeyRetry::firstWait - 0.1);
    EXPECT_EQ(hotKeys.nextID(), next);
    desktop.advance(0.1);
    // One id more: the timer's try covers organize alone, since save is already registered.
    EXPECT_EQ(hotKeys.nextID(), next + 1);

    // Nothing waits: trying again spends no id.
    service().release(organize.keyCode, organize.modifiers);
    hotKeys.retryUnavailable();
    EXPECT_TRUE(hotKeys.unavailable().empty());
    hotKeys.retryUnavailable();
    EXPECT_EQ(hotKeys.nextID(), next + 2);
}

// Switching the hot keys off ends the tries by timer and makes retryUnavailable do nothing, even
// though the combination is free. The id stays at 4 to prove that no attempt was made.
TEST_F(HotKeysTest, WithTheHotKeysOffNothingIsTriedAgain)
{
    service().take(save.keyCode, save.modifiers);
    hotKeys.set(three());
    hotKeys.unregisterAll();
    service().release(save.keyCode, save.modifiers);
    desktop.advance(brantle::HotKeyRetry::longestWait);
    hotKeys.retryUnavailable();
    EXPECT_TRUE(service().registered().empty());
    EXPECT_EQ(hotKeys.nextID(), 4u);
    EXPECT_EQ(hotKeys.unavailable(), std::unordered_set<KeyCombo> { save }) << "until the next set";
}

// A combination another program held was shown as working: nothing told the
// views which ones the latest set could not register.
TEST_F(HotKeysTest, RegressionTheFailuresOfASetAreAnnouncedWhenTheyChange)
{
    std::vector<std::unordered_set<KeyCombo>> heard;
    // The listener copies the set at the moment of the announcement, so the set has to be up to
    // date before the signal is sent.
    const platform::Connection listening
        = hotKeys.unavailableChanged.connect([&] { heard.push_back(hotKeys.unavailable()); });
    struct Row {
        const char* name;
        bool saveTaken;
        bool unregisterAll;
        // What this step announced. An empty list means no announcement, a list holding one empty
        // set means one announcement that nothing is refused any longer.
        std::vector<std::unordered_set<KeyCombo>> heard;
    };
    const Row rows[] = {
        { "every combination registered: nothing changed", false, false, {} },
        { "save taken by another program", true, false, { { save } } },
        { "still taken at the next set: nothing changed", true, false, {} },
        { "the hot keys switched off keep the failures", true, true, {} },
        { "free again: registered, and heard", false, false, { {} } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heard.clear();
        saveHeldByAnother(row.saveTaken);
        if (row.unregisterAll)
            hotKeys.unregisterAll();
        else
            hotKeys.set(three());
        EXPECT_EQ(heard, row.heard);
    }
}

TEST_F(HotKeysTest, TheStatusInTheTraceIsTheServicesOwn)
{
    // A status unlike the one a plain take gives, to show that the number in the trace is passed
    // on from the service and not fixed.
    service().take(organize.keyCode, organize.modifiers, -9878);
    hotKeys.set(three());
    EXPECT_EQ(traced(), std::vector<std::string> { "hotkey Alt+Super+O is taken by another app (-9878)" });
}

// An empty list is a set like any other: it replaces the failures too, with none, and having
// nothing to register it spends no id.
TEST_F(HotKeysTest, AnEmptyListRemovesEveryShortcutAndEveryFailure)
{
    service().take(save.keyCode, save.modifiers);
    hotKeys.set(three());
    hotKeys.set({});
    EXPECT_TRUE(service().registered().empty());
    EXPECT_TRUE(hotKeys.unavailable().empty());
    press(restore);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(hotKeys.nextID(), 4u);
}

// Unlike setting an empty list, this removes the registrations but keeps the record of what the
// last list could not get.
TEST_F(HotKeysTest, UnregisteringAllKeepsTheFailuresOfTheLastSet)
{
    service().take(save.keyCode, save.modifiers);
    hotKeys.set(three());
    hotKeys.unregisterAll();
    EXPECT_TRUE(service().registered().empty());
    EXPECT_EQ(hotKeys.unavailable(), std::unordered_set<KeyCombo> { save });
    press(restore);
    EXPECT_TRUE(ran.empty());
}

// The action replaces the very list it is stored in while it is running, so the registrar must
// keep the running action alive until it returns.
TEST_F(HotKeysTest, AnActionMayReplaceTheShortcuts)
{
    hotKeys.set({ { restore, [&] {
                       ran.push_back("restore");
                       hotKeys.set({ { save, note("save") } });
                   } } });
    press(restore);
    // Restore is no longer registered by now, so this second press adds nothing to the list.
    press(restore);
    press(save);
    EXPECT_EQ(ran, (std::vector<std::string> { "restore", "save" }));
}

// Destroying the registrar has to remove its registrations from the service, and a press already
// queued must not reach the destroyed object.
TEST_F(HotKeysTest, ARegistrarThatIsGoneLetsItsShortcutsGo)
{
    // A separate desktop, so that the fixture's own registrar has no part in the result. It is
    // declared outside the block to outlive the registrar using it.
    platform::sim::SimDesktop other;
    {
        HotKeys shortLived(other.hotKeys(), trace, other.loop(), other.clock());
        shortLived.set({ { save, note("save") } });
        other.hotKeys().press(save.keyCode, save.modifiers); // still to be delivered
    }
    EXPECT_TRUE(other.hotKeys().registered().empty());
    other.runUntilIdle();
    EXPECT_TRUE(ran.empty());
}

TEST_F(HotKeysTest, TheSharedRegistrarIsTheInstalledOne)
{
    HotKeys::Installation installed(hotKeys);
    EXPECT_EQ(&HotKeys::shared(), &hotKeys);
    {
        HotKeys other(service(), trace, desktop.loop(), desktop.clock());
        // Declared after the registrar it installs and so destroyed before it. Its end puts back
        // the previous registrar, and shared never refers to one that is gone.
        HotKeys::Installation nested(other);
        EXPECT_EQ(&HotKeys::shared(), &other);
    }
    EXPECT_EQ(&HotKeys::shared(), &hotKeys);
}

} // namespace
