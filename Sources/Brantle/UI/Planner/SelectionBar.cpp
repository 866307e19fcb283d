/*
 * Builds the bar's widgets once and from then on only updates them from the two bindings and the
 * last model handed in. A new model, or an outside call after a new selection, ends in `refresh`,
 * which shows either the hint alone or the details of the selected application and passes that
 * application on to the chips. A chip click becomes an edit that is written through the homes
 * binding. Nothing here redraws after that write; the new state shows at the next `setModel` or
 * `refresh`.
 */
#include "Brantle/UI/Planner/SelectionBar.h"

#include "Brantle/UI/Planner/ChipButton.h"
#include "Brantle/UI/Planner/ElidedLabel.h"
#include "Brantle/UI/Planner/HomeMenuWidgets.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/SizeChips.h"
#include "Brantle/UI/Planner/UIText.h"
#include "SharedUI/MenuButton.h"
#include "SharedUI/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace brantle {

namespace {

constexpr int iconSide = 16;

} // namespace

SizeChipsView::SizeChipsView(Binding<quorvel::AppHomes> homes, QWidget* parent)
    : QWidget(parent)
    , m_homes(std::move(homes))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* size = new QLabel(uiText("Size"));
    applyStyle(size, TextStyle::callout);
    row->addWidget(size);
    // The index is the only link between a button, its preset and its values: button i stands for
    // `presets[i]` here, in `choose` and in `setApp`, so all three must keep the same order.
    for (std::size_t i = 0; i < SizeChips::presets.size(); ++i) {
        auto* chip = new ChipButton(QString::fromStdString(SizeChips::title(SizeChips::presets[i])));
        connect(chip, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_chips.push_back(chip);
        row->addWidget(chip);
    }
    m_sizeText = new QLabel;
    applyStyle(m_sizeText, TextStyle::caption, Tone::secondary);
    m_sizeText->setContentsMargins(4, 0, 0, 0);
    row->addWidget(m_sizeText);
    row->addStretch(1);
    // The label and chips were made without a parent; adding their row to the widget's own layout
    // makes them its children, so it deletes them.
    column->addLayout(row);
    m_hint = new QLabel(
        uiText("Drag the area to move it, or an edge to resize it. Arrow keys move it, Shift-arrow keys resize it."));
    applyStyle(m_hint, TextStyle::caption, Tone::secondary);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
}

void SizeChipsView::setApp(const std::string& app, const HomesModel& model)
{
    // Copies are kept because a click comes later, when the caller's name and model may be gone.
    m_app = app;
    m_model = model;
    const SizeChips::Values values = SizeChips::values(app, model, m_homes.get());
    m_display = values.display;
    // `values` returns no chips for a model without displays; the second bound then leaves the
    // buttons as they were instead of reading past the end.
    for (std::size_t i = 0; i < m_chips.size() && i < values.chips.size(); ++i) {
        const SizeChips::Chip& chip = values.chips[i];
        m_chips[i]->setOn(chip.on);
        m_chips[i]->setEnabled(chip.enabled);
        m_chips[i]->setToolTip(QString::fromStdString(chip.help));
        m_chips[i]->setAccessibleName(QString::fromStdString(chip.accessibleName));
    }
    m_sizeText->setText(values.sizeText ? QString::fromStdString(*values.sizeText) : QString());
    m_sizeText->setVisible(values.sizeText.has_value());
    // Moving and resizing need a rect to act on, so the hint goes with the live rect, not with the
    // selection.
    m_hint->setVisible(values.live.has_value());
}

void SizeChipsView::choose(std::size_t chip)
{
    // The homes are read at the click, while display and model are those of the last `setApp`.
    // Without an edit nothing is written.
    const auto edit = SizeChips::apply(SizeChips::presets[chip], m_display, m_app, m_model, m_homes.get());
    if (edit)
        m_homes.update([&](quorvel::AppHomes& homes) { edit->apply(homes); });
}

SelectionBar::SelectionBar(Binding<quorvel::AppHomes> homes, Binding<Selection> selected, QWidget* parent)
    : QWidget(parent)
    , m_homes(std::move(homes))
    , m_selected(std::move(selected))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_icon = new QLabel;
    m_icon->setFixedSize(iconSide, iconSide);
    bar->addWidget(m_icon);
    m_name = new QLabel;
    applyStyle(m_name, TextStyle::body);
    bar->addWidget(m_name);
    m_home = new ElidedLabel;
    applyStyle(m_home, TextStyle::callout, Tone::secondary);
    bar->addWidget(m_home, 1);
    m_hint = new QLabel(
        uiText("Drag an app onto a display or an area to give it a home. Or select a tile and pick its home here."));
    applyStyle(m_hint, TextStyle::callout, Tone::secondary);
    m_hint->setWordWrap(true);
    // This and the home label both stretch, but `refresh` shows just one of them, which gets the
    // free width.
    bar->addWidget(m_hint, 1);
    m_setHome = menuButton(uiText("Set Home"));
    m_menu = m_setHome->menu();
    // Filling at each opening makes the entries follow the homes and selection of that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &SelectionBar::fillSetHomeMenu);
    bar->addWidget(m_setHome);
    column->addLayout(bar);
    // The member is passed because the parameter was moved from above.
    m_chips = new SizeChipsView(m_homes);
    column->addWidget(m_chips);
    // Has to stay last: `refresh` uses the widgets without null checks.
    refresh();
}

void SelectionBar::setModel(const HomesModel& model)
{
    m_model = model;
    refresh();
}

void SelectionBar::refresh()
{
    const Selection selected = m_selected.get();
    // A selection alone is not enough: with an application selected but no display in the model,
    // the hint is shown, since the chips need a display.
    const bool picked = selected.has_value() && !m_model.displays.empty();
    m_hint->setVisible(!picked);
    m_name->setVisible(picked);
    m_home->setVisible(picked);
    m_setHome->setVisible(picked);
    m_chips->setVisible(picked);
    if (!picked) {
        m_icon->setVisible(false);
        return;
    }
    const auto icon = HomeNames::icon(*selected);
    // An application can be selected and still have no icon, so the icon's visibility is set apart
    // from the others.
    m_icon->setVisible(icon.has_value());
    if (icon)
        m_icon->setPixmap(icon->pixmap(iconSide, iconSide));
    m_name->setText(QString::fromStdString(HomeNames::app(*selected)));
    const auto home = m_homes.get().home(*selected);
    m_home->setFullText(QString::fromStdString(
        home ? L("Home: %@", HomeNames::home(*home, m_model)) : OrganizeUIText::string("No home")));
    m_chips->setApp(*selected, m_model);
}

void SelectionBar::fillSetHomeMenu()
{
    // Without this, entries would pile up from one opening to the next; with no selection or no
    // display the menu stays empty.
    clearMenu(m_menu);
    const Selection selected = m_selected.get();
    if (selected && !m_model.displays.empty())
        fillHomeMenu(m_menu, *selected, m_model, m_homes, HomeMenu::Detail::detailed);
}

} // namespace brantle
