#include "Brantle/UI/SettingsWindow.h"

#include "Brantle/UI/AboutTab.h"
#include "Brantle/UI/GeneralTab.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/WindowKeys.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace brantle {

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
            tabs->addTab(page, Icons::symbol(symbol).value_or(QIcon()), UIText::string(title));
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
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        // A recording must not outlive the window: the hot keys stay off while one runs.
        m_recorder.stop();
    }

public:
    OrganizeTab* organize() const { return m_organize; }

private:
    ShortcutRecorder& m_recorder;
    OrganizeTab* m_organize = nullptr;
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
                m_window->move(ScreenPlacement::centred(*visible, m_window->size()));
        }
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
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
