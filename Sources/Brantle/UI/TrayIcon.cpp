#include "Brantle/UI/TrayIcon.h"

#include "Brantle/UI/UIText.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Clock.h"
#include "SharedUI/Icons.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace brantle {

namespace {

// Sizes trays ask for, in pixels.
constexpr std::array<int, 5> traySizes { 16, 22, 24, 32, 48 };
const QColor glyphColour(0xF2, 0xF2, 0xF2);
const QColor edgeColour(0x1E, 0x1E, 0x1E, 0xE0);

// The glyph in light grey over a dark edge drawn around its shape, `size`
// device-independent pixels square at `ratio`.
std::optional<QPixmap> trayPixmap(std::string_view symbol, int size, qreal ratio)
{
    const int edge = size >= 32 ? 2 : 1;
    const int inner = size - 2 * edge;
    const std::optional<QPixmap> glyph = Icons::tintedPixmap(symbol, glyphColour, inner, ratio);
    const std::optional<QPixmap> shape = Icons::tintedPixmap(symbol, edgeColour, inner, ratio);
    if (!glyph || !shape)
        return std::nullopt;
    const int pixels = static_cast<int>(std::lround(size * ratio));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int dx = -edge; dx <= edge; ++dx) {
        for (int dy = -edge; dy <= edge; ++dy) {
            if (dx != 0 || dy != 0)
                painter.drawPixmap(QPointF(edge + dx, edge + dy), *shape);
        }
    }
    painter.drawPixmap(QPointF(edge, edge), *glyph);
    return pixmap;
}

} // namespace

TrayWindow::TrayWindow(QMenu& menu)
    // A title, but no close, minimize or maximize button: this window is the
    // only way to the menu.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_menu(menu)
{
    setWindowTitle(QStringLiteral("Brantle"));
    // Appearing must not take the keyboard from the window the user types in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_button = new QPushButton(UIText::string("Brantle Menu"), this);
    m_button->setToolTip(UIText::string("No system tray was found: Brantle's menu opens from here."));
    m_button->setIconSize(QSize(22, 22));
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &TrayWindow::popUpMenu);
    fitToContent();
}

void TrayWindow::setIcon(const QIcon& icon)
{
    setWindowIcon(icon);
    m_button->setIcon(icon);
    fitToContent();
}

void TrayWindow::fitToContent()
{
    // The button's size depends on its icon: measured afresh every time.
    layout()->invalidate();
    setFixedSize(sizeHint());
    if (m_placeOn)
        placeOn(*m_placeOn);
}

void TrayWindow::popUpMenu()
{
    m_menu.popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
}

void TrayWindow::placeOn(const QRect& visibleFrame)
{
    m_placeOn = visibleFrame;
    // The window itself, not its frame: the title bar grows upwards and the
    // frame's edges are thinner than the margin, so no frame size is needed
    // (a window manager tells it only after mapping).
    setGeometry(QRect(place(visibleFrame, size()), size()));
}

QPoint TrayWindow::place(const QRect& visibleFrame, QSize window)
{
    return QPoint(visibleFrame.x() + visibleFrame.width() - window.width() - margin,
        visibleFrame.y() + visibleFrame.height() - window.height() - margin);
}

void TrayWindow::closeEvent(QCloseEvent* event)
{
    // The only way to the menu stays up (a window manager's Alt+F4, say).
    event->ignore();
}

void TrayWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Without a taskbar a minimized window cannot be brought back: undone.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isMinimized())
                    setWindowState(windowState() & ~Qt::WindowMinimized);
            },
            Qt::QueuedConnection);
    }
}

bool TrayIcon::systemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayIcon::TrayIcon(QMenu& menu, platform::MainLoop& loop, const platform::Clock& clock, Trace& trace, Probe probe,
    ScreenProvider primaryScreen)
    : m_menu(menu)
    , m_timer(loop)
    , m_clock(clock)
    , m_trace(trace)
    , m_probe(std::move(probe))
    , m_primaryScreen(std::move(primaryScreen))
    , m_deadline(clock.now() + grace)
    , m_tray(std::make_unique<QSystemTrayIcon>())
{
    m_tray->setContextMenu(&m_menu);
    // A click opens the menu as the right button does.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu.popup(menuPosition());
    });
    if (m_probe && m_probe()) {
        useTray();
        return;
    }
    armRecheck(recheckEvery);
}

void TrayIcon::armRecheck(double seconds)
{
    platform::invalidate(m_recheck);
    m_recheck = m_timer.repeating(seconds, tolerance, [self = QPointer<TrayIcon>(this)] {
        if (self)
            self->check();
    });
}

TrayIcon::~TrayIcon()
{
    platform::invalidate(m_recheck);
}

void TrayIcon::check()
{
    if (m_probe && m_probe()) {
        if (m_form != Form::tray)
            useTray();
        return;
    }
    if (m_form == Form::tray) {
        // The tray went away: a panel restarting comes back within moments.
        m_form = Form::waiting;
        m_deadline = m_clock.now() + lossGrace;
        armRecheck(recheckEvery);
        return;
    }
    if (m_form == Form::waiting && m_clock.now() >= m_deadline)
        useWindow();
}

void TrayIcon::useTray()
{
    m_form = Form::tray;
    // Still asked now and then: the tray may go away again.
    armRecheck(slowRecheckEvery);
    if (m_window)
        m_window->hide();
}

void TrayIcon::useWindow()
{
    m_form = Form::window;
    armRecheck(slowRecheckEvery);
    if (!m_window) {
        m_window = std::make_unique<TrayWindow>(m_menu);
        m_window->setIcon(m_icon);
        m_window->setToolTip(m_tooltip);
    }
    if (m_primaryScreen) {
        if (const std::optional<QRect> visible = m_primaryScreen())
            m_window->placeOn(*visible);
    }
    m_window->show();
    if (!m_traced) {
        m_traced = true;
        m_trace.log([] { return TraceText::noSystemTray(); });
    }
}

void TrayIcon::setIcon(const QIcon& icon, const QString& tooltip)
{
    m_icon = icon;
    m_tooltip = tooltip;
    m_tray->setIcon(icon);
    m_tray->setToolTip(tooltip);
    // Shown once it has a picture; a tray host that starts later takes it by itself.
    m_tray->show();
    if (m_window) {
        m_window->setIcon(icon);
        m_window->setToolTip(tooltip);
    }
}

std::optional<QRect> TrayIcon::geometry() const
{
    if (m_form != Form::tray)
        return std::nullopt;
    const QRect rect = m_tray->geometry();
    if (!rect.isValid())
        return std::nullopt;
    return rect;
}

QPoint TrayIcon::menuPosition() const
{
    if (const std::optional<QRect> icon = geometry())
        return icon->bottomLeft();
    if (m_form == Form::window && m_window && m_window->isVisible())
        return m_window->button()->mapToGlobal(QPoint(0, m_window->button()->height()));
    return QCursor::pos();
}

std::optional<QIcon> TrayIcon::artwork(std::string_view symbol)
{
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 }) {
        for (const int size : traySizes) {
            const std::optional<QPixmap> pixmap = trayPixmap(symbol, size, ratio);
            if (!pixmap)
                return std::nullopt;
            icon.addPixmap(*pixmap);
        }
    }
    return icon;
}

void PrintTo(TrayIcon::Form form, std::ostream* os)
{
    switch (form) {
    case TrayIcon::Form::tray:
        *os << "tray";
        return;
    case TrayIcon::Form::waiting:
        *os << "waiting";
        return;
    case TrayIcon::Form::window:
        *os << "window";
        return;
    }
}

} // namespace brantle
