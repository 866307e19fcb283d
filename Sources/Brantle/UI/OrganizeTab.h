#pragma once
// The settings window's Organize tab: a preview of how auto-organize divides
// the displays and where applications have homes (with "Refresh"), the ranking
// and pile-style pickers, the quit choice, the six organize shortcuts, the
// applications with windows and their homes, and the applications left out of
// auto-organize. Every control writes its setting through the settings store
// at once.
//
// The planner's model, its loading state and the refresh of its facts come
// from the organize controller through `Source`; the host calls
// `organizerChanged()` whenever the controller publishes a change. The facts
// are refreshed each time the tab comes on screen, when the ranking or the pile
// style changes to another value, after an application is left out or taken
// back, and on "Refresh". The selected application lives only in the tab, and
// a new tab starts with none.
//
// Child names for tests: "preview", "refresh", "ranking", "pileStyle",
// "quitChoice", "appList", "leftOut" (the rows, each named by its bundle
// identifier, with a "remove" button), "leaveOut" (the menu button).
// Main thread only.

#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace platform {
class Bundle;
class Workspace;
} // namespace platform

namespace brantle {

class HomesAppList;
class HomesPreview;
class Prefs;
class ShortcutRecorder;

class OrganizeTab final : public QWidget {
    Q_OBJECT

public:
    static constexpr int previewHeight = 190;

    // What the tab reads of the organize controller. Empty functions: no
    // model, not loading, nothing to refresh.
    struct Source {
        // The planner's model now; none while organizing is not possible.
        std::function<std::optional<HomesModel>()> model;
        std::function<bool()> loading;
        // Renews the facts the model is drawn from.
        std::function<void()> refreshHomes;
    };

    OrganizeTab(Prefs& prefs, platform::Workspace& workspace, const platform::Bundle& bundle,
        ShortcutRecorder& recorder, Source source, QWidget* parent = nullptr);

    // Draws the controller's current model and loading state.
    void organizerChanged();

    const Selection& selected() const { return m_selected; }
    HomesPreview* preview() const { return m_preview; }
    HomesAppList* appList() const { return m_appList; }
    QMenu* leaveOutMenu() const { return m_leaveOutMenu; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Binding<quorvel::AppHomes> homesBinding();
    Binding<Selection> selectionBinding();
    void refreshHomes();
    void redraw();
    void refreshPickers();
    void rebuildLeftOut();
    void rebuildLeaveOutMenu();
    void leaveOut(const std::string& bundleID);
    void takeBack(const std::string& bundleID);

    Prefs& m_prefs;
    platform::Workspace& m_workspace;
    const platform::Bundle& m_bundle;
    Source m_source;
    Selection m_selected;

    HomesPreview* m_preview;
    HomesAppList* m_appList;
    QComboBox* m_ranking;
    QComboBox* m_pileStyle;
    QComboBox* m_quitChoice;
    QVBoxLayout* m_leftOutRows;
    QWidget* m_leftOut;
    QPushButton* m_leaveOut;
    QMenu* m_leaveOutMenu;
    std::string m_rankingShown;
    std::string m_pileStyleShown;
};

} // namespace brantle
