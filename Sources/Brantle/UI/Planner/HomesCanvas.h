#pragma once
// The planner canvas: the displays drawn to scale (display tiles), an area tile
// for every area the next organize run would fill, the resize handles of rect
// homes, and on a transparent overlay the displays' name strips and the drop
// highlight. It holds the view state (the drop spot under a drag, the rect home
// being dragged, keyboard focus), which survives new models, and writes homes
// and the selection only through its bindings. Tile widgets are kept by key
// across models, so a drag in progress keeps its pointer grab.
//
// Canvas points are this widget's coordinates. Main thread.

// Qt headers first, for moc (see CMakeLists.txt).
#include <QWidget>

#include "Brantle/UI/Planner/CanvasLayout.h"
#include "Brantle/UI/Planner/HomeMenus.h"
#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace brantle {

class AreaTile;
class ResizeHandle;

class HomesCanvas final : public QWidget {
    Q_OBJECT

public:
    HomesCanvas(
        Binding<quorvel::AppHomes> homes, Binding<Selection> selected, Planner planner, QWidget* parent = nullptr);
    ~HomesCanvas() override;

    // The model must show at least one display.
    void setModel(const HomesModel& model);
    const HomesModel& model() const { return m_model; }
    // Re-reads the homes and the selection.
    void refresh();
    // The system beep by default; tests count.
    void setBeeper(std::function<void()> beep) { m_beep = std::move(beep); }

    const std::optional<DropSpot>& hover() const { return m_hover; }
    const std::optional<LiveSize>& live() const { return m_live; }
    Mapper mapper() const;

    // The area tiles in model order, and the handles of one.
    std::vector<AreaTile*> tiles() const;
    std::vector<ResizeHandle*> handles(const AreaTile& tile) const;

    // Called by the tiles, the handles and the tiles' accessible elements.
    void clickTile(const AreaTile& tile);
    // The accessible press: selects without taking focus.
    void pressTile(const AreaTile& tile);
    void moveTile(const AreaTile& tile, QPointF start, QPointF location);
    void resizeTile(const std::string& tileKey, quorvel::HomeEdge edge, QPointF location);
    void endLiveDrag();
    std::vector<MenuEntry> tileMenu(const AreaTile& tile) const;
    std::vector<HomeMenu::NamedAction> tileActions(const AreaTile& tile) const;
    void perform(const HomeEdit& edit);
    void fill(QMenu* menu, const std::vector<MenuEntry>& entries);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Overlay;

    void relayout();
    void setHover(std::optional<DropSpot> hover);
    const HomesModel::Area* areaOf(const std::string& tileKey) const;
    void commitDrop(const QString& text, const DropSpot& spot);

    Binding<quorvel::AppHomes> m_homes;
    Binding<Selection> m_selected;
    Planner m_planner;
    HomesModel m_model;
    std::function<void()> m_beep;

    std::optional<DropSpot> m_hover;
    std::optional<LiveSize> m_live;

    std::map<std::string, AreaTile*> m_tiles; // by key
    std::vector<std::string> m_tileOrder; // keys in model order
    std::map<std::string, std::vector<ResizeHandle*>> m_handles; // by tile key
    Overlay* m_overlay = nullptr;
};

} // namespace brantle
