/*
 * Checks the rows that show, record and remove a keyboard shortcut, first through the static label
 * function alone and then through live widgets. The fixture puts two rows over one preferences
 * object and one recorder, so starting a recording in one row ends the other's. Clicks start or
 * end a recording, and keys go in through the simulated desktop's key monitor. The tests then read
 * back both the stored setting and the row's child widgets. The last test adds the registration of
 * hot keys, whose outcome the row has to show as well.
 */
#include "ViewTest.h"

#include "Brantle/UI/ShortcutRow.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using brantle::QtKeyText;
using brantle::ShortcutKey;
using brantle::ShortcutRow;
using Flags = platform::KeyModifierFlags;
using velmor::KeyCodes;
using velmor::KeyCombo;

namespace {

TEST(ShortcutRowLabel, ShowsTheRecordingThenTheMissingThenTheCombination)
{
    const KeyCombo commandShiftK(KeyCodes::k, KeyCombo::command | KeyCombo::shift);
    struct Row {
        const char* name;
        std::optional<KeyCombo> combo;
        // The id of the row that is recording, or empty when none is. Only an id equal to the
        // asked row's changes its label.
        std::optional<std::string> active;
        const char* label;
    };
    // The order of the decision matters: a recording wins over a stored combination and over a
    // missing one, so the first two rows expect the same prompt. The modifiers come out in a fixed
    // order whatever order the flags were combined in: control, option and command together read
    // "Ctrl+Alt+Super".
    const Row rows[] = {
        { "recording this row", commandShiftK, "restore", "Type shortcut..." },
        { "recording this row without a combination", std::nullopt, "restore", "Type shortcut..." },
        { "no combination", std::nullopt, std::nullopt, "Record Shortcut" },
        { "another row records", std::nullopt, "save", "Record Shortcut" },
        { "command is Ctrl, as the desktop writes it", commandShiftK, "save", "Ctrl+Shift+K" },
        { "all four in the desktop's order", KeyCombo(KeyCodes::returnKey, KeyCombo::allModifiers), std::nullopt,
            "Ctrl+Alt+Shift+Super+Return" },
        // A recorded Ctrl+Alt+Y once read "⌥⌘Y", and "⌃" stood for Super.
        { "regression: a recorded Ctrl+Alt+Y reads as typed", KeyCombo(16, KeyCombo::command | KeyCombo::option),
            std::nullopt, "Ctrl+Alt+Y" },
        { "control is Super", KeyCombo(15, KeyCombo::control | KeyCombo::option | KeyCombo::command), std::nullopt,
            "Ctrl+Alt+Super+R" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The asked row is "restore" throughout, so an active "save" stands for a recording
        // elsewhere and must leave this label alone.
        EXPECT_EQ(
            ShortcutRow::label(row.combo, row.active, "restore", QtKeyText::SuperName::super).toStdString(), row.label);
    }
}

class ShortcutRowTest : public ViewTest {
protected:
    // The two rows are members, so they are built before this body runs. The settings written here
    // therefore reach rows that already exist, and the labels are right only if a row follows
    // later changes of its setting.
    ShortcutRowTest()
    {
        prefs->setShortcut(ShortcutKey::restoreKey, KeyCombo(KeyCodes::k, KeyCombo::command));
        prefs->setShortcut(ShortcutKey::saveKey, std::nullopt);
        restore.show();
        save.show();
    }

    // These helpers find the children by object name and dereference the result at once. A renamed
    // child would give a null pointer here, not a failed expectation.
    static QPushButton& button(ShortcutRow& row) { return *row.findChild<QPushButton*>(QStringLiteral("record")); }
    static QToolButton& remove(ShortcutRow& row) { return *row.findChild<QToolButton*>(QStringLiteral("remove")); }
    static QLabel& hint(ShortcutRow& row) { return *row.findChild<QLabel*>(QStringLiteral("hint")); }
    // A pointer, unlike its neighbours, so that a test can assert that the label exists before
    // using it.
    static QLabel* taken(ShortcutRow& row) { return row.findChild<QLabel*>(QStringLiteral("taken")); }
    static std::string label(ShortcutRow& row) { return button(row).text().toStdString(); }

    ShortcutRow restore { QStringLiteral("Restore Now"), ShortcutKey::restoreKey, "restore", *prefs, recorder };
    ShortcutRow save { QStringLiteral("Save Layout Now"), ShortcutKey::saveKey, "save", *prefs, recorder };
};

TEST_F(ShortcutRowTest, ShowsEachStateAndWritesTheRecordedCombination)
{
    EXPECT_EQ(label(restore), "Ctrl+K");
    EXPECT_TRUE(remove(restore).isVisible());
    EXPECT_EQ(label(save), "Record Shortcut");
    EXPECT_FALSE(remove(save).isVisible());

    button(save).click();
    EXPECT_EQ(label(save), "Type shortcut...");
    EXPECT_EQ(label(restore), "Ctrl+K");

    // The key arrives with the platform's own flags, while the setting below is compared as a
    // KeyCombo, so this also covers the translation between the two.
    desktop.keyMonitor().typeKey({ KeyCodes::k, Flags::command | Flags::shift });

    EXPECT_EQ(prefs->shortcut(ShortcutKey::saveKey), KeyCombo(KeyCodes::k, KeyCombo::command | KeyCombo::shift));
    // Looks in the defaults store itself, to show that the combination was written through and not
    // just kept in the preferences object.
    EXPECT_EQ(desktop.defaults().values().count("saveKey"), 1u);
    EXPECT_EQ(label(save), "Ctrl+Shift+K");
    EXPECT_TRUE(remove(save).isVisible());
}

TEST_F(ShortcutRowTest, RemoveButtonHidesWhileItsRowRecordsAndRemovesTheShortcut)
{
    button(restore).click();
    EXPECT_FALSE(remove(restore).isVisible());
    // The button is a toggle: the stored Ctrl+K has to survive a recording that ends without a
    // key.
    button(restore).click(); // a second click ends the recording unchanged
    EXPECT_TRUE(remove(restore).isVisible());
    EXPECT_EQ(label(restore), "Ctrl+K");

    remove(restore).click();
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), std::nullopt);
    EXPECT_EQ(label(restore), "Record Shortcut");
    EXPECT_FALSE(remove(restore).isVisible());
}

