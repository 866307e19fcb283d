#include "Brantle/UI/OnboardingWindow.h"

#include "Brantle/UI/OnboardingModel.h"
#include "Brantle/UI/OnboardingView.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/WindowFront.h"
#include "SharedUI/WindowKeys.h"

#include <QVBoxLayout>
#include <QWidget>

namespace brantle {

OnboardingWindow::OnboardingWindow(Services services)
    : m_services(std::move(services))
{
}

OnboardingWindow::~OnboardingWindow()
{
    delete m_window.data();
}

void OnboardingWindow::show(bool mirelleRunning)
{
    if (m_window) {
        bringForward();
        return;
    }
    auto* window
        = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(UIText::string("Welcome to Brantle"));
    // The model is the window's: its poll and its 2 s close end with the window.
    auto* model = new OnboardingModel(m_services.trust, m_services.clock, m_services.timer, window);
    const auto mirelle = mirelleRunning ? OnboardingView::Mirelle::running : OnboardingView::Mirelle::notRunning;
    auto* view = new OnboardingView(
        *model, mirelle, [this] { close(); }, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // The window is as tall as its content, also when the card's text changes:
    // no empty band under the footer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    // Escape and Ctrl+W act as the close button: the window hides.
    WindowKeys::closeOnEscape(*window);
    if (m_services.screen) {
        if (const std::optional<QRect> visible = m_services.screen())
            window->move(ScreenPlacement::centred(*visible, window->size()));
    }
    model->setOnGranted([this, model] { model->after(closeDelay, closeTolerance, [this] { close(); }); });
    m_window = window;
    bringForward();
}

void OnboardingWindow::close()
{
    if (m_window) {
        // Nothing of the old window may act once it is closed.
        if (auto* model = m_window->findChild<OnboardingModel*>())
            model->stop();
        m_window->hide();
        // Later: this may run inside the window's own button handler or timer.
        m_window->deleteLater();
        m_window = nullptr;
    }
    closed.emit();
}

void OnboardingWindow::bringForward()
{
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, m_quiet);
    WindowFront::bringForward(*m_window, m_quiet ? WindowFront::Activate::no : WindowFront::Activate::yes);
}

} // namespace brantle
