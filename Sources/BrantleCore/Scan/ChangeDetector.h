#pragma once
// What changed in one application's windows in the window server's cheap
// on-screen list since the previous scan, so that the scan can skip slow
// accessibility reads of applications whose windows stayed put. Bounds are
// screen points, top-left origin, y down.

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace brantle {

// One window of the window server's list.
struct CGWindowRecord {
    base::WindowNumber number {};
    base::ProcessId pid {};
    base::Rect bounds;
    bool onScreen = false;

    friend bool operator==(const CGWindowRecord&, const CGWindowRecord&) = default;
};

// Writes window numbers as "{5, 6}", for failure messages.
std::ostream& operator<<(std::ostream& os, const std::set<base::WindowNumber>& numbers);

// How one application's window-server windows changed since the previous scan.
class AppChange {
public:
    enum class Kind { moved, none, structure };

    // The windows whose bounds moved (and nothing else changed).
    static AppChange moved(std::set<base::WindowNumber> windows) { return { Kind::moved, std::move(windows) }; }
    static AppChange none() { return { Kind::none, {} }; }
    // Windows came or went, an on-screen flag changed, or there is no previous picture.
    static AppChange structure() { return { Kind::structure, {} }; }

    Kind kind() const { return m_kind; }
    // Empty unless the kind is `moved`.
    const std::set<base::WindowNumber>& movedWindows() const { return m_moved; }

    friend bool operator==(const AppChange&, const AppChange&) = default;
    friend std::ostream& operator<<(std::ostream& os, Kind kind);
    friend std::ostream& operator<<(std::ostream& os, const AppChange& change);

private:
    AppChange(Kind kind, std::set<base::WindowNumber> moved)
        : m_kind(kind)
        , m_moved(std::move(moved))
    {
    }

    Kind m_kind;
    std::set<base::WindowNumber> m_moved;
};

struct ChangeDetector {
    static constexpr double tolerance = 0.5; // points

    // One application's windows by window number.
    using AppWindows = std::map<base::WindowNumber, CGWindowRecord>;

    // Records grouped by process; a window number listed twice for one process
    // keeps the later record.
    static std::map<base::ProcessId, AppWindows> byApp(const std::vector<CGWindowRecord>& records);
    // Min x, min y, width and height each within `tolerance`.
    static bool same(const base::Rect& a, const base::Rect& b);
    // `old` is none when there is no previous picture of the application.
    static AppChange diff(const std::optional<AppWindows>& old, const AppWindows& current);
};

} // namespace brantle
