/*
 * Ties Escape and Ctrl+W to a window's close slot through shortcuts that are children of the
 * window and are deleted with it.
 */
#include "SharedUI/WindowKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace brantle::WindowKeys {

void closeOnEscape(QWidget& window)
{
    for (const QKeySequence& key : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        // Call this once per window: two shortcuts on one key are ambiguous, and Qt then does not
        // emit activated.
        auto* shortcut = new QShortcut(key, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
    }
}

} // namespace brantle::WindowKeys
