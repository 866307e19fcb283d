#include "Brantle/App/Settings/HotKeys.h"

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
const KeyCombo organize { 31, KeyCombo::control | KeyCombo::option }; // Alt+Super+O

// The registrar over the simulated desktop's hot keys, writing its trace to a
// file of its own; each shortcut's action notes its name when it runs.
class HotKeysTest : public ::testing::Test {
protected:
    HotKeys::Action note(std::string name)
    {
        return [this, name = std::move(name)] { ran.push_back(name); };
    }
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
    std::vector<std::uint32_t> registeredIds()
    {
        std::vector<std::uint32_t> ids;
        for (const auto& registration : service().registered())
            ids.push_back(registration.id);
        return ids;
    }
    // The trace's messages, without their time stamps.
    std::vector<std::string> traced() const { return traceMessages(trace); }

    platform::sim::SimDesktop desktop;
    TemporaryFolder folder;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    HotKeys hotKeys { service(), trace };
    std::vector<std::string> ran;
};

TEST_F(HotKeysTest, RegistersEachShortcutWithTheProgramsSignatureAndRunsItsAction)
{
    hotKeys.set(three());
    const auto registered = service().registered();
    ASSERT_EQ(registered.size(), 3u);
    EXPECT_EQ(registered[0], (SimHotKeys::Registration { 15, restore.modifiers, 0x4b575048, 1 }));
    EXPECT_EQ(registered[2], (SimHotKeys::Registration { 31, organize.modifiers, 0x4b575048, 3 }));
    press(save);
    press(organize);
    EXPECT_EQ(ran, (std::vector<std::string> { "save", "organize" }));
    EXPECT_TRUE(traced().empty());
}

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

    // Every set tries again and traces again.
    hotKeys.set(three());
    EXPECT_EQ(traced().size(), 2u);
    service().release(save.keyCode, save.modifiers);
    hotKeys.set(three());
    EXPECT_TRUE(hotKeys.unavailable().empty());
    EXPECT_EQ(traced().size(), 2u);
}

// A combination another program held was shown as working: nothing told the
// views which ones the latest set could not register.
TEST_F(HotKeysTest, RegressionTheFailuresOfASetAreAnnouncedWhenTheyChange)
{
    std::vector<std::unordered_set<KeyCombo>> heard;
    const platform::Connection listening
        = hotKeys.unavailableChanged.connect([&] { heard.push_back(hotKeys.unavailable()); });
    struct Row {
        const char* name;
        bool saveTaken;
        bool unregisterAll;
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
        if (row.saveTaken)
            service().take(save.keyCode, save.modifiers);
        else
            service().release(save.keyCode, save.modifiers);
        if (row.unregisterAll)
            hotKeys.unregisterAll();
        else
            hotKeys.set(three());
        EXPECT_EQ(heard, row.heard);
    }
}

TEST_F(HotKeysTest, TheStatusInTheTraceIsTheServicesOwn)
{
    service().take(organize.keyCode, organize.modifiers, -9878);
    hotKeys.set(three());
    EXPECT_EQ(traced(), std::vector<std::string> { "hotkey Alt+Super+O is taken by another app (-9878)" });
}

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

TEST_F(HotKeysTest, AnActionMayReplaceTheShortcuts)
{
    hotKeys.set({ { restore, [&] {
                       ran.push_back("restore");
                       hotKeys.set({ { save, note("save") } });
                   } } });
    press(restore);
    press(restore);
    press(save);
    EXPECT_EQ(ran, (std::vector<std::string> { "restore", "save" }));
}

TEST_F(HotKeysTest, ARegistrarThatIsGoneLetsItsShortcutsGo)
{
    platform::sim::SimDesktop other;
    {
        HotKeys shortLived(other.hotKeys(), trace);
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
        HotKeys other(service(), trace);
        HotKeys::Installation nested(other);
        EXPECT_EQ(&HotKeys::shared(), &other);
    }
    EXPECT_EQ(&HotKeys::shared(), &hotKeys);
}

} // namespace
