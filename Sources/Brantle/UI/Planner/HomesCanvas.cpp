/*
 * Keeps one widget for each planned area, with handles on the sized ones, and turns clicks, drags,
 * drops and arrow keys into edits of homes and selection. Everything visible comes together in
 * relayout(), which reads the bindings, asks CanvasLayout for placements, reuses widgets by key
 * and restacks them below the overlay. A live drag goes through moveTile() or resizeTile(), which
 * change m_live but write no home; endLiveDrag() commits the result. Key presses, menu edits and
 * drops write through the bindings without a relayout of their own, so the tiles follow when
 * refresh() or setModel() next runs.
 */
#include "Brantle/UI/Planner/HomesCanvas.h"

#include "Base/Text.h"
#include "Brantle/UI/Planner/AppDrag.h"
#include "Brantle/UI/Planner/CanvasParts.h"
#include "Brantle/UI/Planner/HomeMenuWidgets.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/PlannerAccessibility.h"
#include "SharedUI/TextStyle.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brantle {

namespace {

QRectF toQt(const base::Rect& r)
{
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

base::Point toBase(QPointF p)
{
    return base::Point { p.x(), p.y() };
}

// Tiles are known by their applications, so a tile keeps its widget while a
// new model moves or resizes it.
std::string tileKey(const HomesModel::Area& area)
{
    // Shared areas get the same key whatever they hold; relayout() numbers them if there are
    // several.
    if (area.shared)
        return "shared";
    // An empty area has no application to be known by, so its display index and home descriptor
    // identify it.
    if (area.apps.empty())
        return "empty " + std::to_string(area.display) + " " + area.home.descriptor();
    // The applications count in their order: a and b give "apps", a, b on three lines, while b and
    // a give another key and so another widget. Normalizing to NFC keeps the key the same when an
    // identifier arrives in another Unicode spelling.
    std::string key = "apps";
    for (const std::string& app : area.apps)
        key += "\n" + base::text::nfc(app);
    return key;
}

// False without a selection. Compares by canonical equivalence, in step with the NFC form used in
// tileKey().
bool holdsSelection(const std::vector<std::string>& apps, const Selection& selected)
{
    return selected && std::any_of(apps.begin(), apps.end(), [&](const std::string& app) {
        return base::text::canonicallyEqual(app, *selected);
    });
}

std::string joinedNames(const std::vector<std::string>& apps)
{
    std::string text;
    for (std::size_t i = 0; i < apps.size(); ++i)
        text += (i ? ", " : "") + HomeNames::app(apps[i]);
    return text;
}

// A rounded rectangle with only its top corners rounded.
QPainterPath topRounded(const QRectF& r, qreal radius)
{
    // Limits the radius so the two corners cannot overlap or reach below the bottom edge: a strip
    // 10 wide and 3 high with radius 4 gets min(4, 5, 3) = 3.
    const qreal d = std::min({ radius, r.width() / 2, r.height() });
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + d);
    path.quadTo(r.left(), r.top(), r.left() + d, r.top());
    path.lineTo(r.right() - d, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + d);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

// The name strips of the displays and the drop highlight, above every tile and
// never in the way of the pointer.
class HomesCanvas::Overlay final : public QWidget {
public:
    explicit Overlay(HomesCanvas& canvas)
        : QWidget(&canvas)
        , m_canvas(canvas)
    {
        // The overlay lies above every tile, so without this it would take the presses meant for
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HomesModel& model = m_canvas.model();
        if (model.displays.empty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const Mapper mapper = m_canvas.mapper();
        const QFont nameFont = systemFont(9, QFont::Medium);
        const QFontMetricsF nameMetrics(nameFont);
        for (const HomesModel::Display& display : model.displays) {
            const QRectF strip = toQt(CanvasLayout::labelStrip(mapper.map(display.frame)));
            painter.fillPath(topRounded(strip, 4), Colors::withOpacity(Colors::primary(pal), 0.12));
            const QRectF text = strip.adjusted(4, 0, -4, 0);
            // Elide before measuring: the plate behind the name is sized from the text that is
            // really drawn, not from the full name.
            const QString name
                = nameMetrics.elidedText(QString::fromStdString(display.name), Qt::ElideMiddle, text.width());
            const QRectF plate = toQt(CanvasLayout::labelPlate(
                CanvasLayout::labelStrip(mapper.map(display.frame)), nameMetrics.horizontalAdvance(name)));
            QPainterPath plateShape;
            plateShape.addRoundedRect(plate, 3, 3);
            painter.fillPath(plateShape, Colors::withOpacity(pal.color(QPalette::Window), 0.85));
            painter.setFont(nameFont);
            painter.setPen(Colors::primary(pal));
            painter.drawText(text, Qt::AlignCenter, name);
        }

        const auto& hover = m_canvas.hover();
        // The drop spot survives a new model, so its display index may be out of range by now.
        // With index 1 and a single display left, nothing is highlighted.
        if (!hover || hover->display < 0 || static_cast<std::size_t>(hover->display) >= model.displays.size())
            return;
        const QRectF r = toQt(hover->rect);
        const QColor accent = Colors::accent(pal);
        QPainterPath shape;
        shape.addRoundedRect(r, 4, 4);
        painter.fillPath(shape, Colors::withOpacity(accent, 0.25));
        painter.setPen(QPen(accent, 2));
        // A pen 2 wide is centred on its path, so an inset of 1 keeps the whole stroke inside the
        // spot; the radius shrinks from 4 to 3 to match.
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);

        const HomesModel::Display& display = model.displays[static_cast<std::size_t>(hover->display)];
        // A spot without an area stands for the display as a whole.
        const std::string label = hover->area
            ? HomeNames::area(*hover->area, HomeNames::orientation(display), std::nullopt)
            : L("Anywhere on %@", display.name);
        const QFont font = brantle::font(TextStyle::caption2, QFont::Bold);
        const QFontMetricsF metrics(font);
        const qreal room = std::max(0.0, r.width() - 4);
        const QString shown = metrics.elidedText(QString::fromStdString(label), Qt::ElideRight, room - 4);
        // The capsule fits its text but never grows wider than the room. In a spot 100 wide the
        // room is 96; text 60 wide with a line height of 12 gives min(96, 60 + 4 + 6) = 70, and a
        // height of 16.
        QRectF capsule(
            0, 0, std::min(room, metrics.horizontalAdvance(shown) + 4 + metrics.height() / 2), metrics.height() + 4);
        capsule.moveCenter(r.center());
        QPainterPath back;
        back.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(back, Colors::material(pal));
        painter.setFont(font);
        painter.setPen(Colors::primary(pal));
        painter.drawText(capsule, Qt::AlignCenter, shown);
    }

private:
    // The overlay is deleted as a child by the QWidget base, after the canvas's own members are
    // gone, so nothing run during its destruction may read the canvas.
    HomesCanvas& m_canvas;
};

// The overlay receives the canvas while it is still under construction and may only store the
// reference at that point.
HomesCanvas::HomesCanvas(
    Binding<quorvel::AppHomes> homes, Binding<Selection> selected, Planner planner, QWidget* parent)
    : QWidget(parent)
    , m_homes(std::move(homes))
    , m_selected(std::move(selected))
    , m_planner(planner)
    , m_beep([] { QApplication::beep(); })
    , m_overlay(new Overlay(*this))
{
    PlannerAccessibility::install();
    // Arrow keys move the selected application's home, so the canvas must be able to take focus by
    // Tab as well as by click.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

HomesCanvas::~HomesCanvas() = default;

QSize HomesCanvas::sizeHint() const
{
    return QSize(480, 190);
}

QSize HomesCanvas::minimumSizeHint() const
{
    return QSize(120, 60);
}

// Leaves the drop spot and a live drag as they are; relayout() applies m_live to the new model.
void HomesCanvas::setModel(const HomesModel& model)
{
    m_model = model;
    relayout();
}

void HomesCanvas::refresh()
{
    relayout();
}

Mapper HomesCanvas::mapper() const
{
    // Without displays there is nothing to scale, so callers get a mapper over a single unit
    // rectangle.
    if (m_model.displays.empty())
        return Mapper({ base::Rect(0, 0, 1, 1) }, base::Size { 1, 1 });
    return Mapper::of(m_model, base::Size { static_cast<double>(width()), static_cast<double>(height()) });
}

std::vector<AreaTile*> HomesCanvas::tiles() const
{
    std::vector<AreaTile*> result;
    // The lookup throws for an unknown key. relayout() replaces the order and the map together,
    // but takes tiles out of the old map while it works, so this must not be called from inside
    // it.
    for (const std::string& key : m_tileOrder)
        result.push_back(m_tiles.at(key));
    return result;
}

std::vector<ResizeHandle*> HomesCanvas::handles(const AreaTile& tile) const
{
    const auto it = m_handles.find(tile.key());
    // A tile without sized applications has no entry here and gives an empty list.
    return it == m_handles.end() ? std::vector<ResizeHandle*> {} : it->second;
}

// Matches the widgets with the current placements. Each one found by key moves from the old maps
// into the new ones; whatever the old maps still hold at the end has no placement any more and is
// removed.
void HomesCanvas::relayout()
{
    const quorvel::AppHomes homes = m_homes.get();
    const Selection selected = m_selected.get();
    std::vector<CanvasLayout::TilePlacement> placements;
    if (!m_model.displays.empty())
        placements = CanvasLayout::tiles(m_model, homes, m_live, mapper());

    std::map<std::string, AreaTile*> tiles;
    std::map<std::string, std::vector<ResizeHandle*>> handles;
    std::vector<std::string> order;
    std::map<std::string, int> seen;
    for (const CanvasLayout::TilePlacement& p : placements) {
        const HomesModel::Area& area = m_model.areas[p.area];
        std::string key = tileKey(area);
        // Keys must be unique, or the second tile would be lost in the map. The counter starts at
        // 0, so two shared areas become "shared" and "shared #1".
        if (const int n = seen[key]++; n > 0)
            key += " #" + std::to_string(n);

        const QRectF rect = toQt(p.rect);
        // Widgets sit on whole coordinates, so the geometry is the smallest whole rectangle around
        // the exact one, and the look carries the exact one relative to it. A tile from x 10.4 to
        // 20.6 gets a widget from 10 to 21 and draws from 0.4.
        const QRect geometry = rect.toAlignedRect();
        AreaTile::Look look { area, p.area, p.sizedApps, HomeNames::title(area), p.sizeText, L("%lld", area.windows),
            CanvasLayout::accessibilityText(area, m_model, p.sizeText), joinedNames(area.apps),
            holdsSelection(area.apps, selected), CanvasLayout::isNew(area, homes, m_planner), p.live,
            rect.translated(-QPointF(geometry.topLeft())) };
        AreaTile* tile = nullptr;
        if (const auto it = m_tiles.find(key); it != m_tiles.end()) {
            tile = it->second;
            // Taking the tile out of the old map is what saves it from the cleanup below.
            m_tiles.erase(it);
            tile->setLook(std::move(look));
        } else {
            tile = new AreaTile(*this, key, std::move(look));
        }
        tile->setGeometry(geometry);
        tile->show();
        tiles.emplace(key, tile);
        order.push_back(key);

        // Handles that a tile had while it was sized stay in the old map and are removed below.
        if (!p.sized())
            continue;
        std::vector<ResizeHandle*> four;
        if (const auto it = m_handles.find(key); it != m_handles.end()) {
            four = std::move(it->second);
            m_handles.erase(it);
        } else {
            // Placements are matched to these by index alone, so HomeEdge::allCases() and
            // CanvasLayout::handles() must agree on the order of the edges.
            for (const quorvel::HomeEdge edge : quorvel::HomeEdge::allCases())
                four.push_back(new ResizeHandle(*this, key, edge));
        }
        // Looks at the sized applications only: selecting another application in the same area
        // highlights the tile but not its handles.
        const bool handleSelected = holdsSelection(p.sizedApps, selected);
        const auto placed = CanvasLayout::handles(p.rect);
        for (std::size_t i = 0; i < four.size(); ++i) {
            four[i]->setPlacement(
                toQt(placed[i].rect), QSizeF(placed[i].grip.width, placed[i].grip.height), handleSelected);
            four[i]->show();
        }
        handles.emplace(key, std::move(four));
    }

    // What is left belongs to areas that are gone. A tile may be in the middle
    // of its own event handler: let the event loop delete it.
    for (auto& [key, tile] : m_tiles) {
        // Deletion waits for the event loop, so the widget has to disappear now.
        tile->hide();
        tile->deleteLater();
    }
    for (auto& [key, four] : m_handles) {
        for (ResizeHandle* handle : four) {
            handle->hide();
            handle->deleteLater();
        }
    }
    m_tiles = std::move(tiles);
    m_handles = std::move(handles);
    m_tileOrder = std::move(order);

    // Must follow the assignments above, because a layer's placement number indexes m_tileOrder,
    // which has one key per placement. Each raise() puts a widget above its siblings, so the last
    // layer ends on top. A handle layer is valid only for a sized placement; the lookup throws
    // otherwise.
    for (const CanvasLayout::Layer& layer : CanvasLayout::stacking(placements)) {
        const std::string& key = m_tileOrder[layer.placement];
        if (layer.kind == CanvasLayout::Layer::Kind::tile)
            m_tiles.at(key)->raise();
        else
            for (ResizeHandle* handle : m_handles.at(key))
                handle->raise();
    }
    // Raised after all tiles and handles, including new ones, which would otherwise cover the name
    // strips and the drop highlight.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    m_overlay->update();
    update();
}

void HomesCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HomesCanvas::paintEvent(QPaintEvent*)
{
    if (m_model.displays.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Colors::primary(palette());
    const Mapper m = mapper();
    for (const HomesModel::Display& display : m_model.displays) {
        const QRectF t = toQt(m.map(display.frame));
        QPainterPath shape;
        shape.addRoundedRect(t, 4, 4);
        painter.fillPath(shape, Colors::withOpacity(primary, 0.08));
        painter.setPen(QPen(Colors::withOpacity(primary, 0.3), 1));
        // The half-point inset keeps the stroke of width 1 inside the display, with the radius
        // reduced from 4 to 3.5.
        painter.drawRoundedRect(t.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    }
}

const HomesModel::Area* HomesCanvas::areaOf(const std::string& tileKey) const
{
    const auto it = m_tiles.find(tileKey);
    return it == m_tiles.end() ? nullptr : &it->second->look().area;
}

// Unlike the accessible press, a click also takes focus, so the arrow keys work on the new
// selection at once.
void HomesCanvas::clickTile(const AreaTile& tile)
{
    pressTile(tile);
    setFocus(Qt::MouseFocusReason);
}

void HomesCanvas::pressTile(const AreaTile& tile)
{
    // If the tile yields no application, the selection stays as it was.
    if (const auto app = HomeMenu::tileApp(tile.look().area))
        m_selected.set(*app);
}

void HomesCanvas::moveTile(const AreaTile& tile, QPointF start, QPointF location)
{
    // Copied, because a relayout puts a new look into the tile. Only sized applications can be
    // moved; a tile without them ignores the drag.
    const std::vector<std::string> apps = tile.look().sizedApps;
    if (apps.empty())
        return;
    // Only the first step of a drag sets the selection; later steps just update the live size.
    const bool first = !m_live;
    m_live = CanvasLayout::move(m_live, apps, tile.look().area, m_model, mapper(), toBase(start), toBase(location));
    if (first)
        m_selected.set(apps.front());
    relayout();
}

void HomesCanvas::resizeTile(const std::string& tileKey, quorvel::HomeEdge edge, QPointF location)
{
    // The handle passes a key, so a step that arrives after its tile has gone finds nothing and
    // does nothing.
    const auto it = m_tiles.find(tileKey);
    if (it == m_tiles.end())
        return;
    const std::vector<std::string> apps = it->second->look().sizedApps;
    if (apps.empty())
        return;
    const bool first = !m_live;
    m_live = CanvasLayout::resize(m_live, apps, it->second->look().area, edge, m_model, mapper(), toBase(location));
    if (first)
        m_selected.set(apps.front());
    relayout();
}

void HomesCanvas::endLiveDrag()
{
    // A release that follows no movement ends here and writes nothing.
    if (!m_live)
        return;
    // Cleared before the homes are written, so that any relayout during the writes shows the
    // stored homes and not the finished drag.
    const LiveSize live = *m_live;
    m_live.reset();
    // If there is nothing to commit, the final relayout puts the tile back where its home says.
    if (const auto placement = CanvasLayout::commit(live, m_model)) {
        // Every application in the placement gets the same display and area, one update each.
        for (const std::string& app : placement->apps)
            m_homes.update([&](quorvel::AppHomes& homes) { homes.set(app, placement->display, placement->area); });
        m_selected.set(placement->apps.empty() ? Selection {} : Selection { placement->apps.front() });
        setFocus(Qt::MouseFocusReason);
    }
    relayout();
}

std::vector<MenuEntry> HomesCanvas::tileMenu(const AreaTile& tile) const
{
    return HomeMenu::tileItems(tile.look().area, m_model, m_homes.get());
}

std::vector<HomeMenu::NamedAction> HomesCanvas::tileActions(const AreaTile& tile) const
{
    return HomeMenu::actions(HomeMenu::tileApp(tile.look().area), m_model, m_homes.get());
}

void HomesCanvas::perform(const HomeEdit& edit)
{
    // The edit is applied to the homes as they are at this moment, not to those the menu was built
    // from.
    m_homes.update([&](quorvel::AppHomes& homes) { edit.apply(homes); });
}

void HomesCanvas::fill(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    fillMenu(menu, entries, m_homes);
}

void HomesCanvas::keyPressEvent(QKeyEvent* event)
{
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        // The base class ignores keys it does not handle, so they travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    const Selection selected = m_selected.get();
    const auto modifier
        = event->modifiers().testFlag(Qt::ShiftModifier) ? CanvasLayout::Modifier::shift : CanvasLayout::Modifier::none;
    const CanvasLayout::Nudge nudge = CanvasLayout::nudge(selected, m_homes.get(), m_model, dx, dy, modifier);
    switch (nudge.outcome) {
    case CanvasLayout::Nudge::Outcome::ignored:
        // Lets the parent have the key, for example to scroll.
        event->ignore();
        return;
    case CanvasLayout::Nudge::Outcome::unchanged:
        // The key was meant for the canvas but changed nothing: beep, and accept it so the parent
        // does not act on it too.
        m_beep();
        event->accept();
        return;
    case CanvasLayout::Nudge::Outcome::changed:
        // Relies on nudge() reporting a change only when there is a selection, since the selection
        // is read here without a check.
        m_homes.update([&](quorvel::AppHomes& homes) { homes.setHome(*selected, nudge.home); });
        event->accept();
        return;
    }
}

void HomesCanvas::setHover(std::optional<DropSpot> hover)
{
    // Move events arrive in quick succession during a drag; repaint only when the spot really
    // changes.
    if (hover == m_hover)
        return;
    m_hover = std::move(hover);
    m_overlay->update();
}

void HomesCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Any text may enter; whether it names an application is decided in commitDrop().
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void HomesCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    // The event position is already in canvas coordinates, as CanvasLayout::spot() needs.
    setHover(
        m_model.displays.empty() ? std::nullopt : CanvasLayout::spot(toBase(event->position()), m_model, mapper()));
    if (m_hover) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void HomesCanvas::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHover(std::nullopt);
    event->accept();
}

void HomesCanvas::dropEvent(QDropEvent* event)
{
    const auto spot
        = m_model.displays.empty() ? std::nullopt : CanvasLayout::spot(toBase(event->position()), m_model, mapper());
    // Qt sends no leave event after a drop, so the highlight must be cleared here, also when the
    // drop is refused.
    setHover(std::nullopt);
    if (!spot || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Accept first, look at the text later: a text that is not ours is accepted
    // and then ignored. The spot stays the one under the drop.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Taken out now, because the event and its data do not outlive this handler. The queued call
    // holds copies of the text and the spot, and Qt discards it if the canvas is destroyed first.
    const QString text = event->mimeData()->text();
    QMetaObject::invokeMethod(
        this, [this, text, spot = *spot] { commitDrop(text, spot); }, Qt::QueuedConnection);
}

void HomesCanvas::commitDrop(const QString& text, const DropSpot& spot)
{
    const auto app = AppDrag::bundleID(text);
    // The model may have changed since the drop, so the index is checked again: a drop on display
    // 1 is discarded if only one display is left.
    if (!app || spot.display < 0 || static_cast<std::size_t>(spot.display) >= m_model.displays.size())
        return;
    // The home stores the display's identity, since an index means something only within this
    // model.
    const quorvel::HomeDisplay display = m_model.displays[static_cast<std::size_t>(spot.display)].identity;
    m_homes.update([&](quorvel::AppHomes& homes) { homes.set(*app, display, spot.area); });
    m_selected.set(*app);
}

} // namespace brantle
