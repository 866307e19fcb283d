/*
 * Two stacked pages, a placeholder and the canvas above its selection bar, are switched according
 * to the stored model and loading flag. The setters store their value and end in showCurrent,
 * which both fills the page it picks and raises it. Canvas and bar are built on the same homes and
 * selection bindings, so they work on one shared state.
 */
#include "Brantle/UI/Planner/HomesPreview.h"

#include "Brantle/UI/Planner/HomesCanvas.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/SelectionBar.h"
#include "Brantle/UI/Planner/UIText.h"
#include "SharedUI/TextStyle.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace brantle {

HomesPreview::HomesPreview(Binding<quorvel::AppHomes> homes, Binding<Selection> selected, std::string unavailable,
    Planner planner, QWidget* parent)
    : QStackedWidget(parent)
    , m_unavailable(std::move(unavailable))
{
    m_placeholder = new QWidget;
    auto* centre = new QVBoxLayout(m_placeholder);
    centre->addStretch(1);
    m_progress = new QProgressBar;
    // An empty range turns the bar into a busy indicator, as the reading has no known length.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    centre->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_message = new QLabel;
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    centre->addWidget(m_message);
    centre->addStretch(1);
    addWidget(m_placeholder);

    m_page = new QWidget;
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_canvas = new HomesCanvas(homes, selected, planner);
    column->addWidget(m_canvas, 1);
    m_bar = new SelectionBar(homes, selected);
    column->addWidget(m_bar);
    addWidget(m_page);
    showCurrent();
}

bool HomesPreview::showsCanvas() const
{
    return currentWidget() == m_page;
}

void HomesPreview::setModel(const std::optional<HomesModel>& model)
{
    m_model = model;
    showCurrent();
}

void HomesPreview::setLoading(bool loading)
{
    m_loading = loading;
    showCurrent();
}

void HomesPreview::refresh()
{
    // Nothing is refreshed behind the placeholder; when the page comes back, showCurrent hands
    // both parts the model again.
    if (showsCanvas()) {
        m_canvas->refresh();
        m_bar->refresh();
    }
}

void HomesPreview::showCurrent()
{
    // A model wins over the loading flag, so a reload keeps the canvas up; a model without
    // displays counts as no model.
    if (m_model && !m_model->displays.empty()) {
        m_canvas->setModel(*m_model);
        m_bar->setModel(*m_model);
        setCurrentWidget(m_page);
        return;
    }
    m_progress->setVisible(m_loading);
    // Both branches style this one label, so it starts from this widget's palette each time.
    m_message->setPalette(palette());
    if (m_loading) {
        m_message->setText(uiText("Reading windows…"));
        applyStyle(m_message, TextStyle::body);
    } else {
        m_message->setText(QString::fromStdString(m_unavailable));
        applyStyle(m_message, TextStyle::callout, Tone::secondary);
    }
    setCurrentWidget(m_placeholder);
}

} // namespace brantle
