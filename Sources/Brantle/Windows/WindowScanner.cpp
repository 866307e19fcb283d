/*
 * Carries a scan from the window server's list to the returned windows: the list is split by
 * process, each application gets one decision (skip, reuse, full or frames), the reads follow, and
 * the result is built from every entry held, read this time or not. Entries and memos live on
 * between scans. A new picture replaces the memo's only once its read has succeeded or needed
 * none, so after a time-out the next scan meets the same difference again. The call limit is set
 * before the first read and put back at the end.
 */
#include "Brantle/Windows/WindowScanner.h"

#include "BrantleCore/Scan/ScanPlanner.h"

#include "Base/Numbers.h"

#include <limits>

namespace brantle {

using base::ProcessId;
using base::WindowId;
using base::WindowNumber;

void PrintTo(WindowScanner::Force force, std::ostream* os)
{
    *os << (force == WindowScanner::Force::yes ? "yes" : "no");
}

// The window server is held by reference and must outlive the scanner. Entries and memos start
// empty, so the first scan compares each application with no memo.
WindowScanner::WindowScanner(WindowAccess access, platform::WindowServer& windowServer)
    : m_access(access)
    , m_windowServer(windowServer)
{
}

std::vector<CGWindowRecord> WindowScanner::trustedRecords(const std::vector<platform::WindowServerRecord>& records)
{
    std::vector<CGWindowRecord> trusted;
    trusted.reserve(records.size());
    for (const platform::WindowServerRecord& record : records) {
        // Presence is tested before the values are used, so the dereferences further down hold.
        if (record.layer != 0 || !record.pid || !record.number || !record.bounds || !record.bounds->isFinite())
            continue;
        // Ranges are checked before the narrowing casts, which would otherwise wrap: process id
        // 4294967297 would turn into 1 and pass for another process.
        if (*record.pid < std::numeric_limits<std::int32_t>::min()
            || *record.pid > std::numeric_limits<std::int32_t>::max())
            continue;
        // In the same way -1 would become window number 4294967295.
        if (*record.number < 0 || *record.number > std::numeric_limits<std::uint32_t>::max())
            continue;
        trusted.push_back(CGWindowRecord {
            .number = WindowNumber { static_cast<std::uint32_t>(*record.number) },
            .pid = ProcessId { static_cast<std::int32_t>(*record.pid) },
            .bounds = *record.bounds,
            .onScreen = true,
        });
    }
    return trusted;
}

bool WindowScanner::timedOutSince(std::int64_t timeoutsBefore) const
{
    // Callers take the time-out count before their first call and pass it here; one rise since
    // then, by whichever call, marks the whole stretch as timed out.
    return m_access.ax.counts().timeouts > timeoutsBefore;
}

void WindowScanner::unlist(const std::vector<WindowId>& ids)
{
    // Only the flag changes: frame, signature and number stay for the next read, and an id without
    // an entry is passed over.
    for (WindowId id : ids)
        if (const auto found = m_entries.find(id); found != m_entries.end())
            found->second.listed = false;
}

WindowScanner::Result WindowScanner::scan(const std::vector<App>& apps, Force force, const std::set<ProcessId>& dirty,
    ScanMode mode, const std::optional<std::set<ProcessId>>& only)
{
    AX& ax = m_access.ax;
    platform::Clock& clock = ax.clock();
    const base::Date start = clock.now();
    ax.setLimit(mode.timeout());
    // The read count runs on across scans, so this scan's share is the difference taken at the
    // end.
    const std::int64_t readsBefore = ax.counts().reads;

    Result result;
    ScanStats& stats = result.stats;
    stats.forced = force == Force::yes;
    // With `only`, the size of that set is reported, whether or not each of its processes is in
    // `apps`.
    stats.apps = static_cast<std::int64_t>(only ? only->size() : apps.size());

    const std::vector<platform::WindowServerRecord> records = m_windowServer.onScreenWindows();
    result.frontToBack = ZOrder::entries(records);
    // The stacking above takes the whole list, the comparison only the trusted records; both come
    // from one listing and so describe the same moment.
    auto picture = ChangeDetector::byApp(trustedRecords(records));
    std::set<ProcessId> alive;
    for (const App& app : apps)
        alive.insert(app.pid);
    m_access.backoff.prune(alive);

    // Each application's ids as the scan begins; reading one application
    // changes the entries of no other.
    std::map<ProcessId, std::vector<WindowId>> idsByApp;
    for (const auto& [id, entry] : m_entries)
        idsByApp[entry.window.pid()].push_back(id);

    // What each application's read is, from its picture against the last one.
    static const std::optional<ChangeDetector::AppWindows> noMemo;
    // Shared empty values let the lambdas hand out references and compare without copying when an
    // application has no memo or no windows.
    static const std::vector<WindowId> noIds;
    const auto idsOf = [&](ProcessId pid) -> const std::vector<WindowId>& {
        const auto found = idsByApp.find(pid);
        return found == idsByApp.end() ? noIds : found->second;
    };
    // Changes no state, so it can run twice per application: first to collect the moved windows,
    // then to choose the actual read.
    const auto decide = [&](const App& app, const ChangeDetector::AppWindows& appPicture, base::Date now) {
        const auto memoFound = m_memos.find(app.pid);
        const AppMemo* memo = memoFound == m_memos.end() ? nullptr : &memoFound->second;
        const std::vector<WindowId>& ids = idsOf(app.pid);
        // A set, so `allTied` needs a number of its own for every window: three windows with
        // numbers 41 and 42 give 2 against 3, false, while no windows give 0 against 0, true.
        std::set<WindowNumber> tied;
        for (WindowId id : ids)
            if (const Entry& entry = m_entries.at(id); entry.number)
                tied.insert(*entry.number);
        AppChange change = ChangeDetector::diff(memo ? memo->windowServer : noMemo, appPicture);
        const bool backedOff = mode.honorsBackoff() && m_access.backoff.isSkipped(app.pid);
        AppAction action = ScanPlanner::action(
            ScanPlanner::App {
                .change = change,
                .forced = force == Force::yes,
                .dirty = dirty.contains(app.pid),
                .lastFull = memo ? memo->lastFull : std::nullopt,
                .tied = tied,
                .allTied = tied.size() == ids.size(),
                .backedOff = backedOff,
            },
            now);
        return std::pair(std::move(change), std::move(action));
    };
    // The frames the applications' reads will take again are asked for at
    // once (a display change moves every window): each read then finds its own.
    {
        static const ChangeDetector::AppWindows noPicture;
        std::vector<platform::ElementRef> moved;
        for (const App& app : apps) {
            if (only && !only->contains(app.pid))
                continue;
            const auto found = picture.find(app.pid);
            // The picture is only looked at here and stays in the map, because the read loop still
            // has to take it out.
            const auto [change, action] = decide(app, found == picture.end() ? noPicture : found->second, clock.now());
            if (action.kind() != AppAction::Kind::frames)
                continue;
            for (WindowId id : idsOf(app.pid)) {
                const Entry& entry = m_entries.at(id);
                if (entry.number && action.windows().contains(*entry.number))
                    moved.push_back(entry.window.element());
            }
        }
        // The selection and the fields must match those of `readFrames`, or the reads prepared
        // here would not be the ones it asks for.
        ax.prepareWindowReads(moved, movedRead);
    }

    // How each application read in this scan answered; the back-off judges
    // the time-outs once every read is in.
    AppBackoff::Round round { .strikes = mode.backsOffTimeouts() ? AppBackoff::Strikes::yes : AppBackoff::Strikes::no };
    for (const App& app : apps) {
        if (only && !only->contains(app.pid))
            continue;
        // Taken before the read and stored as `lastFull`, so the age of a full read counts from
        // its start, not from its end.
        const base::Date now = clock.now();
        // Each application's picture is used once: it moves into the memo.
        ChangeDetector::AppWindows appPicture;
        // An application with nothing on screen has no node and goes on with an empty picture.
        if (auto node = picture.extract(app.pid))
            appPicture = std::move(node.mapped());
        const std::vector<WindowId>& ids = idsOf(app.pid);
        const auto [change, action] = decide(app, appPicture, now);

        // Moves the picture away, so it may run once per application. It leaves `lastFull` alone:
        // re-reading frames does not put off the next full read.
        const auto acceptPicture = [&] { m_memos[app.pid].windowServer = std::move(appPicture); };
        // A rise in this count during the read marks the answer as late, though it did arrive.
        const std::int64_t lateBefore = ax.counts().late;
        const auto answered = [&] {
            round.apps[app.pid] = ax.counts().late > lateBefore ? AppBackoff::Reply::late : AppBackoff::Reply::onTime;
        };
        // Leaves the memo untouched, which keeps the change visible to the next scan.
        const auto timedOut = [&] {
            round.apps[app.pid] = AppBackoff::Reply::timedOut;
            ++stats.timedOut;
            stats.slowApps.push_back(app.bundleID);
            stats.slowPIDs.insert(app.pid);
        };

        switch (action.kind()) {
        case AppAction::Kind::skip:
            // Nothing was asked, so the application gets no reply in the round, and its memo keeps
            // the old picture.
            ++stats.backedOff;
            // Its windows may have gone to another desktop; without a read, say so,
            // and read it in full once it answers again: only a full read lists a
            // window again.
            if (change.kind() != AppChange::Kind::none) {
                unlist(ids);
                if (const auto found = m_memos.find(app.pid); found != m_memos.end())
                    found->second.lastFull.reset();
            }
            break;
        case AppAction::Kind::reuse:
            acceptPicture();
            break;
        case AppAction::Kind::full:
            ++stats.fullApps;
            // `readApp` still needs the picture for its ties, so it moves into the memo only
            // afterwards.
            if (readApp(app, appPicture, ids)) {
                m_memos[app.pid] = AppMemo { .windowServer = std::move(appPicture), .lastFull = now };
                answered();
            } else {
                timedOut();
            }
            break;
        case AppAction::Kind::frames:
            if (readFrames(ids, action.windows())) {
                acceptPicture();
                answered();
            } else {
                timedOut();
            }
            break;
        }
    }
    // The window system is asked only after a time-out: when it is slow too,
    // the time-out was not the application's (AppBackoff::verdict).
    if (round.strikes == AppBackoff::Strikes::yes && stats.timedOut > 0)
        round.server = ax.pingServer();
    // Comes after the loop and the ping, since one application's time-out is judged by how the
    // others and the window system answered.
    m_access.backoff.roundEnded(round);

    // Forget the applications that are gone (also in a scan limited by `only`).
    std::erase_if(m_entries, [&](const auto& item) { return !alive.contains(item.second.window.pid()); });
    // `alive` comes from `apps`, not from `only`, so an application merely left out of a limited
    // scan keeps its memo.
    std::erase_if(m_memos, [&](const auto& item) { return !alive.contains(item.first); });

    for (const auto& [id, entry] : m_entries) {
        // An entry without a signature gets one from its title alone, with no document path. It is
        // not stored in the entry, and the title read still counts in `axReads` below.
        velmor::WindowSignature signature = entry.signature
            ? *entry.signature
            : velmor::WindowSignature(entry.window.bundleID(),
                ax.string(entry.window.element(), platform::AXAttribute::title).value_or(std::string()), std::nullopt);
        // Unlisted windows are returned too; callers tell them apart by `listed`.
        result.windows.emplace(id,
            ScannedWindow {
                .id = id,
                .window = entry.window,
                .signature = std::move(signature),
                .frame = entry.frame,
                .minimized = entry.minimized,
                .fullScreen = entry.fullScreen,
                .maximized = entry.maximized,
                .listed = entry.listed,
            });
    }
    stats.windows = static_cast<std::int64_t>(result.windows.size());
    stats.axReads = ax.counts().reads - readsBefore;
    // Seconds become whole milliseconds, 0.25 giving 250; a value that does not convert is
    // reported as 0.
    stats.milliseconds = base::toInteger<std::int64_t>((clock.now() - start) * 1000).value_or(0);

    // The limit is shared through AX, so this scan's timeout must not stay behind for later calls.
    ax.setLimit(ScanTiming::normal);
    // Elements are also given a limit one by one (see `makeWindow`), which setting the general
    // limit does not cover; after a patient baseline scan they are put back individually.
    if (mode.kind() == ScanMode::Kind::baseline)
        resetElementTimeouts();
    return result;
}

// Stops at the first time-out. Windows handled before it keep their new frames, but the caller
// then does not accept the picture, so the move is seen again.
bool WindowScanner::readFrames(const std::vector<WindowId>& ids, const std::set<WindowNumber>& numbers)
{
    AX& ax = m_access.ax;
    const std::int64_t timeoutsBefore = ax.counts().timeouts;
    for (WindowId id : ids) {
        Entry& entry = m_entries.at(id);
        if (!entry.number || !numbers.contains(*entry.number))
            continue;
        const platform::AXWindowRead read = ax.readWindow(entry.window.element(), movedRead);
        // Checked before `keep`, because a read that timed out would clear the frame and turn
        // unread flags off.
        if (timedOutSince(timeoutsBefore))
            return false;
        keep(entry, movedRead, read);
    }
    return true;
}

std::optional<base::Rect> WindowScanner::readFrame(const platform::ElementRef& element)
{
    return m_access.ax.readWindow(element, { .frame = true }).frame();
}

// Fields not asked for keep their old value: after a `movedRead` a minimized window still counts
// as minimized. A frame that was asked for but not read becomes none, so an outdated one is not
// kept.
void WindowScanner::keep(Entry& entry, const platform::AXWindowFields& fields, const platform::AXWindowRead& read)
{
    // A flag that could not be read counts as off.
    if (fields.frame)
        entry.frame = read.frame();
    if (fields.minimized)
        entry.minimized = read.minimized.value_or(false);
    if (fields.fullScreen)
        entry.fullScreen = read.fullScreen.value_or(false);
    if (fields.maximized)
        entry.maximized = read.maximized.value_or(false);
}

void WindowScanner::resetElementTimeouts()
{
    for (const auto& [id, entry] : m_entries) {
        m_access.ax.applyLimit(entry.window.element(), ScanTiming::normal);
        // Hidden tabs are held as bare elements outside any entry's window, and one of them may
        // come to the front later.
        for (const platform::ElementRef& tab : entry.hidden)
            m_access.ax.applyLimit(tab, ScanTiming::normal);
    }
}

} // namespace brantle
