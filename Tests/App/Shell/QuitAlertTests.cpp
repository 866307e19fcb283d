/*
 * Puts the quit question's real message box through its answers with no user present. A test hands
 * `answering` a script, and ask() then opens the box and returns once the script has closed it.
 * Checks on the box itself sit inside the script, since the box is open only then; checks on the
 * answer follow ask(). A script has to end by clicking a button or rejecting the box, or ask()
 * would go on waiting.
 */
#include "Brantle/App/Quit/QuitAlert.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using brantle::QuitAlert;
using brantle::QuitAnswer;
using brantle::QuitRule;

namespace {

// Answers the box from inside its own loop, as a user would.
QuitAlert answering(std::function<void(QMessageBox&)> answer)
{
    // A zero timer fires only when an event loop turns, so the script meets a box that is already
    // open. The box is also the timer's context object, which drops the call if the box is
    // destroyed first.
    return QuitAlert([answer = std::move(answer)](
                         QMessageBox& box) { QTimer::singleShot(0, &box, [&box, answer] { answer(box); }); });
}

TEST(QuitAlert, TextsButtonsAndTheUnsetRememberBox)
{
    QuitAlert alert = answering([](QMessageBox& box) {
        EXPECT_EQ(box.text(), "Keep your windows where they are?");
        EXPECT_EQ(box.informativeText(),
            "Auto-Organize arranged your windows. Keep them where they are, or put them back where they were "
            "before?");
        auto* keep = box.findChild<QPushButton*>("keep");
        auto* putBack = box.findChild<QPushButton*>("putBack");
        ASSERT_NE(keep, nullptr);
        ASSERT_NE(putBack, nullptr);
        EXPECT_EQ(keep->text(), "Keep Arrangement");
        EXPECT_EQ(putBack->text(), "Put Them Back");
        EXPECT_EQ(box.defaultButton(), keep);
        ASSERT_NE(box.checkBox(), nullptr);
        EXPECT_EQ(box.checkBox()->text(), "Remember my choice");
        EXPECT_FALSE(box.checkBox()->isChecked());
        keep->click();
    });
    const auto result = alert.ask();
    EXPECT_EQ(result.answer, QuitAnswer::keepArrangement);
    EXPECT_EQ(result.remember, QuitRule::Remember::no);
}

// The box once took the width of its buttons, and the explanation wrapped into four lines.
TEST(QuitAlert, RegressionTheExplanationTakesTwoLinesAtMost)
{
    QuitAlert alert = answering([](QMessageBox& box) {
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), box.informativeText());
        const QFontMetrics metrics(label->font());
        // With 10000 pixels of height to spare, only the label's width decides the wrapping, and a
        // third line would push the height past twice the line spacing.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
        EXPECT_LE(wrapped.height(), 2 * metrics.lineSpacing()) << label->width();
        box.findChild<QPushButton*>("keep")->click();
    });
    alert.ask();
}

TEST(QuitAlert, PutThemBackWithTheBoxTicked)
{
    QuitAlert alert = answering([](QMessageBox& box) {
        box.checkBox()->setChecked(true);
        box.findChild<QPushButton*>("putBack")->click();
    });
    const auto result = alert.ask();
    EXPECT_EQ(result.answer, QuitAnswer::putThemBack);
    EXPECT_EQ(result.remember, QuitRule::Remember::yes);
}

TEST(QuitAlert, DismissingTheBoxKeepsTheArrangement)
{
    // Closes the box with neither button clicked, so the answer has to come from the fallback.
    QuitAlert alert = answering([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(alert.ask().answer, QuitAnswer::keepArrangement);
}

} // namespace
