#pragma once
// The overview panel's content: a header ("Piles", the live-previews button
// while screen capture is not allowed, a close button) over either the
// empty-state text or a scrolling grid of pile cards, as many columns as fit
// at the minimum card width. The grid is laid out again whenever its width
// changes; cards repaint when a thumbnail arrives. It owns nothing but its
// child widgets; the model outlives it (both die with the panel's content).
// Main thread only.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QPointer>
#include <QWidget>

#include "Brantle/UI/OverviewModel.h"
#include "Brantle/UI/PileCard.h"

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace brantle {

// The cards in rows of as many columns as fit, each row 12 points below the
// one before; its height follows its width.
class OverviewGrid final : public QWidget {
    Q_OBJECT

public:
    explicit OverviewGrid(QWidget* parent = nullptr);

    void addCard(PileCard* card);
    const std::vector<PileCard*>& cards() const { return m_cards; }
    int columns() const { return m_columns; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<PileCard*> m_cards;
    int m_columns = 1;
};

class OverviewView final : public QWidget {
    Q_OBJECT

public:
    using Actions = OverviewActions;

    // `requestAccess` is what the live-previews button calls.
    OverviewView(OverviewModel& model, Actions actions, AppIconLookup appIcon, std::function<void()> requestAccess,
        QWidget* parent = nullptr);

    QToolButton* closeButton() const { return m_close; }
    // Only while screen capture is not allowed.
    QPushButton* accessButton() const { return m_access; }
    // None while there are no piles.
    OverviewGrid* grid() const { return m_grid; }
    QLabel* emptyText() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<OverviewModel> m_model;
    QToolButton* m_close = nullptr;
    QPushButton* m_access = nullptr;
    OverviewGrid* m_grid = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace brantle
