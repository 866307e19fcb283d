#pragma once
// The child widgets of the planner canvas: an area tile (one per planned area,
// painted, with its tooltip, context menu, drag and accessible element) and the
// four resize handles of a sized tile. They hold what to draw and turn pointer
// events into one call on their canvas, which decides. Main thread.

// Qt headers first, for moc (see CMakeLists.txt).
#include <QPointF>
#include <QWidget>

#include "Brantle/UI/Planner/HomesModel.h"
#include "QuorvelCore/HomeSnap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace brantle {

class HomesCanvas;

// A child of the canvas that follows left-button drags in canvas points: a
// press, then moves that count once the pointer went the part's threshold
// from the press, then the release, which ends a drag or is a click.
class CanvasPart : public QWidget {
    Q_OBJECT

protected:
    explicit CanvasPart(HomesCanvas& canvas);

    virtual double dragThreshold() const = 0;
    virtual void dragMoved(QPointF start, QPointF location) = 0;
    enum class Ending : std::uint8_t { click, drag };
    virtual void dragEnded(Ending ending) = 0;
    // Forgets the press: the rest of this gesture is someone else's.
    void abandonDrag();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    HomesCanvas& m_canvas;

private:
    std::optional<QPointF> m_press; // canvas point of the left press
    bool m_dragging = false;
};

class AreaTile final : public CanvasPart {
    Q_OBJECT

public:
    // What a tile shows, set by the canvas at every layout.
    struct Look {
        HomesModel::Area area;
        std::size_t index = 0; // in model.areas; picks the colour
        std::vector<std::string> sizedApps;
        std::string title;
        std::optional<std::string> sizeText;
        std::string windowCount;
        std::string accessibleText;
        std::string tooltip;
        bool selected = false;
        bool isNew = false;
        bool live = false;
        QRectF shape; // the tile's rectangle in its own coordinates
    };

    AreaTile(HomesCanvas& canvas, std::string key, Look look);

    const std::string& key() const { return m_key; }
    const Look& look() const { return m_look; }
    void setLook(Look look);
    bool sized() const { return !m_look.sizedApps.empty(); }
    // The application a drag of this tile carries: the first of a tile that is
    // neither sized nor shared.
    std::optional<std::string> dragApp() const;

    // The context menu; none for a tile without applications.
    std::unique_ptr<QMenu> contextMenu();
    // The pin's rectangle when the tile shows one (for its tooltip).
    std::optional<QRectF> pinRect() const;

    static QColor colour(std::size_t index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    double dragThreshold() const override;
    void dragMoved(QPointF start, QPointF location) override;
    void dragEnded(Ending ending) override;

private:
    void applyLook();

    std::string m_key;
    Look m_look;
};

class ResizeHandle final : public CanvasPart {
    Q_OBJECT

public:
    ResizeHandle(HomesCanvas& canvas, std::string tileKey, quorvel::HomeEdge edge);

    quorvel::HomeEdge edge() const { return m_edge; }
    const std::string& tileKey() const { return m_tileKey; }
    void setPlacement(const QRectF& rect, QSizeF grip, bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    double dragThreshold() const override;
    void dragMoved(QPointF start, QPointF location) override;
    void dragEnded(Ending ending) override;

private:
    std::string m_tileKey;
    quorvel::HomeEdge m_edge;
    QRectF m_rect; // canvas points
    QSizeF m_grip;
    bool m_selected = false;
};

} // namespace brantle
