/*
 * Implements the pieces the planner canvas is built from: area tiles and the resize handles on
 * their edges. The shared base turns a left press, moves and release into drag steps or a click,
 * using canvas coordinates and a threshold each subclass chooses. The pieces keep only their look
 * and the current press; moves, resizes and clicks go to the HomesCanvas, which hands back new
 * looks and placements. A tile without sized applications starts an application drag instead of
 * moving.
 */
#include "Brantle/UI/Planner/CanvasParts.h"

#include "Brantle/UI/Planner/AppDrag.h"
#include "Brantle/UI/Planner/CanvasLayout.h"
#include "Brantle/UI/Planner/HomesCanvas.h"
#include "Brantle/UI/Planner/NewBadge.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <array>
#include <cmath>

namespace brantle {

namespace {

using Colors::Named;

// The order decides which colour a tile index gets, and colours repeat after twelve: index 12 is
// blue again. The length is tied to paletteSize, so both must change together, or missing entries
// would silently become the enum's zero value.
constexpr std::array<Named, CanvasLayout::paletteSize> tileColours { Named::blue, Named::orange, Named::green,
    Named::pink, Named::purple, Named::teal, Named::yellow, Named::red, Named::indigo, Named::mint, Named::brown,
    Named::cyan };

// The tile's centre text and its corner marks, in points.
constexpr qreal textSpacing = 1;
constexpr qreal textPadding = 2;
constexpr qreal sizeTextPoints = 9;
// The size text shrinks to 7.2 points at the least; what still does not fit is elided.
constexpr qreal sizeTextSmallestScale = 0.8;
constexpr qreal cornerTop = 18;
constexpr qreal cornerTrailing = 3;
constexpr qreal cornerSpacing = 2;
constexpr qreal pinPoints = 8;

qreal distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QSizeF pinSize()
{
    // The symbol at the height of an 8-point bold line.
    const qreal side = QFontMetricsF(systemFont(pinPoints, QFont::Bold)).height();
    return QSizeF(side, side);
}

// One line of the tile's centre stack.
struct Line {
    QString text;
    QFont font;
    QColor colour;
};

} // namespace

// The canvas is also the Qt parent and deletes its parts, so the stored reference holds for a
// part's whole life.
CanvasPart::CanvasPart(HomesCanvas& canvas)
    : QWidget(&canvas)
    , m_canvas(canvas)
{
    // A click on a part must not take the keyboard focus away from where it is.
    setFocusPolicy(Qt::NoFocus);
}

// With the press forgotten, further moves of the held button go to QWidget and the release reports
// neither click nor drag.
void CanvasPart::abandonDrag()
{
    m_press.reset();
    m_dragging = false;
}

void CanvasPart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in canvas coordinates because the part itself moves under the pointer during a drag,
    // which would shift its local coordinates.
    m_press = mapTo(&m_canvas, event->position());
    m_dragging = false;
    event->accept();
}

void CanvasPart::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF location = mapTo(&m_canvas, event->position());
    // Once passed, the threshold is not tested again, so going back to the start is still a drag.
    // With a threshold of 3, an offset of (2, 2) is 2.83 and still a click, while (3, 0) starts
    // dragging.
    if (!m_dragging && distance(location, *m_press) >= dragThreshold())
        m_dragging = true;
    // Each step gets the original press point and the current location, not the difference from
    // the last step, so a lost move event does no harm.
    if (m_dragging)
        dragMoved(*m_press, location);
}

void CanvasPart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before abandonDrag clears the flag. The state is cleared before dragEnded runs, so
    // whatever the handler sets off finds no drag in progress.
    const Ending ending = m_dragging ? Ending::drag : Ending::click;
    abandonDrag();
    dragEnded(ending);
}

AreaTile::AreaTile(HomesCanvas& canvas, std::string key, Look look)
    : CanvasPart(canvas)
    , m_key(std::move(key))
    , m_look(std::move(look))
{
    setAttribute(Qt::WA_Hover);
    applyLook();
}

void AreaTile::setLook(Look look)
{
    m_look = std::move(look);
    applyLook();
}

// Shared by the constructor and setLook so that the tooltip, the accessible name and the painting
// follow the same look. It does not touch the widget's geometry.
void AreaTile::applyLook()
{
    setToolTip(QString::fromStdString(m_look.tooltip));
    setAccessibleName(QString::fromStdString(m_look.accessibleText));
    update();
}

QColor AreaTile::colour(std::size_t index)
{
    // Safe for any index, since colourIndex wraps it into the palette.
    return Colors::named(tileColours[CanvasLayout::colourIndex(index)]);
}

