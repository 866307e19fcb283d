/*
 * Draws a capsule whose look follows the checked flag of QAbstractButton. The owner pushes the
 * state in with setOn, and paintEvent reads it back with isChecked, so there is no second copy to
 * keep in step. Measuring and drawing both take their font from chipFont.
 */
#include "Brantle/UI/Planner/ChipButton.h"

#include "SharedUI/TextStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace brantle {

namespace {

constexpr qreal horizontalPadding = 8;
constexpr qreal verticalPadding = 3;

QFont chipFont(bool on)
{
    return brantle::font(TextStyle::caption, on ? QFont::DemiBold : QFont::Normal);
}

} // namespace

ChipButton::ChipButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    // setChecked has no effect on a button that is not checkable, so setOn depends on this.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipButton::setOn(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    updateGeometry();
}

QSize ChipButton::sizeHint() const
{
    // Sized for the semibold face, so turning a chip on does not move its neighbours.
    const QFontMetricsF metrics(chipFont(true));
    const QSizeF size(
        metrics.horizontalAdvance(text()) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding);
    // toSize rounds to the nearest whole number and may cut up to half a pixel; the added one
    // covers it, so a width of 40.4 becomes 41.
    return size.toSize() + QSize(1, 1);
}

void ChipButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool on = isChecked();
    const QColor primary = Colors::primary(pal);
    const QColor accent = Colors::accent(pal);

    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    // The one-wide pen is centred on its path, so the half-pixel inset keeps the whole outline
    // inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, on ? accent : Colors::withOpacity(primary, isDown() ? 0.2 : 0.08));
    painter.setPen(QPen(on ? accent : Colors::withOpacity(primary, 0.2), 1));
    painter.drawPath(capsule);

    QColor foreground = Colors::named(Colors::Named::white);
    if (!on)
        foreground = isEnabled() ? primary : Colors::secondary(pal);
    painter.setPen(foreground);
    painter.setFont(chipFont(on));
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace brantle
