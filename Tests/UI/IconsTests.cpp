#include "SharedUI/Icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string_view>

namespace {

// A sheet of the symbols the program's own views show, as their bundled
// drawings, to look at.
TEST(Icons, PictureOfTheViewsSymbols)
{
    const std::string_view names[] = { "gearshape", "rectangle.split.2x2", "square.grid.2x2", "info.circle",
        "xmark.circle.fill", "minus.circle", "macwindow", "square.stack.3d.up", "pin.fill", "rectangle.2.swap",
        "rectangle.on.rectangle.slash", "macwindow.on.rectangle", "checkmark.circle.fill", "hand.raised.circle",
        "display", "moon", "lock.shield" };
    const int side = 48;
    const int cell = side + 16;
    const int columns = 6;
    const int count = static_cast<int>(std::size(names));
    QImage sheet(columns * cell, (count + columns - 1) / columns * cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int index = 0; index < count; ++index) {
        const auto pixmap = brantle::Icons::tintedPixmap(names[index], Qt::black, side, 1);
        ASSERT_TRUE(pixmap) << names[index];
        painter.drawPixmap((index % columns) * cell + 8, (index / columns) * cell + 8, *pixmap);
    }
    painter.end();
    QDir().mkpath(QStringLiteral(BRANTLE_UI_PICTURES));
    EXPECT_TRUE(sheet.save(QStringLiteral(BRANTLE_UI_PICTURES "/symbols.png")));
}

} // namespace
