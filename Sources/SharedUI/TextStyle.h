#pragma once
// The text styles the views name (caption 2, caption, callout, headline, title,
// title 2, body) as fonts of the application's family at fixed point sizes,
// and the colours text and shapes take from the palette: primary, secondary,
// accent and the translucent "material" behind small labels. Main thread.

#include <QColor>
#include <QFont>
#include <QPalette>

#include <cstdint>

class QWidget;

namespace brantle {

enum class TextStyle : std::uint8_t { caption2, caption, callout, headline, title, title2, body };

// The application font's family at the style's size (headline bold).
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The system font at `points` with `weight`.
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);

// Primary text, or secondary (dimmed) text.
enum class Tone : std::uint8_t { primary, secondary };
// Gives a label (or any widget drawing with the window text colour) the style's
// font and the tone's colour.
void applyStyle(QWidget* widget, TextStyle style, Tone tone = Tone::primary);
void applyStyle(QWidget* widget, const QFont& font, Tone tone = Tone::primary);

namespace Colors {

QColor primary(const QPalette& palette);
// The primary colour at 55 % opacity.
QColor secondary(const QPalette& palette);
QColor accent(const QPalette& palette);
// The window colour at 85 % opacity, behind labels that sit over drawings.
QColor material(const QPalette& palette);
QColor withOpacity(QColor colour, qreal opacity);

// The fixed colours of the views, one table.
enum class Named : std::uint8_t {
    blue,
    orange,
    green,
    pink,
    purple,
    teal,
    yellow,
    red,
    indigo,
    mint,
    brown,
    cyan,
    white
};
QColor named(Named colour);

} // namespace Colors

} // namespace brantle
