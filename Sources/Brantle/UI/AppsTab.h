#pragma once
// The settings window's Apps tab: the applications whose windows the program
// never moves (the store's exclusions, "dontMove"). It lists them sorted by
// bundle identifier, adds a running application from a menu or installed ones
// chosen in a file dialog over desktop entries, and removes the selected one.
// Every change is one new exclusions value set on the store, which writes it
// at once; the tab keeps no copy.
//
// Child names for tests: "list" (items carry the bundle identifier in
// Qt::UserRole), "addRunning" (a button whose menu is rebuilt each time it
// opens), "chooseApp", "remove". Main thread only.

#include "Platform/Workspace.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QMenu;
class QPushButton;

namespace platform {
class Bundle;
}

namespace brantle {

class Exclusions;
class Prefs;

class AppsTab final : public QWidget {
    Q_OBJECT

public:
    // A running application the menu offers.
    struct RunningEntry {
        std::string bundleID;
        std::string name;

        friend bool operator==(const RunningEntry&, const RunningEntry&) = default;
    };

    // Asks the user for application files (desktop entries); none chosen or
    // cancelled: empty.
    using ChooseFiles = std::function<std::vector<std::string>(QWidget* parent)>;

    AppsTab(Prefs& prefs, platform::Workspace& workspace, const platform::Bundle& bundle, ChooseFiles choose,
        QWidget* parent = nullptr);

    // The menu's entries: regular applications with a bundle identifier, not
    // this program and not already listed, sorted by name (locale-aware,
    // case-insensitive; equal names keep the platform's order). This program is
    // known by its process as well as by its identifier: the desktop may list it
    // under the one its window class gives.
    static std::vector<RunningEntry> runningEntries(const std::vector<platform::RunningApp>& apps,
        const std::string& ownBundleID, base::ProcessId ownPid, const Exclusions& listed);

    // The file dialog over the installed applications' desktop entries.
    static ChooseFiles fileDialog();

    // Adds the application of each file, one store change per application.
    void addFiles(const std::vector<std::string>& paths);

private:
    void rebuildList();
    void rebuildMenu();
    void add(const std::string& bundleID);
    void removeSelected();
    void selectionChanged();

    Prefs& m_prefs;
    platform::Workspace& m_workspace;
    const platform::Bundle& m_bundle;
    ChooseFiles m_choose;
    QListWidget* m_list;
    QPushButton* m_addRunning;
    QMenu* m_runningMenu;
    QPushButton* m_chooseApp;
    QPushButton* m_remove;
};

void PrintTo(const AppsTab::RunningEntry& entry, std::ostream* os);

} // namespace brantle
