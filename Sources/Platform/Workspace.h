#pragma once
// Running and installed applications and the desktop's own events, the
// virtual-desktop change included. Main thread only, except
// `runningApplications` and `ownPid`, which the scan queue also calls.
//
// A bundle identifier is the application's desktop-file id where one is known,
// else its window class; an application without either has none (callers then
// use "pid." and the process id).

#include "Platform/Signal.h"

#include "Base/Ids.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

enum class ActivationPolicy {
    regular, // shows ordinary windows the user works with
    accessory, // only panels, menus, tray icons
    prohibited, // no user interface
};

void PrintTo(ActivationPolicy policy, std::ostream* os);

struct RunningApp {
    base::ProcessId pid {};
    std::optional<std::string> bundleID;
    std::optional<std::string> localizedName;
    ActivationPolicy policy = ActivationPolicy::regular;
    bool terminated = false;

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// An application installed on this machine, found by its bundle identifier.
struct InstalledApp {
    std::string bundleID;
    std::string path; // its desktop entry (or program) file
    std::string displayName; // localized for the current language
    std::string iconName; // an icon-theme name or an icon file path; empty when none

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // In a stable order (launch order where the platform knows it).
    virtual std::vector<RunningApp> runningApplications() = 0;
    virtual std::optional<RunningApp> frontmostApplication() = 0;
    // Brings the application forward; false when it could not.
    virtual bool activate(base::ProcessId pid) = 0;
    virtual base::ProcessId ownPid() = 0;

    virtual std::optional<InstalledApp> installedApplication(const std::string& bundleID) = 0;
    // The application a desktop entry (or program) file describes.
    virtual std::optional<InstalledApp> installedApplicationAt(const std::string& path) = 0;

    Signal<const RunningApp&> didLaunch;
    Signal<const RunningApp&> didTerminate;
    // The current virtual desktop changed.
    Signal<> activeSpaceDidChange;
};

} // namespace platform
