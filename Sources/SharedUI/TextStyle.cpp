/*
 * Derives fonts and colours from the application's own font and the palette passed in, so views
 * follow the desktop's choice of family and text colour. A style becomes a point size and a
 * weight, and systemFont puts both on a copy of the application font. The applyStyle overloads end
 * in the one taking a font, which also dims the widget's palette for the secondary tone.
 */
#include "SharedUI/TextStyle.h"

#include <QGuiApplication>
#include <QWidget>

namespace brantle {

namespace {

qreal pointSize(TextStyle style)
{
    switch (style) {
    case TextStyle::caption2:
    case TextStyle::caption:
        return 10;
    case TextStyle::callout:
        return 12;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    }
    // Reached only by a value outside the enumeration, which gets the body size.
    return 13;
}

} // namespace

QFont font(TextStyle style)
{
    // Headline and body share 13 points, so the weight alone tells them apart.
    return font(style, style == TextStyle::headline ? QFont::Bold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return systemFont(pointSize(style), weight);
}

QFont systemFont(qreal points, QFont::Weight weight)
{
    QFont result = QGuiApplication::font();
    result.setPointSizeF(points);
    result.setWeight(weight);
    return result;
}

void applyStyle(QWidget* widget, TextStyle style, Tone tone)
{
    applyStyle(widget, font(style), tone);
}

void applyStyle(QWidget* widget, const QFont& font, Tone tone)
{
    widget->setFont(font);
    // The primary tone leaves the palette untouched. Secondary dims the window text colour the
    // widget has at the time of the call and writes it to both text roles, replacing a different
    // Text colour.
    if (tone == Tone::secondary) {
        QPalette palette = widget->palette();
        const QColor dimmed = Colors::secondary(palette);
        palette.setColor(QPalette::WindowText, dimmed);
        palette.setColor(QPalette::Text, dimmed);
        widget->setPalette(palette);
    }
}

namespace Colors {

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.55);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor material(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::Window), 0.85);
}

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QColor named(Named colour)
{
    switch (colour) {
    case Named::blue:
        return QColor(0, 122, 255);
    case Named::orange:
        return QColor(255, 149, 0);
    case Named::green:
        return QColor(52, 199, 89);
    case Named::pink:
        return QColor(255, 45, 85);
    case Named::purple:
        return QColor(175, 82, 222);
    case Named::teal:
        return QColor(48, 176, 199);
    case Named::yellow:
        return QColor(255, 204, 0);
    case Named::red:
        return QColor(255, 59, 48);
    case Named::indigo:
        return QColor(88, 86, 214);
    case Named::mint:
        return QColor(0, 199, 190);
    case Named::brown:
        return QColor(162, 132, 94);
    case Named::cyan:
        return QColor(50, 173, 230);
    case Named::white:
        return QColor(255, 255, 255);
    }
    return QColor(Qt::black);
}

} // namespace Colors

} // namespace brantle
