#include "Brantle/App/QuitAlert.h"

#include <QAbstractButton>
#include <QCheckBox>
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
    QuitAlert alert = answering([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(alert.ask().answer, QuitAnswer::keepArrangement);
}

} // namespace
