/*
 * Checks the shortcut recorder from its pure parts up to whole recordings. Two tables cover the
 * translation of modifier flags and the decision for a single key press. The fixture then runs
 * recordings on a simulated key monitor: start() toggles a field, type() sends a key, and the
 * row's callbacks and the ended signal leave their results in the fixture's members. While a
 * recording runs the global hot keys are off, and each end is announced once so they can return.
 */
#include "ViewTest.h"

#include "Brantle/UI/ShortcutRecorder.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using brantle::ShortcutRecorder;
using platform::KeyDown;
using Flags = platform::KeyModifierFlags;
using Outcome = ShortcutRecorder::Outcome;
using velmor::KeyCodes;
using velmor::KeyCombo;

namespace {

constexpr std::uint32_t f5 = 96;
constexpr std::uint32_t k = KeyCodes::k;

TEST(ShortcutRecorderCarbon, KeepsTheFourHotKeyModifiersOnly)
{
    struct Row {
        const char* name;
        std::uint32_t flags;
        std::uint32_t mask;
    };
    // The masks add up bit by bit: command 0x100 and shift 0x200 give 0x300; control 0x1000,
    // option 0x800 and command 0x100 give 0x1900. Flags without a hot key bit leave nothing
    // behind.
    const Row rows[] = {
        { "command and shift", Flags::command | Flags::shift, 0x300 },
        { "control, option and command", Flags::control | Flags::option | Flags::command, 0x1900 },
        { "caps lock only", Flags::capsLock, 0 },
        { "each alone: command", Flags::command, 0x100 },
        { "each alone: shift", Flags::shift, 0x200 },
        { "each alone: option", Flags::option, 0x800 },
        { "each alone: control", Flags::control, 0x1000 },
        { "function and numeric pad dropped", Flags::function | Flags::numericPad | Flags::option, 0x800 },
        { "nothing", 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShortcutRecorder::carbon(row.flags), row.mask);
    }
}

TEST(ShortcutRecorderDecision, DecidesEachPressInOrder)
{
    struct Row {
        const char* name;
        KeyDown key;
        Outcome outcome;
        std::optional<KeyCombo> combo;
    };
    // Command, option or control makes a key recordable, even escape and delete, which otherwise
    // cancel and clear. Shift is not enough for K or delete, but is kept in the combination with a
    // function key. Caps lock neither helps K nor shows in the result: caps lock F5 records as
    // plain F5. A press without a key code is rejected even with command held.
    const Row rows[] = {
        { "command shift K records", { k, Flags::command | Flags::shift }, Outcome::record,
            KeyCombo(k, KeyCombo::command | KeyCombo::shift) },
        { "option escape records", { KeyCodes::escape, Flags::option }, Outcome::record,
            KeyCombo(KeyCodes::escape, KeyCombo::option) },
        { "control delete records", { KeyCodes::deleteKey, Flags::control }, Outcome::record,
            KeyCombo(KeyCodes::deleteKey, KeyCombo::control) },
        { "delete alone clears", { KeyCodes::deleteKey, 0 }, Outcome::clear, std::nullopt },
        { "forward delete alone clears", { KeyCodes::forwardDelete, 0 }, Outcome::clear, std::nullopt },
        { "shift delete is rejected", { KeyCodes::deleteKey, Flags::shift }, Outcome::reject, std::nullopt },
        { "escape alone cancels", { KeyCodes::escape, 0 }, Outcome::cancel, std::nullopt },
        { "F5 alone records", { f5, 0 }, Outcome::record, KeyCombo(f5, 0) },
        { "shift F5 records", { f5, Flags::shift }, Outcome::record, KeyCombo(f5, KeyCombo::shift) },
        { "K alone beeps", { k, 0 }, Outcome::reject, std::nullopt },
        { "shift K beeps", { k, Flags::shift }, Outcome::reject, std::nullopt },
        { "caps lock K beeps", { k, Flags::capsLock }, Outcome::reject, std::nullopt },
        { "function flag K beeps", { k, Flags::function }, Outcome::reject, std::nullopt },
        { "caps lock F5 still a function key", { f5, Flags::capsLock }, Outcome::record, KeyCombo(f5, 0) },
        { "a key without a code never records", { std::nullopt, Flags::command }, Outcome::reject, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ShortcutRecorder::Decision decision = ShortcutRecorder::decide(row.key);
        EXPECT_EQ(decision.outcome, row.outcome);
        // A combination comes with the record outcome only; the other rows expect none.
        EXPECT_EQ(decision.combo, row.combo);
    }
}

// A recorder over the simulated key monitor with one global hot key
// registered, the recordings' ends counted and the row's record and
// clear callbacks noted.
class RecorderTest : public ViewTest {
protected:
    RecorderTest()
    {
        // Something has to be registered at the start, or the count dropping to zero during a
        // recording would show nothing.
        hotKeys->set({ { KeyCombo(k, KeyCombo::command | KeyCombo::option), [] {} } });
        ended = recorder.ended.connect([this] {
            ++resumes;
            // The shell registers the hot keys again: the new value is stored by then.
            storedAtResume = stored;
        });
    }

    std::size_t registeredHotKeys() { return desktop.hotKeys().registered().size(); }

    void start(const std::string& field)
    {
        // A toggle, not a plain start: calling it again with the field being recorded stops the
        // recording, and with another field moves it there.
        recorder.toggle(
            field, [this](const KeyCombo& combo) { stored = combo; }, [this] { stored.reset(); });
    }

    bool type(KeyDown key) { return desktop.keyMonitor().typeKey(key); }

    int resumes = 0;
    // Begins with a value, so that a clear, which empties it, can be told from a cancel, which
    // leaves it alone.
    std::optional<KeyCombo> stored = KeyCombo(KeyCodes::returnKey, KeyCombo::command);
    std::optional<KeyCombo> storedAtResume;
    platform::Connection ended;
};

TEST_F(RecorderTest, RecordsACombinationThenResumesTheHotKeys)
{
    EXPECT_EQ(registeredHotKeys(), 1u);
    start("restore");
    EXPECT_EQ(recorder.active(), "restore");
    // The hot keys are released before the first key is typed; a registered one would fire its
    // action instead of reaching the recorder.
    EXPECT_EQ(registeredHotKeys(), 0u);
    EXPECT_EQ(desktop.keyMonitor().monitorCount(), 1u);

    // The combination that was a global shortcut reaches the recorder, not its action.
    EXPECT_FALSE(desktop.hotKeys().press(k, KeyCombo::command | KeyCombo::option));
    EXPECT_TRUE(type({ k, Flags::command | Flags::shift }));

    EXPECT_EQ(stored, KeyCombo(k, KeyCombo::command | KeyCombo::shift));
    // Proves the order: the record callback ran before the ended signal. The other way round, the
    // hot keys would be registered again with the old shortcut.
    EXPECT_EQ(storedAtResume, stored);
    EXPECT_EQ(recorder.active(), std::nullopt);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(desktop.keyMonitor().monitorCount(), 0u);
}

TEST_F(RecorderTest, ARejectedKeyBeepsHintsAndGoesOnRecording)
{
    start("save");
    // True although the key is rejected: the recorder takes it, so it does not also act in the
    // window behind.
    EXPECT_TRUE(type({ k, 0 }));
    EXPECT_EQ(desktop.keyMonitor().beeps(), 1);
    ASSERT_TRUE(recorder.hint());
    EXPECT_EQ(recorder.hint()->toStdString(), "Add Ctrl, Super or Alt (or use a function key).");
    EXPECT_EQ(recorder.active(), "save");
    // A rejected key does not end the recording, so the hot keys must stay off.
    EXPECT_EQ(resumes, 0);

    EXPECT_TRUE(type({ f5, 0 }));
    EXPECT_EQ(stored, KeyCombo(f5, 0));
    EXPECT_EQ(recorder.active(), std::nullopt);
    // The hint stays until the next recording starts.
    EXPECT_TRUE(recorder.hint());
    start("save");
    EXPECT_FALSE(recorder.hint());
}

TEST_F(RecorderTest, DeleteClearsAndEscapeCancels)
{
    start("restore");
    EXPECT_TRUE(type({ KeyCodes::escape, 0 }));
    // Cancelling ends the recording like any other outcome but runs neither callback.
    EXPECT_TRUE(stored);
    EXPECT_EQ(resumes, 1);

    start("restore");
    EXPECT_TRUE(type({ KeyCodes::forwardDelete, 0 }));
    EXPECT_EQ(stored, std::nullopt);
    EXPECT_EQ(resumes, 2);
}

TEST_F(RecorderTest, TogglingTheSameFieldStopsAndAnotherFieldMovesTheRecording)
{
    start("restore");
    start("save");
    EXPECT_EQ(recorder.active(), "save");
    // Moving to another field is an end and a new start, and only one key monitor remains; two
    // would each see the same key.
    EXPECT_EQ(resumes, 1); // the first recording ended
    EXPECT_EQ(desktop.keyMonitor().monitorCount(), 1u);

    start("save");
    EXPECT_EQ(recorder.active(), std::nullopt);
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(desktop.keyMonitor().monitorCount(), 0u);
    // Stopped by the toggle, so no key was recorded or cleared and the first value is still there.
    EXPECT_EQ(stored, KeyCombo(KeyCodes::returnKey, KeyCombo::command));
}

TEST_F(RecorderTest, IdleRecorderTakesNoKeysAndStopDoesNotResume)
{
    // With no recording there is no monitor, and the key is left for the rest of the program.
    EXPECT_FALSE(type({ k, Flags::command }));
    recorder.stop();
    // Stopping an idle recorder announces no end, since no hot keys were suspended that would have
    // to come back.
    EXPECT_EQ(resumes, 0);
}

} // namespace
