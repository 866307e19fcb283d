#pragma once
// Decides per application what a window scan does with it: read all its windows
// through the accessibility interface, re-read a few frames, reuse the last
// reading, or skip it while it is backed off. Pure; `now` is an argument.

#include "BrantleCore/Scan/ChangeDetector.h"

#include "Base/Date.h"
#include "Base/Ids.h"

#include <optional>
#include <ostream>
#include <set>

namespace brantle {

class AppAction {
public:
    enum class Kind { frames, reuse, full, skip };

    // Re-read only the frames of these windows.
    static AppAction frames(std::set<base::WindowNumber> windows) { return { Kind::frames, std::move(windows) }; }
    // Keep the last reading.
    static AppAction reuse() { return { Kind::reuse, {} }; }
    // Read all its windows.
    static AppAction full() { return { Kind::full, {} }; }
    // Leave it out of this scan: it is backed off.
    static AppAction skip() { return { Kind::skip, {} }; }

    Kind kind() const { return m_kind; }
    // Empty unless the kind is `frames`.
    const std::set<base::WindowNumber>& windows() const { return m_windows; }

    friend bool operator==(const AppAction&, const AppAction&) = default;
    friend std::ostream& operator<<(std::ostream& os, Kind kind);
    friend std::ostream& operator<<(std::ostream& os, const AppAction& action);

private:
    AppAction(Kind kind, std::set<base::WindowNumber> windows)
        : m_kind(kind)
        , m_windows(std::move(windows))
    {
    }

    Kind m_kind;
    std::set<base::WindowNumber> m_windows;
};

struct ScanPlanner {
    static constexpr double fullEvery = 60; // seconds between full reads of an application

    // What the scanner knows of one application before it decides.
    struct App {
        AppChange change; // of its window-server windows since the last scan
        bool forced = false; // the scan was requested with force
        bool dirty = false; // the window watcher reported a change
        std::optional<base::Date> lastFull; // when its windows were last read in full
        std::set<base::WindowNumber> tied {}; // window numbers tied to accessibility windows
        bool allTied = true; // every accessibility window of the application is tied
        bool backedOff = false; // inside its back-off period, and this scan honours back-off

        friend bool operator==(const App&, const App&) = default;
    };

    static AppAction action(const App& app, base::Date now);
};

} // namespace brantle
