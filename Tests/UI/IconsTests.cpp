#include "SharedUI/Icons.h"
#include "Support/ViewChecks.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string_view>

namespace {

// A sheet of the symbols the program's own views show, as their bundled
// drawings: the one kept in references/ (drawn without fonts, so alike on every
// machine but for antialiasing), and saved to be looked at.
TEST(Icons, TheViewsSymbolsAreDrawnAsTheReferenceSheetShowsThem)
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
    EXPECT_TRUE(view_checks::matchesReference(sheet, QStringLiteral(BRANTLE_UI_REFERENCES "/symbols.png"),
        QStringLiteral(BRANTLE_UI_PICTURES), QStringLiteral("symbols"), 8));
}

} // namespace

namespace {

// Windows showed Qt's generic icon: the program's own comes from its bundle,
// whether or not it is installed.
TEST(Icons, TheApplicationIconIsBundledAtEverySize)
{
    const QIcon icon = brantle::Icons::application();
    ASSERT_FALSE(icon.isNull());
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        SCOPED_TRACE(size);
        // The installed theme's pictures, bundled.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/hicolor/%1x%1/apps/org.brantle.Brantle.png").arg(size)));
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // Drawn: the tile's colour in the middle.
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0);
    }
    // The drawing scales to sizes without a picture.
    EXPECT_EQ(icon.pixmap(96, 96).size(), QSize(96, 96));
}

} // namespace
