// The checks every saved picture of a view goes through (Support/ViewChecks.h)
// catch what they are for: a text cut by its own size or by its window, a
// picture with nothing painted, and where two pictures differ.
#include "Support/ViewChecks.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString longText = QStringLiteral("Windows go back where they were on these displays");

TEST(ViewChecks, ATextCutByItsSizeOrItsWindowIsFoundAndOneScrolledOutOfViewIsNot)
{
    struct Row {
        const char* name;
        // Children are made with new and given the window as parent, which deletes them at the end
        // of the row.
        std::function<void(QWidget& window)> fill; // in a window of 200 x 100
        // Just the beginning is compared, because the sizes that follow depend on the font. An
        // empty list means that nothing may be reported.
        std::vector<std::string> cut; // how each cut text begins
    };
    const Row rows[] = {
        { "a label with room for its text", [](QWidget& window) { new QLabel(QStringLiteral("Restore"), &window); },
            {} },
        { "a label narrower than its text",
            [](QWidget& window) {
                auto* label = new QLabel(longText, &window);
                // Keeps the height the label asks for, so the width alone is too small.
                label->resize(60, label->sizeHint().height());
            },
            { "QLabel \"" + longText.toStdString() + "\": needs " } },
        { "a wrapped label shorter than its lines",
            [](QWidget& window) {
                auto* label = new QLabel(longText, &window);
                label->setWordWrap(true);
                // One line high at a width where the text needs several. The width of a wrapped
                // label is taken as given, so the report asks for 80 by a greater height.
                label->resize(80, label->fontMetrics().height());
            },
            { "QLabel \"" + longText.toStdString() + "\": needs 80x" } },
        { "a button past the window's right edge",
            [](QWidget& window) {
                auto* button = new QPushButton(QStringLiteral("Remove"), &window);
                button->resize(button->sizeHint());
                // Leaves half the button beyond the edge: one 80 pixels wide would run from 160 to
                // 240. It has its full size, so it is reported as outside and not as too small.
                button->move(200 - button->width() / 2, 0);
            },
            { "QPushButton \"Remove\": outside its QWidget" } },
        { "a hidden label", [](QWidget& window) { (new QLabel(longText, &window))->hide(); }, {} },
        { "a label below a scroll area's view",
            [](QWidget& window) {
                auto* scroll = new QScrollArea(&window);
                scroll->resize(200, 100);
                auto* content = new QWidget;
                content->resize(180, 400);
                auto* label = new QLabel(QStringLiteral("Clear All Homes"), content);
                // At 360 in a content 400 high, the label lies below the 100 pixels in view.
                // Scrolling can bring it up, so it is not cut.
                label->move(0, 360);
                scroll->setWidget(content);
            },
            {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(200, 100);
        row.fill(window);
        window.grab(); // lays it out as a picture of it would
        const std::vector<std::string> cut = view_checks::cutTexts(window);
        // Must stop here on a mismatch, because the loop uses the index for both lists. The
        // message shows the first text found.
        ASSERT_EQ(cut.size(), row.cut.size()) << (cut.empty() ? std::string() : cut.front());
        for (std::size_t index = 0; index < cut.size(); ++index)
            EXPECT_TRUE(cut[index].starts_with(row.cut[index])) << cut[index];
    }
}

TEST(ViewChecks, APictureOfABackgroundIsBlankAndOneWithATextIsNot)
{
    QImage picture(120, 40, QImage::Format_ARGB32);
    picture.fill(QColor(0xEE, 0xEE, 0xEE));
    EXPECT_TRUE(view_checks::blank(picture));
    QPainter painter(&picture);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Restore"));
    // Painting has to be finished before the picture is read.
    painter.end();
    EXPECT_FALSE(view_checks::blank(picture));
}

TEST(ViewChecks, TheChangedAreaHoldsEveryPixelThatDiffersBeyondTheTolerance)
{
    QImage before(50, 40, QImage::Format_ARGB32);
    before.fill(QColor(100, 100, 100));
    struct Row {
        const char* name;
        std::vector<std::pair<QPoint, QColor>> pixels;
        // The largest difference that still counts as equal: with 4, a red of 104 against 100 is
        // the same and 105 is a change.
        int tolerance;
        QRect changed;
    };
    // The result is one rectangle around all the changes. Pixels at (7, 9) and (20, 3) give the
    // corners (7, 3) and (20, 9), both included, so it is 14 x 7. No change gives a null
    // rectangle.
    const Row rows[] = {
        { "alike", {}, 0, QRect() },
        { "one pixel", { { QPoint(7, 9), QColor(0, 0, 0) } }, 0, QRect(7, 9, 1, 1) },
        { "two pixels apart", { { QPoint(7, 9), QColor(0, 0, 0) }, { QPoint(20, 3), QColor(255, 0, 0) } }, 0,
            QRect(QPoint(7, 3), QPoint(20, 9)) },
        { "just within the tolerance", { { QPoint(7, 9), QColor(104, 100, 100) } }, 4, QRect() },
        { "just beyond it", { { QPoint(7, 9), QColor(105, 100, 100) } }, 4, QRect(7, 9, 1, 1) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from the untouched picture for each row, so no row sees the pixels of another.
        QImage after = before.copy();
        for (const auto& [at, colour] : row.pixels)
            after.setPixelColor(at, colour);
        EXPECT_EQ(view_checks::changed(before, after, row.tolerance), row.changed);
    }
    // Pictures of 50 x 40 and 60 x 40 cannot be matched pixel by pixel, so the whole 60 x 40 area
    // counts as changed.
    EXPECT_EQ(view_checks::changed(before, before.scaled(60, 40)), QRect(0, 0, 60, 40)) << "sizes differ";
}

} // namespace
