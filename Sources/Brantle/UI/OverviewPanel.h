#pragma once
// The overview of piles: a floating panel, without a frame, that shows every
// pile of the current organize plan as a card with live thumbnails, and lets
// the user bring a whole pile or one window forward. The shell makes one on
// first use and calls `toggle` from the status menu and the overview hot key.
//
// Each presentation asks the organizer for fresh piles, makes a new model and
// view, sizes the panel to half the visible width by 0.8 of the visible height
// of the main screen, centres it there, shows it and takes keyboard focus, and
// starts the thumbnail capture. The panel closes on `toggle`, Esc, losing
// focus, its close button and before either "bring" runs; closing hides it and
// deletes its content (and with it the model) on a later turn of the loop.
//
// Owned by the shell, parented to nothing; holds the organizer strongly (the
// shell keeps both for the life of the process). Callbacks into it hold it
// weakly. Main thread only.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/UI/OverviewModel.h"
#include "Brantle/UI/PileCard.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ScreenCapture;
class Screens;
class Workspace;
} // namespace platform

namespace brantle {

class OverviewView;

// The panel's window: takes keyboard focus, reports Esc and the loss of focus.
class OverviewPanelWindow final : public QWidget {
    Q_OBJECT

public:
    OverviewPanelWindow();

    std::function<void()> onEscape;
    std::function<void()> onDeactivate;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

class OverviewPanel final : public QObject {
    Q_OBJECT

public:
    struct Services {
        platform::Screens& screens;
        platform::ScreenCapture& capture;
        platform::Workspace& workspace;
        // The visible frame of the screen to open on, in Qt's coordinates
        // (the settings window's screen provider fits); none without screens.
        std::function<std::optional<QRect>()> screen;
    };

    OverviewPanel(std::shared_ptr<Organizer> organizer, Services services);
    ~OverviewPanel() override;

    void toggle();
    void show();
    void close();
    bool isVisible() const;

    // Made at the first presentation, then kept; null before.
    OverviewPanelWindow* panel() const { return m_panel.get(); }
    // The content and model of the presentation on screen; null while closed.
    OverviewView* view() const { return m_view; }
    OverviewModel* model() const { return m_model; }

    // The callbacks the view gets.
    void bringPile(std::int64_t index);
    void bringWindow(base::WindowId id);

private:
    void present(const Organizer::Piles& listed);
    void makePanel();
    AppIconLookup appIcons() const;

    std::shared_ptr<Organizer> m_organizer;
    Services m_services;
    std::unique_ptr<OverviewPanelWindow> m_panel;
    QPointer<OverviewView> m_view;
    QPointer<OverviewModel> m_model;
};

} // namespace brantle
