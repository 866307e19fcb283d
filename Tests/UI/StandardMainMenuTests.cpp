/*
 * Checks the main menu first as plain data and then by its effect on real text fields. The menu is
 * built as a tree of items from a program name and two text lookups, one for fixed titles and one
 * for titles with a name filled in, and nothing needs to be installed for that. Installing it
 * makes the keys work, also in windows shown afterwards, while edit commands can be sent straight
 * to the focused field without it. The installation is static and outlasts a single window, so the
 * fixture removes it after each test.
 */
#include "SharedUI/StandardMainMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

using brantle::StandardMainMenu;
using Command = StandardMainMenu::Command;

namespace {

// Lookups that mark what they looked up, so the test sees which titles go through them.
StandardMainMenu::Texts markedTexts()
{
    return { [](std::string_view key) { return "[" + std::string(key) + "]"; },
        [](std::string_view key, const std::string& argument) {
            std::string text(key);
            // Puts the argument in place of the two characters "%@", so "About %@" with "Brantle"
            // gives "[About Brantle]". A key without the placeholder makes find return npos and
            // replace throw, which fails the test.
            text.replace(text.find("%@"), 2, argument);
            return "[" + text + "]";
        } };
}

// The same lookups without the marks, for the tests that look at behaviour and not at titles.
StandardMainMenu::Texts englishTexts()
{
    return { [](std::string_view key) { return std::string(key); },
        [](std::string_view key, const std::string& argument) {
            std::string text(key);
            text.replace(text.find("%@"), 2, argument);
            return text;
        } };
}

TEST(StandardMainMenu, ApplicationAndEditMenusWithTheirKeys)
{
    const StandardMainMenu::Item menu = StandardMainMenu::make(QStringLiteral("Brantle"), markedTexts());
    EXPECT_EQ(menu.title.toStdString(), "Main Menu");
    ASSERT_EQ(menu.children.size(), 2u);

    struct Row {
        const char* title;
        Command command;
        const char* keys; // portable text
        bool separator = false;
    };
    // Compares by position, so the order of the items counts as well. A failed ASSERT in a lambda
    // leaves only the lambda: a wrong item count skips the rows of that submenu, which also keeps
    // the index in range, and the test carries on with the next one.
    const auto expect = [](const StandardMainMenu::Item& submenu, const std::vector<Row>& rows) {
        ASSERT_EQ(submenu.children.size(), rows.size());
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const Row& row = rows[index];
            const StandardMainMenu::Item& item = submenu.children[index];
            SCOPED_TRACE(row.title);
            EXPECT_EQ(item.separator, row.separator);
            EXPECT_EQ(item.title.toStdString(), row.title);
            EXPECT_EQ(item.command, row.command);
            // The portable form does not depend on the language of the desktop. An item without a
            // key has an empty sequence, which gives an empty text.
            EXPECT_EQ(item.shortcut.toString(QKeySequence::PortableText).toStdString(), row.keys);
        }
    };

    const StandardMainMenu::Item& app = menu.children[0];
    EXPECT_EQ(app.title.toStdString(), "Brantle"); // the name, as given
    expect(app,
        {
            { "[About Brantle]", Command::about, "" },
            { "", Command::none, "", true },
            { "[Quit Brantle]", Command::quit, "Ctrl+Q" },
        });

    const StandardMainMenu::Item& edit = menu.children[1];
    EXPECT_EQ(edit.title.toStdString(), "[Edit]");
    expect(edit,
        {
            { "[Undo]", Command::undo, "Ctrl+Z" },
            { "[Redo]", Command::redo, "Ctrl+Shift+Z" },
            { "", Command::none, "", true },
            { "[Cut]", Command::cut, "Ctrl+X" },
            { "[Copy]", Command::copy, "Ctrl+C" },
            { "[Paste]", Command::paste, "Ctrl+V" },
            { "[Paste and Match Style]", Command::pasteAsPlainText, "Ctrl+Alt+Shift+V" },
            { "[Delete]", Command::deleteSelection, "" },
            { "[Select All]", Command::selectAll, "Ctrl+A" },
        });
}

// A window of the program with two text fields, shown and active.
class MainMenuTest : public ::testing::Test {
protected:
    MainMenuTest()
    {
        // The layout belongs to the window, which deletes it.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&line);
        layout->addWidget(&rich);
    }
    // Runs even when a test stops at a failed assertion. The quit actions capture a test's local
    // counters by reference, so none may stay installed for the next test.
    ~MainMenuTest() override { StandardMainMenu::uninstall(); }

    // A void helper because ASSERT cannot be used in a constructor. Its failure ends just this
    // helper, not the calling test.
    void showWindow()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Declared before the two fields so that it is destroyed after them. The layout makes the
    // fields its children, and a window that went first would try to delete members it did not
    // allocate.
    QWidget window;
    QLineEdit line;
    QTextEdit rich;
};

TEST_F(MainMenuTest, ControlQRunsTheQuitActionInAWindowShownLater)
{
    int quits = 0;
    // Installed before the window is shown, so the key has to work in a window that came later.
    StandardMainMenu::install(
        QStringLiteral("Brantle"), [&] { ++quits; }, englishTexts());
    showWindow();
    line.setFocus();
    QTest::keyClick(&line, Qt::Key_Q, Qt::ControlModifier);
    // The quit runs from the event loop, once the key press is handled.
    EXPECT_EQ(quits, 0);
    // Delivers the queued quit by hand, as no event loop is running in the test.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(quits, 1);

    // A later install replaces the quit action.
    int laterQuits = 0;
    StandardMainMenu::install(
        QStringLiteral("Brantle"), [&] { ++laterQuits; }, englishTexts());
    QTest::keyClick(&line, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(laterQuits, 1);
}

TEST_F(MainMenuTest, PasteAndMatchStylePastesPlainTextIntoTheFocusedField)
{
    StandardMainMenu::install(
        QStringLiteral("Brantle"), [] {}, englishTexts());
    showWindow();
    // Carries both forms at once, as a copy from a rich editor does. The clipboard takes ownership
    // of the object.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b>"));
    data->setText(QStringLiteral("bold"));
    QGuiApplication::clipboard()->setMimeData(data);
    rich.setFocus();
    QTest::keyClick(&rich, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(rich.toPlainText().toStdString(), "bold");
    // A rich paste would leave the same plain text, so only the weight in the HTML tells the two
    // kinds of paste apart.
    EXPECT_FALSE(rich.toHtml().contains(QStringLiteral("font-weight:700")));
}

TEST_F(MainMenuTest, EditCommandsActOnTheFocusedField)
{
    // Nothing is installed here: the commands are called directly and need just a focused field in
    // the active window.
    showWindow();
    line.setText(QStringLiteral("hello"));
    line.setFocus();
    StandardMainMenu::performEdit(Command::selectAll);
    EXPECT_EQ(line.selectedText().toStdString(), "hello");
    // The cut also fills the clipboard, which the paste at the end of the test relies on.
    StandardMainMenu::performEdit(Command::cut);
    EXPECT_EQ(line.text().toStdString(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "hello");
    StandardMainMenu::performEdit(Command::undo);
    EXPECT_EQ(line.text().toStdString(), "hello");
    // Selected anew so that the deletion covers the whole text, whatever undo left selected.
    StandardMainMenu::performEdit(Command::selectAll);
    StandardMainMenu::performEdit(Command::deleteSelection);
    EXPECT_EQ(line.text().toStdString(), "");
    StandardMainMenu::performEdit(Command::paste);
    EXPECT_EQ(line.text().toStdString(), "hello");
}

} // namespace
