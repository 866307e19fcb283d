#include "SharedUI/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <array>
#include <utility>

namespace brantle::Icons {

namespace {

// Symbol name -> freedesktop icon name tried first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> themeNames { {
    { "gearshape", "preferences-system" },
    { "rectangle.split.2x2", "view-grid" }, // not among the freedesktop standard icon names; many themes have it
    { "square.grid.2x2", "applications-other" },
    { "info.circle", "dialog-information" },
    { "xmark.circle.fill", "window-close" },
    { "minus.circle", "list-remove" },
    { "macwindow", "application-x-executable" },
} };

// Sizes a bundled icon carries, so it stays sharp in rows, bars and menus.
constexpr std::array<int, 4> iconSizes { 16, 24, 32, 48 };

QImage render(std::string_view name, const QColor& colour, int pixels)
{
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // Keep the drawing's coverage, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

} // namespace

QIcon application()
{
    QIcon icon(QStringLiteral(":/icons/hicolor/scalable/apps/org.brantle.Brantle.svg"));
    // The ready pictures too, so small sizes need no drawing at run time.
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/org.brantle.Brantle.png").arg(size), QSize(size, size));
    }
    return icon;
}

QString resourcePath(std::string_view name)
{
    return QStringLiteral(":/symbols/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        + QStringLiteral(".svg");
}

std::optional<QIcon> symbol(std::string_view name)
{
    for (const auto& [symbolName, themeName] : themeNames) {
        if (symbolName != name)
            continue;
        const QIcon themed
            = QIcon::fromTheme(QString::fromUtf8(themeName.data(), static_cast<qsizetype>(themeName.size())));
        if (!themed.isNull())
            return themed;
    }
    // Untinted drawings take the text colour, as a theme's symbolic icons do.
    return tinted(name, QGuiApplication::palette().color(QPalette::WindowText));
}

std::optional<QIcon> tinted(std::string_view name, const QColor& colour)
{
    if (!QFile::exists(resourcePath(name)))
        return std::nullopt;
    QIcon icon;
    for (const int size : iconSizes)
        icon.addPixmap(QPixmap::fromImage(render(name, colour, size)));
    return icon;
}

std::optional<QPixmap> tintedPixmap(std::string_view name, const QColor& colour, int size, qreal devicePixelRatio)
{
    const QImage image = render(name, colour, qRound(size * devicePixelRatio));
    if (image.isNull())
        return std::nullopt;
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace brantle::Icons
