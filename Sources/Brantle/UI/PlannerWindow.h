#pragma once
// The planner: the floating panel in which the user gives applications homes
// before organizing. `PlannerView` is its content: the frame with its
// explanation and "Cancel"/"Organize" around the display canvas (230 points
// high) over the scrolling application list. It rebuilds the planner model
// from the organizer whenever the settings store or the organizer announces a
// change, hands the same model to the canvas and the list, and keeps the
// selected application for both; a new view starts without a selection.
//
// `PlannerWindow` owns the one panel. Every `show` puts a fresh view in it (so
// the selection, size and place start again); every closing of the panel, by
// "Cancel", "Organize", Escape or the close button, marks the planner as seen,
// and "Organize" closes the panel before the organizer moves any window.
// Main thread only.

// Qt headers first, for moc (see the planner's CMakeLists).
#include <QObject>
#include <QWidget>

#include "Brantle/UI/Planner/PlannerBinding.h"
#include "Brantle/UI/Planner/PlannerPanel.h"
#include "Platform/Signal.h"
#include "QuorvelCore/AppHomes.h"

#include <functional>
#include <memory>

namespace platform {
class Pointer;
class Screens;
} // namespace platform

namespace brantle {

class HomesAppList;
class HomesPreview;
class PlannerFrame;
class Organizer;
class Prefs;

class PlannerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int canvasHeight = 230;
    static constexpr int listMinimumHeight = 140;

    // `prefs` and `organizer` outlive the view.
    PlannerView(Prefs& prefs, Organizer& organizer, std::function<void()> organize, std::function<void()> cancel,
        QWidget* parent = nullptr);
    ~PlannerView() override;

    const Selection& selected() const { return m_selected; }
    PlannerFrame* frame() const { return m_frame; }
    HomesPreview* preview() const { return m_preview; }
    HomesAppList* list() const { return m_list; }

    // Reads the model, the loading state and whether organizing is possible anew.
    Q_SLOT void rebuild();

private:
    Binding<quorvel::AppHomes> homesBinding();
    Binding<Selection> selectionBinding();
    // After a new selection: the views read it again; the model stays.
    void refresh();

    Prefs& m_prefs;
    Organizer& m_organizer;
    Selection m_selected;
    PlannerFrame* m_frame = nullptr;
    HomesPreview* m_preview = nullptr;
    HomesAppList* m_list = nullptr;
    platform::Connection m_organizerChanged;
};

class PlannerWindow final : public QObject {
    Q_OBJECT

public:
    // The panel is made now (its window at the first `show`), placed on the
    // displays of `screens` near the pointer; both services outlive it.
    PlannerWindow(std::shared_ptr<Organizer> organizer, platform::Screens& screens, platform::Pointer& pointer,
        QObject* parent = nullptr);
    ~PlannerWindow() override;

    static constexpr QSize contentSize { 640, 600 };

    // Shows a new planner view over `Prefs::shared()` in the panel.
    void show();

    PlannerPanel& panel() { return *m_panel; }
    // The view the panel shows; none before the first `show`.
    PlannerView* view() const;

private:
    std::shared_ptr<Organizer> m_organizer;
    std::unique_ptr<PlannerPanel> m_panel;
};

} // namespace brantle
