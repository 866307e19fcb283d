/*
 * Checks that the bundled drawings answer symbol requests with no icon theme to help, and that
 * tinting gives the requested colour at the requested scale. The first test turns the theme lookup
 * off through a guard object, renders a list of names, and expects an empty optional for an
 * unknown one. The second reads pixels back, because size and ratio alone would not show that the
 * colour was applied.
 */
#include "SharedUI/Icons.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Icon-theme lookups find nothing while this lives, so only our drawings count.
class NoIconTheme {
public:
    // QIcon's theme settings are shared by the whole process, so the old values are taken before
    // the body overwrites them.
    NoIconTheme()
        : m_paths(QIcon::themeSearchPaths())
        , m_name(QIcon::themeName())
    {
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName("brantle-none");
    }
    ~NoIconTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }

private:
    QStringList m_paths;
    QString m_name;
};

} // namespace

TEST(Icons, SymbolsResolveFromTheBundledDrawingsAlone)
{
    const NoIconTheme theme;
    // Every symbol the views name.
    for (const char* name : { "gearshape", "rectangle.split.2x2", "square.grid.2x2", "info.circle", "xmark.circle.fill",
             "minus.circle", "macwindow", "square.stack.3d.up", "pin.fill", "rectangle.2.swap",
             "rectangle.on.rectangle.slash", "macwindow.on.rectangle", "checkmark.circle.fill", "hand.raised.circle",
             "display", "moon", "lock.shield" }) {
        SCOPED_TRACE(name);
        const auto icon = brantle::Icons::symbol(name);
        ASSERT_TRUE(icon.has_value());
        // An icon can exist and still draw nothing, so it is rendered as well.
        EXPECT_FALSE(icon->pixmap(16, 16).isNull());
    }
    EXPECT_FALSE(brantle::Icons::symbol("no.such.symbol").has_value());
    EXPECT_FALSE(brantle::Icons::tintedPixmap("no.such.symbol", Qt::red, 16, 1).has_value());
}

TEST(Icons, TintedDrawingsTakeTheColourAndTheDeviceRatio)
{
    const auto pixmap = brantle::Icons::tintedPixmap("pin.fill", QColor(255, 0, 0), 16, 2);
    ASSERT_TRUE(pixmap.has_value());
    EXPECT_EQ(pixmap->size(), QSize(32, 32));
    EXPECT_EQ(pixmap->devicePixelRatio(), 2);
    const QImage image = pixmap->toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Edge pixels are partly transparent and their colour may be rounded, so only fully
            // opaque ones are compared.
            if (c.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(c.rgb(), QColor(255, 0, 0).rgb());
            }
        }
    }
    // An entirely transparent picture would pass the loop without one comparison.
    EXPECT_GT(opaque, 20) << "the drawing covers part of the square";
}