std::optional<std::string> AreaTile::dragApp() const
{
    // A sized tile moves itself, and the shared area stands for no single application. The test
    // for an empty list also protects front() below; of several applications, only the first is
    // dragged.
    if (sized() || m_look.area.shared || m_look.area.apps.empty())
        return std::nullopt;
    return m_look.area.apps.front();
}

std::unique_ptr<QMenu> AreaTile::contextMenu()
{
    const auto entries = m_canvas.tileMenu(*this);
    // Null tells contextMenuEvent to open nothing, rather than an empty menu.
    if (entries.empty())
        return nullptr;
    // The tile is the parent and the caller owns the pointer; deleting the menu first removes it
    // from the tile's children, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    m_canvas.fill(menu.get(), entries);
    return menu;
}

std::optional<QRectF> AreaTile::pinRect() const
{
    if (!m_look.area.pinned)
        return std::nullopt;
    const QSizeF pin = pinSize();
    // The pin is centred in a row as high as the taller of pin and badge. With the shape's right
    // at 100 and top at 0, a pin of 12 and a badge 16 high, it sits at x 85, y 20. Painting and
    // the tooltip both use this rectangle, so they agree.
    const qreal rowHeight = m_look.isNew ? std::max(pin.height(), NewBadge::size().height()) : pin.height();
    const QRectF& shape = m_look.shape;
    return QRectF(shape.right() - cornerTrailing - pin.width(),
        shape.top() + cornerTop + (rowHeight - pin.height()) / 2, pin.width(), pin.height());
}

bool AreaTile::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto pin = pinRect();
        // The help position is in widget coordinates, as the shape is, so no mapping is needed.
        // Returning true below keeps QWidget from showing the plain tooltip over the pin's text.
        const QString text
            = pin && pin->contains(help->pos()) ? uiText("Has a home here") : QString::fromStdString(m_look.tooltip);
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void AreaTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same two values as TilePlacement::opacity(); change them together.
    painter.setOpacity(m_look.live ? 0.85 : 1.0);
    const QPalette& pal = palette();
    const QColor c = colour(m_look.index);
    const QRectF shape = m_look.shape;

    QPainterPath body;
    body.addRoundedRect(shape, 3, 3);
    painter.fillPath(body, Colors::withOpacity(c, 0.35));
    const qreal border = m_look.selected ? 2.5 : 1.0;
    // A pen is drawn centred on its path, so the path is inset by half the border to keep the line
    // inside the shape. A selected tile's 2.5 border gives an inset of 1.25 and a corner radius of
    // 1.75.
    const QRectF inner = shape.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(m_look.selected ? Colors::accent(pal) : c, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, std::max(0.0, 3 - border / 2), std::max(0.0, 3 - border / 2));

    // Centre: title, size, window count.
    std::vector<Line> lines;
    lines.push_back({ QString::fromStdString(m_look.title), brantle::font(TextStyle::caption2, QFont::Bold),
        Colors::primary(pal) });
    const qreal room = std::max(0.0, shape.width() - 2 * textPadding);
    if (m_look.sizeText) {
        QFont font = systemFont(sizeTextPoints);
        const QString text = QString::fromStdString(*m_look.sizeText);
        const qreal wide = QFontMetricsF(font).horizontalAdvance(text);
        // With room for 45, a text 50 wide is set at 0.9 of 9, or 8.1 points. With room for 30 the
        // factor 0.6 is raised to 0.8, and the elision below cuts the rest.
        if (wide > room && wide > 0)
            font.setPointSizeF(sizeTextPoints * std::max(sizeTextSmallestScale, room / wide));
        lines.push_back({ text, font, Colors::primary(pal) });
    }
    lines.push_back(
        { QString::fromStdString(m_look.windowCount), brantle::font(TextStyle::caption2), Colors::secondary(pal) });
    qreal total = 0;
    for (const Line& line : lines)
        total += QFontMetricsF(line.font).height();
    total += textSpacing * static_cast<qreal>(lines.size() - 1);
    // The stack is centred on the shape; if the lines are taller than the tile, they run over
    // equally at top and bottom.
    qreal y = shape.center().y() - total / 2;
    for (const Line& line : lines) {
        const QFontMetricsF metrics(line.font);
        painter.setFont(line.font);
        painter.setPen(line.colour);
        const QRectF row(shape.left() + textPadding, y, room, metrics.height());
        painter.drawText(row, Qt::AlignCenter, metrics.elidedText(line.text, Qt::ElideRight, room));
        y += metrics.height() + textSpacing;
    }

    // Top-right corner: the "New" badge, then the pin.
    const auto pin = pinRect();
    if (m_look.isNew) {
        const QSizeF badge = NewBadge::size();
        // The badge stands left of the pin, or takes its corner when the area is not pinned. The
        // row height matches the one in pinRect, so both share a centre line.
        const qreal right = pin ? pin->left() - cornerSpacing : shape.right() - cornerTrailing;
        const qreal rowHeight = pin ? std::max(pin->height(), badge.height()) : badge.height();
        NewBadge::paint(
            painter, QPointF(right - badge.width(), shape.top() + cornerTop + (rowHeight - badge.height()) / 2));
    }
    if (pin) {
        const qreal ratio = devicePixelRatioF();
        // The icon is asked for at the screen's pixel ratio to stay sharp; if none comes back, the
        // pin is simply not drawn.
        if (const auto pixmap
            = Icons::tintedPixmap("pin.fill", Colors::accent(pal), static_cast<int>(std::lround(pin->width())), ratio))
            painter.drawPixmap(pin->topLeft(), *pixmap);
    }
}

