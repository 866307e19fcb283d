#pragma once
// Hand-made input for the offscreen widget tests: mouse events with their
// buttons set, sent straight to a widget (no nested drag loop, no pointer grab
// by the window system), keys, and drag-and-drop events.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace brantle::test {

// A mouse event at `canvasPoint` of `reference` (a point of the canvas),
// delivered to `target` in its own coordinates as they are now.
inline bool sendMouse(QWidget& target, QEvent::Type type, QPointF local, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF global = target.mapToGlobal(local);
    QMouseEvent event(type, local, global, button, buttons, modifiers);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

inline QPointF localOf(const QWidget& target, const QWidget& reference, QPointF point)
{
    return target.mapFrom(&reference, point);
}

inline void press(QWidget& target, const QWidget& reference, QPointF point)
{
    sendMouse(target, QEvent::MouseButtonPress, localOf(target, reference, point), Qt::LeftButton, Qt::LeftButton);
}

inline void moveTo(QWidget& target, const QWidget& reference, QPointF point)
{
    sendMouse(target, QEvent::MouseMove, localOf(target, reference, point), Qt::NoButton, Qt::LeftButton);
}

inline void release(QWidget& target, const QWidget& reference, QPointF point)
{
    sendMouse(target, QEvent::MouseButtonRelease, localOf(target, reference, point), Qt::LeftButton, Qt::NoButton);
}

inline void click(QWidget& target)
{
    const QPointF centre = QRectF(target.rect()).center();
    sendMouse(target, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// Sends a key press; returns whether the widget accepted it.
inline bool sendKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

struct DropResult {
    bool entered = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
};

inline DropResult dragAndDrop(QWidget& target, QPointF at, const QMimeData& data, bool drop = true)
{
    DropResult result;
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    result.entered = enter.isAccepted();
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    result.moveAccepted = move.isAccepted();
    if (drop) {
        QDropEvent dropEvent(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &dropEvent);
        result.dropAccepted = dropEvent.isAccepted();
    }
    return result;
}

inline void dragLeave(QWidget& target)
{
    QDragLeaveEvent leave;
    QApplication::sendEvent(&target, &leave);
}

} // namespace brantle::test
