/*
 * Builds the panel's content once, from the model as it stands at construction, and arranges the
 * pile cards in a grid that depends on its width. The view gives each card its pile, the model and
 * copies of the callbacks, then hands the grid to a scroll area. Width comes down from the scroll
 * area through the resize event to the placing step, and the grid answers with a minimum height,
 * which sets the scroll range. A thumbnail that arrives later only causes repaints, so a changed
 * list of piles needs a new view.
 */
#include "Brantle/UI/OverviewView.h"

#include "Brantle/UI/OverviewLayout.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace brantle {

namespace {

constexpr int sidePadding = 18;
constexpr int stackSpacing = 12;
constexpr int spacing = static_cast<int>(OverviewLayout::spacing);

} // namespace

OverviewGrid::OverviewGrid(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OverviewGrid::addCard(PileCard* card)
{
    // Changing the parent hides a widget, so the card stays invisible until `place` shows it.
    card->setParent(this);
    m_cards.push_back(card);
    place();
}

int OverviewGrid::heightForWidth(int width) const
{
    if (m_cards.empty())
        return 0;
    const auto columns = static_cast<std::size_t>(OverviewLayout::columnCount(width));
    // Division rounded up: 5 cards in 2 columns give (5 + 1) / 2 = 3 rows, and so two gaps between
    // them. `place` must use the same column count, or the last row would fall outside the height.
    const auto rows = static_cast<int>((m_cards.size() + columns - 1) / columns);
    return rows * PileCard::cardHeight() + (rows - 1) * spacing;
}

QSize OverviewGrid::sizeHint() const
{
    const int width = static_cast<int>(OverviewLayout::minimumCardWidth);
    return QSize(width, heightForWidth(width));
}

void OverviewGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void OverviewGrid::place()
{
    const int width = this->width();
    m_columns = OverviewLayout::columnCount(width);
    const auto columns = static_cast<std::size_t>(m_columns);
    const double cardWidth = (width - (m_columns - 1) * OverviewLayout::spacing) / m_columns;
    const int height = PileCard::cardHeight();
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const auto column = static_cast<double>(i % columns);
        const auto row = static_cast<int>(i / columns);
        const double left = column * (cardWidth + OverviewLayout::spacing);
        // Both edges are rounded, not the width, so the error never adds up along a row. With
        // width 500, 3 columns and spacing 12, cards are 158.67 wide and span 0-159, 171-329 and
        // 341-500, ending exactly at the right edge.
        const auto x = static_cast<int>(std::lround(left));
        const auto right = static_cast<int>(std::lround(left + cardWidth));
        m_cards[i]->setGeometry(x, row * (height + spacing), right - x, height);
        m_cards[i]->show();
    }
    // The scroll area takes the grid's height from its minimum.
    setMinimumHeight(heightForWidth(width));
}

OverviewView::OverviewView(
    OverviewModel& model, Actions actions, AppIconLookup appIcon, std::function<void()> requestAccess, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
{
    setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(this);
    // No title bar to make room for here: the top padding matches the sides.
    stack->setContentsMargins(sidePadding, sidePadding, sidePadding, sidePadding);
    stack->setSpacing(stackSpacing);

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(UIText::string("Piles"), this);
    applyStyle(title, brantle::font(TextStyle::title2, QFont::Bold));
    header->addWidget(title);
    header->addStretch(1);
    // Read only here: the button does not come or go if access changes while this view lives.
    if (!model.liveAllowed()) {
        m_access = new QPushButton(UIText::string("Show Live Previews..."), this);
        m_access->setToolTip(
            UIText::string("Needs Screen Recording access. Previews stay on this Mac and are never saved."));
        connect(m_access, &QPushButton::clicked, this, [requestAccess = std::move(requestAccess)] {
            if (requestAccess)
                requestAccess();
        });
        header->addWidget(m_access);
    }
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(Icons::symbol("xmark.circle.fill").value_or(QIcon()));
    m_close->setIconSize(QSize(18, 18));
    m_close->setToolTip(UIText::string("Close (Esc)"));
    m_close->setAccessibleName(UIText::string("Close (Esc)"));
    m_close->setFocusPolicy(Qt::NoFocus);
    // Copied, not moved, because the cards below still need the whole of `actions`.
    connect(m_close, &QToolButton::clicked, this, [close = actions.close] {
        if (close)
            close();
    });
    header->addWidget(m_close);
    stack->addLayout(header);

    if (model.piles().empty()) {
        m_empty = new QLabel(UIText::string("No piles yet. Use Auto-Organize to group your windows by app."), this);
        applyStyle(m_empty, TextStyle::body, Tone::secondary);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        stack->addStretch(1);
        stack->addWidget(m_empty);
        stack->addStretch(1);
        // Leaves the grid and scroll area null and the thumbnail signal unconnected, so users of
        // `grid()` must expect null.
        return;
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Makes the grid follow the viewport's width, which is what triggers its layout again.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new OverviewGrid();
    m_grid->setAutoFillBackground(false);
    for (const OverviewModel::Pile& pile : model.piles())
        m_grid->addCard(new PileCard(pile, &model, actions, appIcon));
    // The grid was made without a parent; the scroll area takes ownership here.
    m_scroll->setWidget(m_grid);
    stack->addWidget(m_scroll, 1);

    connect(&model, &OverviewModel::thumbnailsChanged, this, [this] {
        if (m_grid) {
            // Every card is updated, whichever window the image belongs to. `update` only
            // schedules a paint, so arrivals close together can share one.
            for (PileCard* card : m_grid->cards())
                card->update();
        }
    });
}

void OverviewView::paintEvent(QPaintEvent*)
{
    // A hairline edge: the panel has no frame of its own.
    QPainter painter(this);
    painter.setPen(QPen(Colors::withOpacity(Colors::primary(palette()), 0.15), 1));
    // The half-pixel inset keeps the 1-wide line inside the widget: at width 100 the strokes cover
    // 0-1 and 99-100.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace brantle
