#pragma once
// The settings window's General tab: the restore mode, what happens to windows
// of a display that is gone, launch at login and the Restore Now and Save
// Layout Now shortcuts. Every change goes straight to the settings store. The
// login item's status is read when the tab is made, each time it is shown and
// after each change of the check box, so the box always shows what the
// platform reports (a refused change falls back by itself).
//
// Child names for tests: "mode", "modeHelp", "goneDisplay", "goneDisplayHelp",
// "launchAtLogin", "loginStatus", "openLoginItems".
// Main thread only.

#include "Platform/LoginItems.h"

#include <QWidget>

#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace brantle {

class Prefs;
class RestoreMode;
class GoneDisplayChoice;
class ShortcutRecorder;

class GeneralTab final : public QWidget {
    Q_OBJECT

public:
    GeneralTab(Prefs& prefs, platform::LoginItems& loginItems, ShortcutRecorder& recorder, QWidget* parent = nullptr);

    static std::string_view modeHelp(RestoreMode mode);
    static std::string_view goneDisplayTitle(GoneDisplayChoice choice);
    static std::string_view goneDisplayHelp(GoneDisplayChoice choice);
    static std::string_view loginStatusText(platform::LoginItems::Status status);
    // The check box is on while the item is enabled or waits for approval.
    static bool launchesAtLogin(platform::LoginItems::Status status);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshMode();
    void refreshGoneDisplay();
    void readLoginStatus();

    Prefs& m_prefs;
    platform::LoginItems& m_loginItems;
    platform::LoginItems::Status m_loginStatus;
    QComboBox* m_mode;
    QLabel* m_modeHelp;
    QComboBox* m_goneDisplay;
    QLabel* m_goneDisplayHelp;
    QCheckBox* m_launchAtLogin;
    QLabel* m_loginStatusText;
    QPushButton* m_openLoginItems;
};

} // namespace brantle
