/*
 * One tool window is made at the first show and reused after that; each show swaps in new content,
 * fits and centres the window on the chosen screen and brings it forward. The screen's area is
 * flipped to a top-left origin, moved by the primary screen's origin and scaled to Qt's units, in
 * that order. Centring may run twice, before the window is mapped and again at its first expose.
 * Closing a visible window ends in onClose.
 */
#include "Brantle/UI/Planner/PlannerPanel.h"

#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/PanelPlacement.h"
#include "Brantle/UI/Planner/UIText.h"
#include "Platform/Pointer.h"
#include "Platform/Screens.h"
#include "SharedUI/ScreenScale.h"
#include "SharedUI/WindowFront.h"
#include "VelmorCore/Geometry/Geometry.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace brantle {

// The panel itself: every way of closing it goes through its close event.
class PlannerPanel::Window final : public QDialog {
public:
    explicit Window(PlannerPanel& owner)
        : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
        , m_owner(owner)
    {
    }

    // Escape comes here; so does any accept or reject.
    void done(int result) override
    {
        // The base version would hide the dialog without a close event, and closing would not be
        // reported.
        setResult(result);
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // A close of the hidden panel is no closing.
        const bool closing = isVisible();
        // The base handler is not called, as it would reject and so come back through done. Qt
        // hides the window only after this event, so isVisible is still true while onClose runs.
        event->accept();
        if (closing)
            m_owner.closing();
    }

private:
    PlannerPanel& m_owner;
};

namespace {

QRect toQRect(const base::Rect& r)
{
    return QRect(static_cast<int>(std::lround(r.minX())), static_cast<int>(std::lround(r.minY())),
        static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

} // namespace

PlannerPanel::PlannerPanel(
    platform::Screens& screens, platform::Pointer& pointer, std::function<QPoint()> primaryOrigin)
    : m_screens(screens)
    , m_pointer(pointer)
    , m_primaryOrigin(std::move(primaryOrigin))
{
    // The default follows Qt's primary screen. With that screen at x 1920, an area at x 100 is
    // moved to 2020.
    if (!m_primaryOrigin) {
        m_primaryOrigin = [] {
            const QScreen* primary = QGuiApplication::primaryScreen();
            return primary ? primary->geometry().topLeft() : QPoint();
        };
    }
}

// Defined here because deleting the window needs the complete Window type.
PlannerPanel::~PlannerPanel() = default;

QDialog* PlannerPanel::panel() const
{
    return m_window.get();
}

bool PlannerPanel::isVisible() const
{
    return m_window && m_window->isVisible();
}

void PlannerPanel::show(std::unique_ptr<QWidget> content, QSize size)
{
    if (!m_window) {
        m_window = std::make_unique<Window>(*this);
        m_window->setWindowTitle(uiText("Organize Windows"));
        m_window->setSizeGripEnabled(false);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // These first sizes hold when no screen is found below; otherwise they are replaced before
        // the window shows.
        m_window->setMinimumSize(
            static_cast<int>(PanelPlacement::minimumSize.width), static_cast<int>(PanelPlacement::minimumSize.height));
        m_window->resize(size);
        // The window manager's frame is known once the panel is mapped: its
        // native window hears of that.
        m_window->winId();
        // windowHandle would be null had winId not created the native window.
        m_window->windowHandle()->installEventFilter(this);
    }

    if (m_content) {
        m_content->hide();
        m_window->layout()->removeWidget(m_content);
        // Deleted later because show may be called from a signal of the old content, which must
        // return first.
        m_content->deleteLater();
    }
    // Ownership passes to Qt here: adding the widget to the layout makes it a child of the window.
    m_content = content.release();
    m_window->layout()->addWidget(m_content);
    // A child added to a window that is already visible stays hidden until it is shown.
    m_content->show();

    const std::vector<platform::Screen> screens = m_screens.screens();
    const auto screen = PanelPlacement::screenUnder(m_pointer.mouseLocation(), screens, m_screens.mainScreen());
    // Cleared first, so that without a screen centre does nothing instead of using the last area.
    m_centreIn.reset();
    if (screen) {
        const double primaryHeight = screens.empty() ? screen->frame.height() : screens.front().frame.height();
        // The platform's frame is in the X server's pixels; the panel moves in Qt's.
        const QRect visible = ScreenScale::toDeviceIndependent(
            toQRect(velmor::Geometry::flip(screen->visibleFrame, primaryHeight)).translated(m_primaryOrigin()));
        const base::Size wanted
            = PanelPlacement::contentSize(base::Rect(visible.x(), visible.y(), visible.width(), visible.height()),
                base::Size { static_cast<double>(size.width()), static_cast<double>(size.height()) });
        const base::Size floor = PanelPlacement::minimumFor(wanted);
        // Qt keeps a window at least its minimum size: on a small display the
        // minimum comes down to the size that fits.
        m_window->setMinimumSize(static_cast<int>(std::floor(floor.width)), static_cast<int>(std::floor(floor.height)));
        // Resized only after the minimum was lowered, or Qt would hold the window at the old one.
        // Rounding down keeps it within the limit: 860.6 becomes 860.
        m_window->resize(static_cast<int>(std::floor(wanted.width)), static_cast<int>(std::floor(wanted.height)));
        m_centreIn = visible;
        centre();
        // A window already on screen has its frame, so the centring just done is final.
        m_centrePending = !m_window->isVisible();
    }

    brantle::WindowFront::bringForward(*m_window);
}

void PlannerPanel::centre()
{
    if (!m_window || !m_centreIn)
        return;
    const QRect& v = *m_centreIn;
    // The frame includes the title bar, and move places the frame too. A 1000 by 800 frame in a
    // 1440 by 860 area at (0, 40) goes to (220, 70).
    const QSize frame = m_window->frameGeometry().size();
    const base::Point origin = PanelPlacement::centred(base::Rect(v.x(), v.y(), v.width(), v.height()),
        base::Size { static_cast<double>(frame.width()), static_cast<double>(frame.height()) });
    m_window->move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
}

bool PlannerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_centrePending && m_window && watched == m_window->windowHandle()
        && m_window->windowHandle()->isExposed()) {
        // Cleared so that later exposes do not pull back a panel the user has moved.
        m_centrePending = false;
        centre();
    }
    return QObject::eventFilter(watched, event);
}

void PlannerPanel::close()
{
    if (m_window)
        m_window->close();
}

void PlannerPanel::closing()
{
    if (onClose)
        onClose();
}

} // namespace brantle
