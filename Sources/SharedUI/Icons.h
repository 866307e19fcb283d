#pragma once
// Symbols by the names the views use ("pin.fill"): the icon theme's icon where
// one stands for the symbol and the theme has it, else our own drawing bundled
// as ":/symbols/<name>.svg" (drawn for this program, one colour on transparent).
// "None" is an answer: a caller with a fallback chain tests it.
//
// To add a symbol, draw symbols/<name>.svg and, when a freedesktop icon name
// fits it, give it a row in the theme table in Icons.cpp. Every symbol must have
// a drawing, so nothing depends on the installed theme.
//
// Main thread (icons need the GUI application).

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <optional>
#include <string_view>

namespace brantle::Icons {

// The theme's icon when the table names one and the theme has it; else the
// bundled drawing; none when neither exists.
std::optional<QIcon> symbol(std::string_view name);

// The bundled drawing with every visible pixel in `colour` (for the symbols
// the views colour themselves); none without a drawing.
std::optional<QIcon> tinted(std::string_view name, const QColor& colour);

// The bundled drawing at `size` device-independent pixels square for
// `devicePixelRatio`, in `colour`; none without a drawing.
std::optional<QPixmap> tintedPixmap(std::string_view name, const QColor& colour, int size, qreal devicePixelRatio);

// The program's own icon (windows, About, the welcome window): the drawings
// the install puts into the hicolor theme, bundled, so it never depends on
// being installed. Never null.
QIcon application();

// The resource path of a symbol's drawing.
QString resourcePath(std::string_view name);

} // namespace brantle::Icons
