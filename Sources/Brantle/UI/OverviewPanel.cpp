/*
 * Shows and hides the overview and carries out what is clicked in it. show() asks the organizer
 * for fresh piles, and present() builds a model and a view from them, places the window and starts
 * the thumbnail capture. close() hides the window and drops the view and model, so each
 * presentation starts with new ones while the window itself is made once and reused. The window
 * knows nothing of the piles; it reports Escape, a lost focus or a close request through two
 * callbacks that makePanel() sets.
 */
#include "Brantle/UI/OverviewPanel.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/UI/OverviewCapture.h"
#include "Brantle/UI/OverviewLayout.h"
#include "Brantle/UI/OverviewView.h"
#include "Brantle/UI/UIText.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Platform/ScreenCapture.h"
#include "SharedUI/WindowFront.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace brantle {

OverviewPanelWindow::OverviewPanelWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(UIText::string("Piles"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// A deactivation that arrives when the window is already hidden is not reported. The event goes on
// to QWidget in either case.
bool OverviewPanelWindow::event(QEvent* event)
{
    // Losing focus: a click elsewhere or another window coming forward.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && onDeactivate)
        onDeactivate();
    return QWidget::event(event);
}

void OverviewPanelWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape together with a modifier is left to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (onEscape)
            onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverviewPanelWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: closed as any other way, the panel kept.
    event->ignore();
    if (onEscape)
        onEscape();
}

OverviewPanel::OverviewPanel(std::shared_ptr<Organizer> organizer, Services services)
    : m_organizer(std::move(organizer))
    , m_services(std::move(services))
{
}

OverviewPanel::~OverviewPanel() = default;

void OverviewPanel::toggle()
{
    if (isVisible())
        close();
    else
        show();
}

bool OverviewPanel::isVisible() const
{
    // There is no window until the first presentation, so null counts as hidden.
    return m_panel && m_panel->isVisible();
}

void OverviewPanel::show()
{
    // Nothing appears until the piles are handed over. The weak pointer covers the panel being
    // deleted before that.
    m_organizer->freshPiles([self = QPointer<OverviewPanel>(this)](Organizer::Piles piles) {
        if (self)
            self->present(piles);
    });
}

void OverviewPanel::close()
{
    if (!m_panel)
        return;
    m_panel->hide();
    // Later: a card's click handler may be what closes the panel.
    if (m_view)
        m_view->deleteLater();
    // Cleared at once, although the view lives on until the event loop deletes it and the model
    // with it.
    m_view = nullptr;
    m_model = nullptr;
}

void OverviewPanel::makePanel()
{
    m_panel = std::make_unique<OverviewPanelWindow>();
    m_panel->onEscape = [self = QPointer<OverviewPanel>(this)] {
        if (self)
            self->close();
    };
    // Losing focus runs the same closure as Escape, so both end in close().
    m_panel->onDeactivate = m_panel->onEscape;
}

AppIconLookup OverviewPanel::appIcons() const
{
    // Asked once per application for the life of one presentation: cards repaint often.
    auto cache = std::make_shared<std::map<std::string, std::optional<QIcon>>>();
    // The cache is shared, so copies of this lambda fill one map. An entry is kept even when it
    // holds no icon, which saves asking again for an application that has none.
    return [cache, &workspace = m_services.workspace](const std::string& bundleID) {
        auto found = cache->find(bundleID);
        if (found == cache->end())
            found = cache->emplace(bundleID, AppNames::icon(workspace, bundleID)).first;
        return found->second;
    };
}

void OverviewPanel::present(const Organizer::Piles& listed)
{
    // Without a screen to show on, nothing is changed, and a panel that is already up stays as it
    // is.
    const std::optional<QRect> visible = m_services.screen ? m_services.screen() : std::nullopt;
    if (!visible)
        return;
    const DisplaySetup setup = DisplaySetup::current(m_services.screens);
    if (!m_panel)
        makePanel();

    const ScannedWindows& scan = m_organizer->latestWindows();
    std::vector<OverviewModel::Pile> piles = OverviewModel::piles(listed, scan, setup, m_services.workspace);
    // Taken before the piles are moved into the model below, which leaves `piles` without usable
    // content.
    const std::vector<OverviewCapture::Target> targets = OverviewCapture::targets(piles, scan);

    // A presentation can begin while an earlier view is still up; that view is replaced, and its
    // model goes with it.
    if (m_view)
        m_view->deleteLater();
    auto* model = new OverviewModel(std::move(piles), m_services.capture.hasAccess());
    auto* view = new OverviewView(
        *model,
        OverviewActions { [self = QPointer<OverviewPanel>(this)](std::int64_t index) {
                             if (self)
                                 self->bringPile(index);
                         },
            [self = QPointer<OverviewPanel>(this)](base::WindowId id) {
                if (self)
                    self->bringWindow(id);
            },
            [self = QPointer<OverviewPanel>(this)] {
                if (self)
                    self->close();
            } },
        appIcons(), [&capture = m_services.capture] { capture.requestAccess(); }, m_panel.get());
    // The model dies with the view.
    model->setParent(view);
    m_view = view;
    m_model = model;
    m_panel->layout()->addWidget(view);

    const base::Rect frame
        = OverviewLayout::panelFrame(base::Rect(visible->x(), visible->y(), visible->width(), visible->height()));
    // The size is already whole, so the casts lose nothing, but the origin may fall on half a
    // point: a visible width of 1442 from x 0 gives a panel 721 wide at 360.5, placed at 361.
    m_panel->setGeometry(static_cast<int>(std::lround(frame.minX())), static_cast<int>(std::lround(frame.minY())),
        static_cast<int>(frame.width()), static_cast<int>(frame.height()));
    WindowFront::bringForward(*m_panel);
    m_panel->setFocus(Qt::ActiveWindowFocusReason);

    // Captures start only here, and the permission was read when the model was made, so access
    // granted while the panel is open brings pictures with a later presentation.
    if (m_model->liveAllowed())
        OverviewCapture::start(m_services.capture, m_model, targets);
}

void OverviewPanel::bringPile(std::int64_t index)
{
    // Closed first, so that the panel, which stays on top, is out of the way before the windows
    // come forward. The click handler that led here may still be running in the view, which
    // close() allows for by deleting it later.
    close();
    m_organizer->bring(index);
}

void OverviewPanel::bringWindow(base::WindowId id)
{
    // The id is a copy, so it outlasts the view and model that close() lets go.
    close();
    m_organizer->bringToFront(id);
}

} // namespace brantle
