/*
 * The badge is measured and drawn by static functions, and the widget is a thin shell that calls
 * them, so both uses look the same. Text and font come from one helper each, which keeps the
 * measured size in step with the drawing.
 */
#include "Brantle/UI/Planner/NewBadge.h"

#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/UIText.h"
#include "SharedUI/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace brantle {

namespace {

constexpr qreal horizontalPadding = 4;
constexpr qreal verticalPadding = 1;

QFont badgeFont()
{
    return systemFont(8, QFont::Bold);
}

QString badgeText()
{
    return uiText("New");
}

} // namespace

NewBadge::NewBadge(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(uiText("New, no home yet"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF NewBadge::size()
{
    const QFontMetricsF metrics(badgeFont());
    return QSizeF(
        metrics.horizontalAdvance(badgeText()) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding);
}

QSize NewBadge::sizeHint() const
{
    // toSize rounds to the nearest pixel, so a width of 20.4 would become 20 and cut the capsule;
    // the extra pixel makes it 21.
    return size().toSize() + QSize(1, 1);
}

void NewBadge::paint(QPainter& painter, QPointF at)
{
    const QRectF rect(at, size());
    // Saved and restored because the painter may belong to a caller that goes on drawing with its
    // own font and pen.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, Colors::named(Colors::Named::orange));
    painter.setFont(badgeFont());
    painter.setPen(Colors::named(Colors::Named::white));
    painter.drawText(rect, Qt::AlignCenter, badgeText());
    painter.restore();
}

void NewBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, (height() - size().height()) / 2));
}

} // namespace brantle
