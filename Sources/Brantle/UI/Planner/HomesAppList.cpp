/*
 * Shows the applications as rows that can be selected, dragged or given a home from a menu.
 * HomesAppList works out which applications to list and passes each one to its AppRow through
 * setApp, reusing rows so that a widget in the middle of an event survives a refresh. Rows write
 * to the homes and the selection through shared bindings. What a row displays is a snapshot: it
 * changes when setApp runs again, not when a binding is written.
 */
#include "Brantle/UI/Planner/HomesAppList.h"

#include "Base/Text.h"
#include "Brantle/UI/Planner/AppDrag.h"
#include "Brantle/UI/Planner/ElidedLabel.h"
#include "Brantle/UI/Planner/HomeMenuWidgets.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/NewBadge.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/MenuButton.h"
#include "SharedUI/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace brantle {

namespace {

constexpr int iconSide = 18;

// Digits of equal width, so the counts line up.
QFont countFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(brantle::font(TextStyle::caption).pointSizeF());
    return font;
}

} // namespace

AppRow::AppRow(Binding<quorvel::AppHomes> homes, Binding<Selection> selected, QWidget* parent)
    : QWidget(parent)
    , m_homes(std::move(homes))
    , m_selected(std::move(selected))
{
    // The widgets below are made without a parent; adding them to this layout, directly or through
    // the nested one, makes them children of the row.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(8);
    m_icon = new QLabel;
    m_icon->setFixedSize(iconSide, iconSide);
    row->addWidget(m_icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = new QLabel;
    applyStyle(m_name, TextStyle::body);
    names->addWidget(m_name);
    m_home = new ElidedLabel;
    applyStyle(m_home, TextStyle::caption, Tone::secondary);
    names->addWidget(m_home);
    row->addLayout(names, 1);
    m_badge = new NewBadge;
    row->addWidget(m_badge);
    m_pin = new QLabel;
    const int pinSide = QFontMetrics(brantle::font(TextStyle::caption)).height();
    m_pin->setFixedSize(pinSide, pinSide);
    // If the icon cannot be made the label stays blank, but its fixed size still holds the place.
    if (const auto pixmap = Icons::tintedPixmap("pin.fill", Colors::accent(palette()), pinSide, devicePixelRatioF()))
        m_pin->setPixmap(*pixmap);
    row->addWidget(m_pin);
    m_count = new QLabel;
    applyStyle(m_count, countFont(), Tone::secondary);
    // Room for three digits, so the badges and pins of all rows line up.
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This is a minimum, so a count of four digits still fits by widening its own row.
    m_count->setMinimumWidth(
        QFontMetrics(countFont()).horizontalAdvance(QString::fromStdString(L("%lld windows", 888))));
    row->addWidget(m_count);
    m_homeButton = menuButton(uiText("Home"));
    m_menu = m_homeButton->menu();
    // Filled at each opening, so the enabled state of "Clear Home" follows the homes at that
    // moment and not those of the last setApp.
    connect(m_menu, &QMenu::aboutToShow, this, &AppRow::fillHomeMenu);
    row->addWidget(m_homeButton);
}

// Keeps the application and the model for later, because the menu, the press and the drag all use
// them after this call has returned.
void AppRow::setApp(const HomesModel::App& app, const HomesModel& model, Planner planner)
{
    m_app = app;
    m_model = model;
    const auto home = m_homes.get().home(app.id);
    const Selection selected = m_selected.get();
    // Compared by canonical equivalence, so an identifier written with a combined character
    // matches the same one written with a separate accent.
    m_selectedRow = selected && base::text::canonicallyEqual(*selected, app.id);
    const std::string name = HomeNames::app(app.id);

    const auto icon = HomeNames::icon(app.id);
    m_icon->setVisible(icon.has_value());
    if (icon)
        m_icon->setPixmap(icon->pixmap(iconSide, iconSide));
    m_name->setText(QString::fromStdString(name));
    m_home->setFullText(QString::fromStdString(
        home ? L("Home: %@", HomeNames::home(*home, model)) : OrganizeUIText::string("No home: fills a free area")));
    // The badge needs a missing home and the pin an existing one, so a row does not show both.
    m_badge->setVisible(planner == Planner::yes && !home);
    m_pin->setVisible(home.has_value());
    m_count->setText(
        QString::fromStdString(app.windows == 1 ? OrganizeUIText::string("1 window") : L("%lld windows", app.windows)));
    m_homeButton->setAccessibleName(QString::fromStdString(L("Home for %@", name)));
    setToolTip(QString::fromStdString(L("Drag onto the preview to give %@ a home.", name)));
    update();
}

void AppRow::fillHomeMenu()
{
    clearMenu(m_menu);
    // Without displays there is nowhere to place the application, so the menu stays empty and does
    // not offer "Clear Home" alone.
    if (!m_model.displays.empty())
        brantle::fillHomeMenu(m_menu, m_app.id, m_model, m_homes, HomeMenu::Detail::detailed);
}

void AppRow::paintEvent(QPaintEvent*)
{
    if (!m_selectedRow)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, Colors::withOpacity(Colors::accent(palette()), 0.15));
}

void AppRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_press = event->position();
    event->accept();
    // Selecting on the press means that a drag also selects its application before it starts.
    m_selected.set(m_app.id);
}

void AppRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Horizontal and vertical distance are added: with a start distance of 10, moving 6 right and
    // 4 down is enough to begin.
    if ((event->position() - *m_press).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag starts, so one press begins at most one drag even if the release
    // never reaches this row.
    m_press.reset();
    AppDrag::start(this, m_app.id);
}

void AppRow::mouseReleaseEvent(QMouseEvent* event)
{
    m_press.reset();
    QWidget::mouseReleaseEvent(event);
}

HomesAppList::HomesAppList(
    Binding<quorvel::AppHomes> homes, Binding<Selection> selected, Planner planner, QWidget* parent)
    : QWidget(parent)
    , m_homes(std::move(homes))
    , m_selected(std::move(selected))
    , m_planner(planner)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    column->addLayout(m_rowsLayout);
    m_empty = new QLabel(uiText("No windows to organize right now."));
    applyStyle(m_empty, TextStyle::callout, Tone::secondary);
    column->addWidget(m_empty);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_clearAll = new QPushButton(uiText("Clear All Homes"));
    // Inside a dialog an auto-default button can be triggered by Enter, which here would clear all
    // homes.
    m_clearAll->setAutoDefault(false);
    connect(m_clearAll, &QPushButton::clicked, this, &HomesAppList::clearAll);
    footer->addWidget(m_clearAll);
    column->addLayout(footer);
    column->addStretch(1);
    refresh();
}

void HomesAppList::setModel(const std::optional<HomesModel>& model)
{
    m_model = model;
    refresh();
}

// Relies on m_order and m_rows holding the same keys; at would throw for a key without a row.
// refresh replaces both together.
std::vector<AppRow*> HomesAppList::rows() const
{
    std::vector<AppRow*> result;
    for (const std::string& id : m_order)
        result.push_back(m_rows.at(id));
    return result;
}

// Rebuilds the list around the existing rows: listed applications take theirs from m_rows or get a
// new one, whatever is left over is retired, and the layout is then refilled in the new order.
void HomesAppList::refresh()
{
    const quorvel::AppHomes homes = m_homes.get();
    std::vector<HomesModel::App> listed;
    if (m_model)
        listed = m_model->listedApps(homes);

    std::map<std::string, AppRow*> rows;
    std::vector<std::string> order;
    for (const HomesModel::App& app : listed) {
        // Rows are keyed by the normalized identifier, so two spellings that normalize alike share
        // one row, and the first one listed wins.
        const std::string key = base::text::nfc(app.id);
        if (rows.contains(key))
            continue;
        AppRow* row = nullptr;
        if (const auto it = m_rows.find(key); it != m_rows.end()) {
            row = it->second;
            // Taking reused rows out leaves only those of unlisted applications in m_rows for the
            // loop below.
            m_rows.erase(it);
        } else {
            row = new AppRow(m_homes, m_selected, this);
        }
        row->setApp(app, *m_model, m_planner);
        rows.emplace(key, row);
        order.push_back(key);
    }
    // Rows of applications no longer listed; one may be handling the event that
    // changed the list.
    for (auto& [key, row] : m_rows) {
        // Hidden right away, since deleteLater removes the row only once control is back in the
        // event loop.
        row->hide();
        m_rowsLayout->removeWidget(row);
        row->deleteLater();
    }
    // addWidget appends at the end, so every row is taken out first and added back in order. For a
    // new row, which is not in the layout yet, the removal does nothing.
    for (const std::string& key : order)
        m_rowsLayout->removeWidget(rows.at(key));
    for (const std::string& key : order) {
        m_rowsLayout->addWidget(rows.at(key));
        rows.at(key)->show();
    }
    m_rows = std::move(rows);
    m_order = std::move(order);

    // The message needs a model: before one is set, nothing is known about the windows. It also
    // stays hidden while some application has a home, even if no application is in the model.
    m_empty->setVisible(m_model && m_model->apps.empty() && homes.isEmpty());
    m_clearAll->setEnabled(!homes.isEmpty());
}

void HomesAppList::clearAll()
{
    // The homes are updated before the callback runs, and the callback is optional.
    m_homes.update([](quorvel::AppHomes& homes) { homes.clearAll(); });
    if (m_onClearAll)
        m_onClearAll();
}

} // namespace brantle