double AreaTile::dragThreshold() const
{
    // Moving a tile follows the canvas's own short threshold; dragging an application out uses the
    // platform's usual drag distance.
    return sized() ? CanvasLayout::moveMinimumDistance : QApplication::startDragDistance();
}

void AreaTile::dragMoved(QPointF start, QPointF location)
{
    if (sized()) {
        m_canvas.moveTile(*this, start, location);
        return;
    }
    // Cleared before the application drag starts, so one press starts at most one such drag and
    // its release is not taken for a click on the tile.
    abandonDrag();
    if (const auto app = dragApp())
        AppDrag::start(this, *app);
}

void AreaTile::dragEnded(Ending ending)
{
    // An unsized tile has already abandoned its press by the time it drags, so this branch ends
    // the live move of a sized one.
    if (ending == Ending::drag)
        m_canvas.endLiveDrag();
    else
        m_canvas.clickTile(*this);
}

void AreaTile::contextMenuEvent(QContextMenuEvent* event)
{
    // exec waits until the menu closes, and the local pointer keeps the menu alive until then.
    if (const auto menu = contextMenu())
        menu->exec(event->globalPos());
}

ResizeHandle::ResizeHandle(HomesCanvas& canvas, std::string tileKey, quorvel::HomeEdge edge)
    : CanvasPart(canvas)
    , m_tileKey(std::move(tileKey))
    , m_edge(edge)
{
    const bool across = edge == quorvel::HomeEdge::left || edge == quorvel::HomeEdge::right;
    setCursor(across ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setToolTip(uiText("Drag to resize. Edges snap to quarters, thirds, halves and the grid."));
}

void ResizeHandle::setPlacement(const QRectF& rect, QSizeF grip, bool selected)
{
    m_rect = rect;
    m_grip = grip;
    m_selected = selected;
    // Widgets sit on whole pixels, so the geometry is the smallest whole rectangle around the
    // placement, and the exact one is kept for painting.
    setGeometry(rect.toAlignedRect());
    update();
}

void ResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Brings the exact rectangle into widget coordinates. One from x 96.5 to 104.5 has its widget
    // at 96, 9 wide, and starts at 0.5 here, so the grip stays centred on the true edge.
    const QRectF local = m_rect.translated(-QPointF(geometry().topLeft()));
    QRectF grip(QPointF(), m_grip);
    grip.moveCenter(local.center());
    // Half the shorter side rounds the ends fully: a grip of 3 by 18 gets a radius of 1.5.
    const qreal radius = std::min(grip.width(), grip.height()) / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(grip, radius, radius);
    const QPalette& pal = palette();
    painter.fillPath(capsule, m_selected ? Colors::accent(pal) : Colors::withOpacity(Colors::primary(pal), 0.45));
}

double ResizeHandle::dragThreshold() const
{
    return CanvasLayout::resizeMinimumDistance;
}

// The press point is not needed: a resize places the edge at the pointer itself, measured from the
// rectangle recorded when the drag began.
void ResizeHandle::dragMoved(QPointF, QPointF location)
{
    m_canvas.resizeTile(m_tileKey, m_edge, location);
}

void ResizeHandle::dragEnded(Ending ending)
{
    // A click on a handle does nothing, as no live value was set.
    if (ending == Ending::drag)
        m_canvas.endLiveDrag();
}

} // namespace brantle
