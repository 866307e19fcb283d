/*
 * Builds a menu button for a short, a longer and a very long title and checks that its size hint
 * leaves room for the title, the menu arrow and the margins.
 */
#include "SharedUI/MenuButton.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The menu arrow once sat in the corner of a tool button, against the title.
TEST(MenuButton, RegressionTheArrowHasRoomBesideTheTitle)
{
    for (const char* title : { "Home", "Set Home", "Leave Out a Running App" }) {
        SCOPED_TRACE(title);
        const std::unique_ptr<QPushButton> button(brantle::menuButton(QString::fromUtf8(title)));
        ASSERT_NE(button->menu(), nullptr);
        EXPECT_FALSE(button->autoDefault());
        const int titleWidth = button->fontMetrics().horizontalAdvance(button->text());
        QStyleOptionButton option;
        option.initFrom(button.get());
        const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button.get());
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button.get());
        // A lower bound, not an exact width: taken from the button's own font and style, it holds
        // under whichever style the tests run.
        EXPECT_GE(button->sizeHint().width(), titleWidth + arrow + 2 * margin);
    }
}

} // namespace
