/*
 * Drives the restore question panel through its public calls and checks where it appears, how it
 * is answered and when it gives up. The fixture hands the panel the simulated desktop's clock, a
 * timer and a fixed screen frame, so `desktop.advance` stands in for waiting. Each question
 * carries a callback, and the tests judge the outcome by the booleans it receives: true for
 * restore, false for a refusal, a timeout or a replaced question.
 */
#include "ViewTest.h"

#include "Brantle/UI/AskPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using brantle::AskPanel;

namespace {

// The main screen's visible frame: a 1920 x 1080 display right of another,
// under a 30 pt top panel.
const QRect visibleFrame(1920, 30, 1920, 1050);

class AskPanelTest : public ViewTest {
protected:
    AskPanel::Answer record()
    {
        return [this](bool restore) { answers.push_back(restore); };
    }
    // Valid only while a question is showing: `panel.panel()` is null once it is answered, and the
    // result is dereferenced unchecked.
    QPushButton& button(const char* name) { return *panel.panel()->findChild<QPushButton*>(QString::fromLatin1(name)); }

    std::vector<bool> answers;
    int stickied = 0;
    // Declared after `answers` and `stickied`, so it is destroyed before the members its callbacks
    // write to.
    AskPanel panel { { desktop.clock(), timer(), [] { return std::optional<QRect>(visibleFrame); },
        [this](QWidget&) { ++stickied; } } };
};

TEST(AskPanelPlace, SixteenFromTheRightTwelveBelowTheTop)
{
    EXPECT_EQ(AskPanel::place(QRect(0, 0, 800, 800), QSize(340, 100)), QPoint(800 - 340 - 16, 12));
    // The frame's own origin counts: x is 3840 - 340 - 16 = 3484 and y is 30 + 12 = 42.
    EXPECT_EQ(AskPanel::place(visibleFrame, QSize(340, 120)), QPoint(1920 + 1920 - 340 - 16, 30 + 12));
}

TEST_F(AskPanelTest, FloatsAtTheTopRightWithoutTakingTheFocus)
{
    panel.show(3, "Built-in Display + DELL U2720Q", record());
    QWidget* shown = panel.panel();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->pos(), AskPanel::place(visibleFrame, shown->size()));
    EXPECT_EQ(shown->width(), 340);
    const Qt::WindowFlags flags = shown->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(shown->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(stickied, 1);
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("question"))->text().toStdString(),
        "Restore 3 windows for Built-in Display + DELL U2720Q?");
    EXPECT_TRUE(answers.empty());
    savePicture(*shown, QStringLiteral("restore-prompt"));
}

TEST_F(AskPanelTest, NoAnswerWithinFifteenSecondsIsNotNow)
{
    panel.show(2, "Desk", record());
    desktop.advance(14.9);
    EXPECT_TRUE(answers.empty());
    desktop.advance(0.6);
    EXPECT_EQ(answers, std::vector<bool> { false });
    EXPECT_EQ(panel.panel(), nullptr);
    // A timer that kept firing after the timeout would add a second answer here.
    desktop.advance(30);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AskPanelTest, ASecondQuestionAnswersTheFirstAndHasItsOwnFifteenSeconds)
{
    std::vector<bool> first;
    panel.show(2, "Desk", [&](bool restore) { first.push_back(restore); });
    desktop.advance(10);
    panel.show(4, "Desk", record());
    EXPECT_EQ(first, std::vector<bool> { false });
    desktop.advance(10); // the first question's time has passed
    EXPECT_TRUE(answers.empty());
    EXPECT_NE(panel.panel(), nullptr);
    // 15.6 s after the second question, 25.6 s after the first.
    desktop.advance(5.6);
    EXPECT_EQ(answers, std::vector<bool> { false });
    EXPECT_EQ(first.size(), 1u);
}

TEST_F(AskPanelTest, RestoreClickedAsTheTimeRunsOutAnswersOnce)
{
    panel.show(2, "Desk", record());
    desktop.advance(14.99);
    button("restore").click();
    // Passes the 15 s mark at 15.99 s; a timeout still pending after the click would append false.
    desktop.advance(1);
    EXPECT_EQ(answers, std::vector<bool> { true });

    panel.show(2, "Desk", record());
    button("notNow").click();
    desktop.advance(20);
    EXPECT_EQ(answers, (std::vector<bool> { true, false }));
}

TEST_F(AskPanelTest, AnAnswerThatAsksAgainStartsAFreshQuestion)
{
    // The restore controller may ask anew from inside an answer.
    int asked = 0;
    // A named `std::function` because the lambda passes itself on; the first two answers ask
    // again, the third ends the chain.
    std::function<void(bool)> again = [&](bool) {
        if (++asked < 3)
            panel.show(1, "Desk", again);
    };
    panel.show(1, "Desk", again);
    button("notNow").click();
    EXPECT_EQ(asked, 1);
    // The question opened inside the answer must survive the closing of the one just answered.
    ASSERT_NE(panel.panel(), nullptr);
    desktop.advance(15.6);
    EXPECT_EQ(asked, 2);
    button("restore").click();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(panel.panel(), nullptr);
}

TEST_F(AskPanelTest, ReturnChoosesRestoreOnceThePanelHasTheFocus)
{
    panel.show(2, "Desk", record());
    QWidget* shown = panel.panel();
    // The panel shows without activating, so it needs the focus before Return can reach it.
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_EQ(answers, std::vector<bool> { true });
}

} // namespace
