#pragma once
// Reads the windows of every regular application and keeps, between scans,
// what it knows of each: its handle, a stable window id, its window-server
// number, its signature, frame and states. A scan takes the window server's
// cheap on-screen list for all applications, decides per application what to do
// (ScanPlanner), reads through the accessibility interface only what changed,
// is dirty, forced or stale, and re-reads just the frames of tied windows that
// only moved. An unchanged application costs no accessibility call.
//
// A scan is one round for the back-off (AppBackoff::Round): how each
// application read answered, and, after a time-out, whether the window system
// itself answered (AX::pingServer). A time-out strikes its application only
// when the rest of the desk answered on time; an application that answered is
// cleared.
//
// Confined to the window list's serial scan queue: one scan at a time, and
// nothing else touches the scanner. It shares only AX's limit and counts and the
// Backoff registry, through their locks. Frames are top-left, y down.

#include "Brantle/Windows/AXWindow.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/ZOrder.h"
#include "BrantleCore/Scan/ChangeDetector.h"
#include "BrantleCore/Scan/ScanMode.h"
#include "BrantleCore/Scan/ScanStats.h"
#include "Platform/WindowServer.h"
#include "VelmorCore/Identity/NativeTabs.h"

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace brantle {

class WindowScanner {
public:
    // An application to scan: its process and its name for signatures (its
    // bundle identifier, or "pid." and the process id).
    struct App {
        base::ProcessId pid {};
        std::string bundleID;

        friend bool operator==(const App&, const App&) = default;
    };

    struct Result {
        ScannedWindows windows;
        ScanStats stats;
        // The on-screen windows front to back, as the window server listed
        // them when the scan began (the same listing the scan's change
        // detection reads).
        std::vector<ZOrder::Entry> frontToBack;
    };

    // Whether every application is read in full, whatever changed.
    enum class Force { no, yes };

    WindowScanner(WindowAccess access, platform::WindowServer& windowServer);
    WindowScanner(const WindowScanner&) = delete;
    WindowScanner& operator=(const WindowScanner&) = delete;

    // The records the scanner trusts, in the list's order: layer present and 0, a
    // process id that fits 32 bits, a number that fits 32 unsigned bits and
    // finite bounds. Everything else is skipped.
    static std::vector<CGWindowRecord> trustedRecords(const std::vector<platform::WindowServerRecord>& records);

    // One scan. `dirty` applications are read in full; `only`, when given, limits
    // the reads to those processes (the others keep what they had and are still
    // returned). Applications no longer in `apps` are forgotten.
    Result scan(const std::vector<App>& apps, Force force, const std::set<base::ProcessId>& dirty, ScanMode mode,
        const std::optional<std::set<base::ProcessId>>& only);

private:
    // The document path as cached: not read yet (none), read without a document,
    // or read with a path.
    using CachedPath = std::optional<std::optional<std::string>>;

    struct Entry {
        AXWindow window;
        std::optional<velmor::WindowSignature> signature;
        CachedPath documentPath;
        std::optional<base::Rect> frame;
        bool minimized = false;
        bool fullScreen = false;
        bool maximized = false;
        bool listed = false;
        std::optional<base::WindowNumber> number;
        std::vector<platform::ElementRef> hidden; // the other tabs of a tab group fronted by this window
        bool tabbed = false;

        explicit Entry(AXWindow window)
            : window(std::move(window))
        {
        }
    };

    // What was seen of an application at the last scan that accepted a look at it.
    struct AppMemo {
        // Always present; kept in an optional so that it can be compared with
        // the new picture without a copy.
        std::optional<ChangeDetector::AppWindows> windowServer;
        // None also once its windows were unlisted without a read: the next
        // scan that reaches it reads it in full.
        std::optional<base::Date> lastFull;
    };

    // The full read of one application; false when a call timed out meanwhile.
    bool readApp(const App& app, const ChangeDetector::AppWindows& picture, const std::vector<base::WindowId>& known);
    // Re-reads the frames of the tied windows with these numbers; false on a timeout.
    bool readFrames(const std::vector<base::WindowId>& ids, const std::set<base::WindowNumber>& numbers);
    void tie(const ChangeDetector::AppWindows& picture, const std::vector<base::WindowId>& ids);

    // What each kind of read takes of a window, in one typed read: a listed
    // window everything a signature and a record hold (and its document path
    // once), a tab group kept though unlisted its frame and states, a tied
    // window that only moved its frame and the states a move can change.
    static constexpr platform::AXWindowFields listedRead
        = { .title = true, .frame = true, .minimized = true, .fullScreen = true, .maximized = true };
    static constexpr platform::AXWindowFields keptRead
        = { .frame = true, .minimized = true, .fullScreen = true, .maximized = true };
    static constexpr platform::AXWindowFields movedRead = { .frame = true, .fullScreen = true, .maximized = true };
    // Keeps the frame and the states `fields` asked for from `read`.
    static void keep(Entry& entry, const platform::AXWindowFields& fields, const platform::AXWindowRead& read);

    std::optional<velmor::NativeTabs::Look> look(const platform::ElementRef& element);
    std::int64_t tabCount(const platform::ElementRef& element);
    // Position, then size when the position was read; none unless both were.
    std::optional<base::Rect> readFrame(const platform::ElementRef& element);
    AXWindow makeWindow(const platform::ElementRef& element, const App& app);
    bool timedOutSince(std::int64_t timeoutsBefore) const;
    void unlist(const std::vector<base::WindowId>& ids);
    void resetElementTimeouts();

    WindowAccess m_access;
    platform::WindowServer& m_windowServer;
    std::map<base::WindowId, Entry> m_entries;
    std::map<base::ProcessId, AppMemo> m_memos;
    std::uint64_t m_nextID = 1;
};

void PrintTo(WindowScanner::Force force, std::ostream* os);

} // namespace brantle