TEST_F(ShortcutRowTest, HintShowsUnderTheRecordingRowOnly)
{
    button(restore).click();
    // Shift alone is not enough of a modifier for a letter, so this key is turned down: the
    // recording goes on and the hint appears.
    desktop.keyMonitor().typeKey({ KeyCodes::k, Flags::shift });
    EXPECT_TRUE(hint(restore).isVisible());
    EXPECT_EQ(hint(restore).text().toStdString(), "Add Ctrl, Super or Alt (or use a function key).");
    EXPECT_FALSE(hint(save).isVisible());

    // Moving the recording to the other row: the first shows its combination, no hint anywhere.
    button(save).click();
    EXPECT_EQ(label(restore), "Ctrl+K");
    EXPECT_FALSE(hint(restore).isVisible());
    EXPECT_FALSE(hint(save).isVisible());
}

TEST_F(ShortcutRowTest, DeleteAloneRemovesTheShortcut)
{
    button(restore).click();
    // With no modifiers, Delete is taken as the order to clear the setting and not as a
    // combination to record.
    desktop.keyMonitor().typeKey({ KeyCodes::deleteKey, 0 });
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), std::nullopt);
    EXPECT_EQ(label(restore), "Record Shortcut");
}

// A combination the window system would not give us (another program grabs
// it: "taken (10)") showed in its row as if it worked, and the user pressed it
// in vain.
TEST_F(ShortcutRowTest, RegressionACombinationAnotherProgramHoldsSaysSoInItsRow)
{
    const KeyCombo ctrlK(KeyCodes::k, KeyCombo::command); // the restore row's
    // Registers the same combination each time it is called. The action is empty because only the
    // outcome of the registration matters here.
    const auto registerRestore = [this, ctrlK] { hotKeys->set({ { ctrlK, [] {} } }); };
    const char* const takenText = "Another program holds this shortcut, so it does nothing here.";

    // The combination has to be taken before the registration, or the registration would succeed
    // and the row would have nothing to report.
    desktop.hotKeys().take(ctrlK.keyCode, ctrlK.modifiers);
    registerRestore();
    // Stops the test if the label is missing, since the lines below dereference it.
    ASSERT_NE(taken(restore), nullptr);
    EXPECT_TRUE(taken(restore)->isVisible());
    EXPECT_EQ(taken(restore)->text().toStdString(), takenText);
    EXPECT_FALSE(taken(save)->isVisible());
    // The row still shows the combination, and the setting keeps it.
    EXPECT_EQ(label(restore), "Ctrl+K");
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), ctrlK);

    // While the row records, its recording speaks instead.
    button(restore).click();
    EXPECT_FALSE(taken(restore)->isVisible());
    button(restore).click();
    EXPECT_TRUE(taken(restore)->isVisible());

    // Once a registration of it succeeds, the row shows it working again.
    desktop.hotKeys().release(ctrlK.keyCode, ctrlK.modifiers);
    // The row is checked only after a new registration, as it is the registration's outcome that
    // clears the notice.
    registerRestore();
    EXPECT_FALSE(taken(restore)->isVisible());
    EXPECT_EQ(prefs->shortcut(ShortcutKey::restoreKey), ctrlK);
}

} // namespace
