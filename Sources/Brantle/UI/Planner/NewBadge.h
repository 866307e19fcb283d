#pragma once
// The "New" badge of an application that has no home yet: white bold text on an
// orange capsule. A widget of its own in the application rows; tiles paint it
// with `paint`, as their parts are not separate elements. Main thread.

#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace brantle {

class NewBadge final : public QWidget {
    Q_OBJECT

public:
    explicit NewBadge(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge's size and drawing, its top-left corner at `at`.
    static QSizeF size();
    static void paint(QPainter& painter, QPointF at);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace brantle
