/*
 * Paints one pile as a single widget and turns clicks on it into callbacks. All geometry is
 * computed afresh from the widget's rectangle, the shared header height and the deck layout, so
 * painting, tooltips and clicks agree on where each thumbnail lies. Hover events only flip a flag
 * and schedule a repaint. Painting goes from background to header to deck to caption, and looks up
 * each thumbnail in the model at that moment, falling back to an icon and title while there is no
 * image. The pile itself is the card's own copy, whereas the model is only watched and may be
 * gone.
 */
#include "Brantle/UI/PileCard.h"

#include "Brantle/UI/OverviewLayout.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace brantle {

namespace {

constexpr qreal cardRadius = 10;
constexpr qreal thumbRadius = 6;
constexpr int thumbIconSize = 32;
constexpr qreal thumbTextPadding = 6;

QFont countFont()
{
    // Monospaced digits, so counts line up from card to card.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(brantle::font(TextStyle::callout).pointSizeF());
    return font;
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

qreal headerHeight()
{
    // The taller of the icon and the two text lines. The card height, the deck's top and the
    // header painting all build on this value, so a change here moves them together.
    return std::max<qreal>(PileCard::iconSize,
        lineHeight(brantle::font(TextStyle::headline)) + lineHeight(brantle::font(TextStyle::caption)));
}

QRectF inset(const QRectF& rect, qreal by)
{
    return rect.adjusted(by, by, -by, -by);
}

QPainterPath rounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// At most two centred lines, the second one elided.
void drawTwoLines(QPainter& painter, const QRectF& box, const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // The layout is used only to find where the lines break; the drawing is done below with plain
    // text calls.
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width decides how much text the line takes, so it must come before its
        // length is read and before the next line is created.
        line.setLineWidth(box.width());
        // The second line gets all the remaining text, not just what the layout fitted, so that
        // the ellipsis shows when more follows. If "alpha beta gamma" breaks after "alpha ", line
        // one is trimmed to "alpha" and line two is "beta gamma", elided to the box.
        if (i == 1)
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    painter.setFont(font);
    qreal y = box.top();
    for (const QString& line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.height();
    }
}

} // namespace

PileCard::PileCard(OverviewModel::Pile pile, const OverviewModel* model, OverviewActions actions, AppIconLookup appIcon,
    QWidget* parent)
    : QWidget(parent)
    , m_pile(std::move(pile))
    , m_model(model)
    , m_actions(std::move(actions))
    , m_appIcon(std::move(appIcon))
{
    // Asks Qt for the hover enter and leave events that `event` handles.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(UIText::verbatim(m_pile.title));
    setAccessibleDescription(UIText::string("Bring this pile forward"));
}

int PileCard::cardHeight()
{
    // Top to bottom: 10 padding, header, 8, deck, 8, caption line, 10 padding, so 36 plus the
    // three content heights. `thumbRect` and `paintEvent` step through the same amounts, and a
    // change in one must be made in the others. Rounding up keeps the last fraction of a pixel
    // from being cut off.
    const qreal height = padding + headerHeight() + spacing + OverviewLayout::deckSize.height + spacing
        + lineHeight(brantle::font(TextStyle::caption)) + padding;
    return static_cast<int>(std::ceil(height));
}

QSize PileCard::sizeHint() const
{
    return QSize(static_cast<int>(OverviewLayout::minimumCardWidth), cardHeight());
}

QSize PileCard::minimumSizeHint() const
{
    return sizeHint();
}

QRectF PileCard::thumbRect(std::size_t k) const
{
    const QRectF content = inset(QRectF(rect()), padding);
    // Centres the deck in the padded content. For a card 300 wide the content is 280, so a deck
    // 240 wide would start at 10 + 20 = 30.
    const qreal deckLeft = content.left() + (content.width() - OverviewLayout::deckSize.width) / 2;
    const qreal deckTop = content.top() + headerHeight() + spacing;
    const base::Rect r = OverviewLayout::thumbRect(k, { deckLeft, deckTop });
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

std::optional<std::size_t> PileCard::thumbnailAt(QPointF point) const
{
    // Windows beyond the shown deck have no thumbnail to hit: with 6 windows and a deck of 4, only
    // positions 0 to 3 are tested, and the rest of the card stands for the pile.
    const std::size_t shown = std::min(m_pile.windows.size(), OverviewLayout::deckShown);
    // The front window is painted last, so it wins where thumbnails overlap.
    for (std::size_t k = 0; k < shown; ++k) {
        if (thumbRect(k).contains(point))
            return k;
    }
    return std::nullopt;
}

bool PileCard::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        setHover(true);
        break;
    case QEvent::HoverLeave:
        setHover(false);
        break;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Worked out from the pointer's place at this moment, so one widget can give a different
        // tip for each thumbnail.
        const std::optional<std::size_t> k = thumbnailAt(help->pos());
        const QString tip = k ? UIText::verbatim(m_pile.windows[*k].title) : UIText::string("Bring this pile forward");
        QToolTip::showText(help->globalPos(), tip, this);
        // Handled here; the hover cases instead go on to the base class.
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void PileCard::setHover(bool hover)
{
    // Avoids a repaint when the state has not changed.
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void PileCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the card before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A thumbnail brings its window and nothing else; the rest of the card the pile.
    if (const std::optional<std::size_t> k = thumbnailAt(event->position())) {
        if (m_actions.bringWindow)
            m_actions.bringWindow(m_pile.windows[*k].id);
        return;
    }
    if (m_actions.bringPile)
        m_actions.bringPile(m_pile.index);
}

void PileCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPalette& pal = palette();

    const QRectF bounds(rect());
    painter.fillPath(rounded(bounds, cardRadius), Colors::withOpacity(Colors::primary(pal), m_hover ? 0.1 : 0.05));
    if (m_hover) {
        // Stroked inside the border.
        painter.setPen(QPen(Colors::withOpacity(Colors::accent(pal), 0.8), 2));
        // The 2-wide pen is centred on a path 1 inside the edge, so it covers 0 to 2 and is not
        // clipped. The radius shrinks by the same 1, to 9, to keep the corners concentric.
        painter.drawPath(rounded(inset(bounds, 1), cardRadius - 1));
    }

    paintHeader(painter);
    // The order comes from the layout and must end with position 0, as `thumbnailAt` lets the
    // front window win.
    for (const std::size_t k : OverviewLayout::paintOrder(m_pile.windows.size()))
        paintThumb(painter, k);

    if (!m_pile.windows.empty()) {
        const QRectF content = inset(bounds, padding);
        const QFont caption = brantle::font(TextStyle::caption);
        // Measured from the front thumbnail's top by the full deck height, so the caption's place
        // does not depend on how many windows are fanned out.
        const qreal top = thumbRect(0).top() + OverviewLayout::deckSize.height + spacing;
        painter.setFont(caption);
        painter.setPen(Colors::secondary(pal));
        const QString title = QFontMetricsF(caption).elidedText(
            UIText::verbatim(m_pile.windows.front().title), Qt::ElideRight, content.width());
        painter.drawText(
            QRectF(content.left(), top, content.width(), lineHeight(caption)), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

void PileCard::paintHeader(QPainter& painter) const
{
    const QPalette& pal = palette();
    const QRectF content = inset(QRectF(rect()), padding);
    const qreal height = headerHeight();
    const QRectF iconBox(content.left(), content.top() + (height - iconSize) / 2, iconSize, iconSize);

    std::optional<QIcon> icon;
    // A shared area has no single application to stand for it. That case, an area without
    // applications and a failed lookup all end at the stack symbol below.
    if (!m_pile.area.shared && !m_pile.area.apps.empty() && m_appIcon)
        icon = m_appIcon(m_pile.area.apps.front());
    if (icon) {
        icon->paint(&painter, iconBox.toRect());
    } else if (const std::optional<QIcon> stack = Icons::symbol("square.stack.3d.up")) {
        // The symbol at its own size, centred in the icon's frame.
        constexpr int natural = 17;
        stack->paint(&painter,
            QRectF(iconBox.center() - QPointF(natural / 2.0, natural / 2.0), QSizeF(natural, natural)).toRect());
    }

    const QFont countText = countFont();
    const QString count = QString::number(static_cast<qulonglong>(m_pile.windows.size()));
    // The count is measured first because the title and place get only the width it leaves.
    const qreal countWidth = QFontMetricsF(countText).horizontalAdvance(count);
    painter.setFont(countText);
    painter.setPen(Colors::secondary(pal));
    painter.drawText(QRectF(content.right() - countWidth, content.top(), countWidth, height),
        Qt::AlignRight | Qt::AlignVCenter, count);

    const qreal textLeft = iconBox.right() + spacing;
    // For a card 300 wide with a count 8 wide, text starts at 10 + 22 + 8 = 40 and gets 290 - 8 -
    // 8 - 40 = 234. On a very narrow card the limit of 0 prevents a negative width.
    const qreal textWidth = std::max<qreal>(0, content.right() - countWidth - spacing - textLeft);
    const QFont headline = brantle::font(TextStyle::headline);
    const QFont caption = brantle::font(TextStyle::caption);
    // Centres the two lines as one block; when they are taller than the icon this is simply the
    // content's top.
    const qreal textTop = content.top() + (height - lineHeight(headline) - lineHeight(caption)) / 2;
    painter.setFont(headline);
    painter.setPen(Colors::primary(pal));
    painter.drawText(QRectF(textLeft, textTop, textWidth, lineHeight(headline)), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(headline).elidedText(UIText::verbatim(m_pile.title), Qt::ElideRight, textWidth));
    painter.setFont(caption);
    painter.setPen(Colors::secondary(pal));
    painter.drawText(QRectF(textLeft, textTop + lineHeight(headline), textWidth, lineHeight(caption)),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(caption).elidedText(UIText::verbatim(m_pile.place), Qt::ElideRight, textWidth));
}

void PileCard::paintThumb(QPainter& painter, std::size_t k) const
{
    const QPalette& pal = palette();
    const OverviewModel::Window& window = m_pile.windows[k];
    const QRectF box = thumbRect(k);
    const QPainterPath shape = rounded(box, thumbRadius);

    // A soft shadow below, then the window background.
    painter.fillPath(rounded(box.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5), thumbRadius + 0.5),
        QColor(0, 0, 0, static_cast<int>(0.33 * 255)));
    painter.fillPath(shape, pal.color(QPalette::Window));

    // Saved so that the rounded clip ends with this thumbnail's content; otherwise it would cut
    // the outline below and everything painted after it.
    painter.save();
    painter.setClipPath(shape);
    // Null when the model is gone or has no capture for this window yet; a null image is treated
    // the same way.
    const OverviewModel::Thumbnail* thumbnail = m_model ? m_model->thumbnail(window.id) : nullptr;
    if (thumbnail && !thumbnail->image.isNull()) {
        // Fitted, keeping its shape (letterboxed on the window background).
        QSizeF shape(thumbnail->points.width, thumbnail->points.height);
        // Only the proportions matter, since the size is scaled next, so the image's pixel size
        // can replace a missing size in points.
        if (shape.isEmpty())
            shape = thumbnail->image.size();
        // A 1600 by 1000 window in a 160 by 120 box becomes 160 by 100, leaving 10 free above and
        // below.
        shape.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(shape.width() / 2, shape.height() / 2), shape);
        painter.drawImage(target, thumbnail->image);
    } else {
        std::optional<QIcon> icon;
        if (!window.app.empty() && m_appIcon)
            icon = m_appIcon(window.app);
        // The window symbol stands at about the title style's size.
        const int symbolSize = icon ? thumbIconSize : 26;
        if (!icon)
            icon = Icons::symbol("macwindow");
        const QFont caption2 = brantle::font(TextStyle::caption2);
        const qreal textHeight = 2 * lineHeight(caption2);
        // Icon, a gap of 4 and room for two text lines, centred as a block. The room is kept even
        // for a one-line title, so icons of the same size stay level from thumbnail to thumbnail.
        const qreal stackHeight = symbolSize + 4 + textHeight;
        const qreal top = box.top() + (box.height() - stackHeight) / 2;
        // Without even the fallback symbol, the title is still drawn in its usual place.
        if (icon)
            icon->paint(&painter,
                QRect(static_cast<int>(box.center().x() - symbolSize / 2.0), static_cast<int>(top), symbolSize,
                    symbolSize));
        painter.setPen(Colors::primary(pal));
        drawTwoLines(painter,
            QRectF(box.left() + thumbTextPadding, top + symbolSize + 4, box.width() - 2 * thumbTextPadding, textHeight),
            UIText::verbatim(window.title), caption2);
    }
    painter.restore();

    painter.setPen(QPen(Colors::withOpacity(Colors::primary(pal), 0.2), 1));
    // Without this, `drawPath` could fill the shape with a brush left on the painter and cover the
    // thumbnail.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(inset(box, 0.5), thumbRadius - 0.5));
}

} // namespace brantle
