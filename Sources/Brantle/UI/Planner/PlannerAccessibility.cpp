/*
 * Accessible interfaces for the canvas and its tiles are supplied to Qt through one factory. The
 * canvas element answers from the canvas's current tile list, and a tile element passes presses
 * and named actions back to the canvas, so neither holds state that could go stale.
 */
#include "Brantle/UI/Planner/PlannerAccessibility.h"

#include "Brantle/UI/Planner/CanvasParts.h"
#include "Brantle/UI/Planner/HomesCanvas.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace brantle::PlannerAccessibility {

namespace {

// Presents a tile as a button without children. Texts and actions are read from the tile and its
// canvas at the time of asking.
class TileElement final : public QAccessibleWidget {
public:
    explicit TileElement(AreaTile* tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QString::fromStdString(tile()->look().accessibleText);
        // Left empty on purpose: the base class would fall back to the widget's tooltip.
        if (t == QAccessible::Description)
            return {};
        return QAccessibleWidget::text(t);
    }

    // Its parts are drawn, not elements of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override
    {
        QStringList names { pressAction() };
        for (const auto& action : canvas()->tileActions(*tile()))
            names << QString::fromStdString(action.name);
        return names;
    }

    QString localizedActionDescription(const QString& name) const override
    {
        // The tile's own action names already are the wording to show; only the press has a
        // description from Qt.
        return name == pressAction() ? QAccessibleWidget::localizedActionDescription(name) : name;
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            canvas()->pressTile(*tile());
            return;
        }
        // The action is found again by its shown name in a freshly requested list. The first match
        // is performed, and a name that no longer occurs does nothing.
        for (const auto& action : canvas()->tileActions(*tile())) {
            if (QString::fromStdString(action.name) == name) {
                canvas()->perform(action.edit);
                return;
            }
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AreaTile* tile() const { return static_cast<AreaTile*>(widget()); }
    // The cast is unchecked, so a tile must stay a direct child of its canvas; an extra container
    // widget between them would break it.
    HomesCanvas* canvas() const { return static_cast<HomesCanvas*>(widget()->parentWidget()); }
};

class CanvasElement final : public QAccessibleWidget {
public:
    explicit CanvasElement(HomesCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Canvas)
    {
    }

    int childCount() const override { return static_cast<int>(canvas()->tiles().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const auto tiles = canvas()->tiles();
        if (index < 0 || static_cast<std::size_t>(index) >= tiles.size())
            return nullptr;
        // The query comes back through the factory below, which makes a TileElement the first
        // time; Qt then returns the same interface.
        return QAccessible::queryAccessibleInterface(tiles[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const auto tiles = canvas()->tiles();
        // Matched by widget, in the same order that child uses, so both agree on an index. A child
        // that is not a tile gives -1.
        const auto it = std::find(tiles.begin(), tiles.end(), child->object());
        return it == tiles.end() ? -1 : static_cast<int>(it - tiles.begin());
    }

private:
    HomesCanvas* canvas() const { return static_cast<HomesCanvas*>(widget()); }
};

// Qt keeps the interfaces it is handed and deletes them with their objects.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* tile = qobject_cast<AreaTile*>(object))
        return new TileElement(tile);
    if (auto* canvas = qobject_cast<HomesCanvas*>(object))
        return new CanvasElement(canvas);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace brantle::PlannerAccessibility
