#pragma once
// One card of the overview: the pile's icon, title, place and window count, a
// fanned deck of up to four thumbnails (the front window on top) and the front
// window's title. One painted widget: a click on a thumbnail brings only that
// window forward, a click anywhere else on the card the whole pile, never both
// (the release handler tests the thumbnails first). The pointer over the card
// shows an accent outline and a darker fill.
//
// The card reads the model's thumbnails when it paints; the view repaints it
// when a thumbnail arrives. The actions may close the panel, which deletes
// the card later, never inside its own event. Main thread only.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "Brantle/UI/OverviewModel.h"

#include "Base/Ids.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brantle {

// What the overview's views call back: bring a pile (by its area index) or one
// window forward, or close the panel.
struct OverviewActions {
    std::function<void(std::int64_t)> bringPile;
    std::function<void(base::WindowId)> bringWindow;
    std::function<void()> close;
};

// An application's icon by bundle identifier, or none.
using AppIconLookup = std::function<std::optional<QIcon>(const std::string& bundleID)>;

class PileCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 10;
    static constexpr int spacing = 8;
    static constexpr int iconSize = 22;

    PileCard(OverviewModel::Pile pile, const OverviewModel* model, OverviewActions actions, AppIconLookup appIcon,
        QWidget* parent = nullptr);

    const OverviewModel::Pile& pile() const { return m_pile; }
    bool isHovered() const { return m_hover; }

    // The height every card takes (they all have a caption: empty piles are not shown).
    static int cardHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The deck position (0 = the front window) of the thumbnail at `point`; the
    // front-most one where they overlap; none off the thumbnails.
    std::optional<std::size_t> thumbnailAt(QPointF point) const;
    QRectF thumbRect(std::size_t k) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHover(bool hover);
    void paintHeader(QPainter& painter) const;
    void paintThumb(QPainter& painter, std::size_t k) const;

    OverviewModel::Pile m_pile;
    QPointer<const OverviewModel> m_model;
    OverviewActions m_actions;
    AppIconLookup m_appIcon;
    bool m_hover = false;
};

} // namespace brantle
