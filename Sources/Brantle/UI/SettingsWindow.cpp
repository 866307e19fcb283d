#include "Brantle/UI/SettingsWindow.h"

#include "Brantle/UI/AboutTab.h"
#include "Brantle/UI/GeneralTab.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/WindowFront.h"
#include "SharedUI/WindowKeys.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace brantle {

namespace {

// A tab's content that scrolls when the window is smaller than it.
QWidget* scrolling(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

class SettingsWindow::Panel final : public QWidget {
public:
    Panel(const Services& services)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
        , m_recorder(services.recorder)
    {
        setWindowTitle(UIText::string("Brantle Settings"));
        setFixedSize(SettingsWindow::width, SettingsWindow::height);

        auto* tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("tabs"));
        const auto addTab = [&](QWidget* page, std::string_view title, std::string_view symbol) {
            page->setObjectName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).toLower());
            // The Organize tab scrolls by itself.
            QWidget* shown = page == m_organize ? page : scrolling(page, tabs);
            tabs->addTab(shown, Icons::symbol(symbol).value_or(QIcon()), UIText::string(title));
        };
        addTab(new GeneralTab(services.prefs, services.loginItems, services.recorder, tabs), "General", "gearshape");
        m_organize = new OrganizeTab(
            services.prefs, services.workspace, services.bundle, services.recorder, services.organizer, tabs);
        addTab(m_organize, "Organize", "rectangle.split.2x2");
        addTab(new AppsTab(services.prefs, services.workspace, services.bundle, services.chooseApps, tabs), "Apps",
            "square.grid.2x2");
        addTab(new AboutTab(services.bundle, tabs), "About", "info.circle");

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(tabs);
        WindowKeys::closeOnEscape(*this);

        // The window manager's frame is known once the window is mapped: its
        // native window hears of that.
        winId();
        windowHandle()->installEventFilter(this);
    }

    OrganizeTab* organize() const { return m_organize; }

    // Sizes the window for the visible frame and centres it there; once it is
    // mapped, again with the frame its window manager gave it.
    void placeOn(const QRect& visibleFrame)
    {
        m_visibleFrame = visibleFrame;
        m_framePending = true;
        place();
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        // A recording must not outlive the window: the hot keys stay off while one runs.
        m_recorder.stop();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_framePending && watched == windowHandle()
            && windowHandle()->isExposed()) {
            m_framePending = false;
            if (frameToPlaceFor() != m_placedWith)
                place();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The window manager's frame once the window is mapped and the window
    // manager has published it; until then (or where it never does) one large
    // enough for the window managers we know, so that the title bar is on the
    // screen from the first map.
    QMargins frameToPlaceFor() const
    {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom());
        return ScreenPlacement::frameToPlaceFor(known, devicePixelRatioF());
    }

    void place()
    {
        if (!m_visibleFrame)
            return;
        m_placedWith = frameToPlaceFor();
        const QSize size = ScreenPlacement::fitted(
            *m_visibleFrame, QSize(SettingsWindow::width, SettingsWindow::height), m_placedWith);
        setFixedSize(size);
        move(ScreenPlacement::centred(*m_visibleFrame, size));
    }

    ShortcutRecorder& m_recorder;
    OrganizeTab* m_organize = nullptr;
    std::optional<QRect> m_visibleFrame;
    QMargins m_placedWith;
    bool m_framePending = false;
};

SettingsWindow::SettingsWindow(Services services)
    : m_services(std::move(services))
{
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::show()
{
    if (!m_window) {
        m_window = std::make_unique<Panel>(m_services);
        if (m_services.screen) {
            if (const std::optional<QRect> visible = m_services.screen())
                m_window->placeOn(*visible);
        }
    }
    WindowFront::bringForward(*m_window);
}

QWidget* SettingsWindow::window() const
{
    return m_window.get();
}

void SettingsWindow::organizerChanged()
{
    if (m_window)
        m_window->organize()->organizerChanged();
}

} // namespace brantle
