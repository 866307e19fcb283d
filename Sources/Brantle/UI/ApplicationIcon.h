#pragma once
// The program's icon in its own views (About tab, onboarding): the
// application's window icon, else our own window symbol in the accent colour.
// Main thread only.

#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>

namespace brantle {

inline QIcon applicationIcon(const QPalette& palette)
{
    const QIcon own = QApplication::windowIcon();
    if (!own.isNull())
        return own;
    return Icons::tinted("macwindow.on.rectangle", Colors::accent(palette)).value_or(QIcon());
}

} // namespace brantle
