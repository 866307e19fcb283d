// The scanner's full read of one application and the ties of its windows to
// window-server numbers.

#include "Brantle/Windows/WindowScanner.h"

#include "BrantleCore/Scan/WindowMatcher.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace brantle {

using base::WindowId;
using base::WindowNumber;
using platform::AXError;
using platform::ElementRef;
using velmor::NativeTabs;

AXWindow WindowScanner::makeWindow(const ElementRef& element, const App& app)
{
    // Applied before the window is built, so that calls made through it, such as `isStandard`,
    // come after the limit is in place.
    m_access.ax.applyLimit(element);
    return AXWindow(m_access, element, app.pid, app.bundleID);
}

// Counts the tabs of the first tab group among the element's direct children, and gives 0 when
// there is none or the children cannot be read.
std::int64_t WindowScanner::tabCount(const ElementRef& element)
{
    AX& ax = m_access.ax;
    const auto children
        = ax.copy(element, platform::AXAttribute::children).value.elements().value_or(platform::AXValue::Elements());
    // Each role is a separate call, so the search ends at the first tab group.
    const auto group = std::find_if(children.begin(), children.end(), [&](const ElementRef& child) {
        return ax.string(child, platform::AXAttribute::role) == platform::ax::role::tabGroup;
    });
    if (group == children.end())
        return 0;
    // An absent or empty tab list falls through to counting the group's radio buttons: a group
    // with no tab list but three radio buttons and one plain button gives 3.
    const auto tabs = ax.copy(*group, platform::AXAttribute::tabs).value.elements();
    if (tabs && !tabs->empty())
        return static_cast<std::int64_t>(tabs->size());
    const auto buttons
        = ax.copy(*group, platform::AXAttribute::children).value.elements().value_or(platform::AXValue::Elements());
    return std::count_if(buttons.begin(), buttons.end(), [&](const ElementRef& button) {
        return ax.string(button, platform::AXAttribute::role) == platform::ax::role::radioButton;
    });
}

std::optional<NativeTabs::Look> WindowScanner::look(const ElementRef& element)
{
    AX& ax = m_access.ax;
    // Only an invalid element counts as gone. After any other error, a time-out included, the look
    // goes on with whatever can be read.
    if (ax.copy(element, platform::AXAttribute::role).error == AXError::invalidElement)
        return std::nullopt; // gone
    NativeTabs::Look look;
    look.frame = readFrame(element);
    look.tabs = tabCount(element);
    look.minimized = ax.flag(element, platform::AXAttribute::minimized);
    return look;
}

// Lists the windows, resolves tab groups against the known entries, reads each window, and only
// then forgets the vanished ones and renews the ties. A time-out on the way ends it before
// anything known is erased.
bool WindowScanner::readApp(
    const App& app, const ChangeDetector::AppWindows& picture, const std::vector<WindowId>& known)
{
    AX& ax = m_access.ax;
    // One starting count serves the whole method, so time-outs inside `look` and `isStandard` are
    // noticed too.
    const std::int64_t timeoutsBefore = ax.counts().timeouts;
    const ElementRef appElement = ax.application(app.pid);
    const platform::AXRead windowsRead = ax.copy(appElement, platform::AXAttribute::windows);
    if (!windowsRead.ok()) {
        // Keep every window, unlisted: a quick failure still counts as a read.
        unlist(known);
        // True here lets the caller record a full read and accept the picture; only a time-out
        // makes it false.
        return !timedOutSince(timeoutsBefore);
    }
    const platform::AXValue::Elements listed = windowsRead.value.elements().value_or(platform::AXValue::Elements());

    std::vector<NativeTabs::Tracked<ElementRef>> tracked;
    for (WindowId id : known) {
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            continue;
        const Entry& entry = found->second;
        tracked.push_back(
            { .id = id, .front = entry.window.element(), .hidden = entry.hidden, .tabbed = entry.tabbed });
    }
    // Resolving may call `look`, and so the application, before any window is read below.
    const NativeTabs::Result<ElementRef> resolved
        = NativeTabs::resolve(listed, tracked, [this](const ElementRef& element) { return look(element); });

    // Taken before new entries are added, to tell windows known earlier from those first met in
    // this read.
    const std::set<WindowId> knownSet(known.begin(), known.end());
    std::vector<WindowId> seen;
    bool timedOut = false;
    for (const NativeTabs::Window<ElementRef>& window : resolved.windows) {
        // Catches a time-out during resolving or in the `isStandard` call of a window that was
        // skipped.
        if (timedOutSince(timeoutsBefore)) {
            timedOut = true;
            break;
        }
        std::optional<WindowId> id;
        if (window.id && m_entries.contains(*window.id)) {
            id = *window.id;
            Entry& entry = m_entries.at(*id);
            // Another tab came to the front: same window, new element.
            if (entry.window.element() != window.front) {
                // The id stays while what belonged to the old element goes: the path is read anew
                // and the number must be tied again.
                entry.window = makeWindow(window.front, app);
                entry.documentPath.reset();
                entry.number.reset();
            }
        } else {
            // Only a new window is asked whether it is standard, and one that is not uses up no
            // id.
            AXWindow made = makeWindow(window.front, app);
            if (!made.isStandard())
                continue;
            // Ids only count up and are not given out again: if new window 7 is dropped after a
            // time-out, the next attempt calls it 8.
            id = WindowId { m_nextID++ };
            m_entries.emplace(*id, Entry(std::move(made)));
        }

        Entry& entry = m_entries.at(*id);
        // The document path once per element; the rest every time.
        const bool knowsPath = entry.documentPath.has_value();
        platform::AXWindowFields fields = listedRead;
        fields.document = !knowsPath;
        const platform::AXWindowRead read = ax.readWindow(entry.window.element(), fields);
        // A known path is reused, even when it says there is no document; otherwise it comes from
        // this read.
        const std::optional<std::string> documentPath = knowsPath ? *entry.documentPath
            : read.document                                       ? AXWindow::filePath(*read.document)
                                                                  : std::nullopt;

        if (timedOutSince(timeoutsBefore)) {
            // A window met for the first time in this read goes: nothing of it is known.
            if (!knownSet.contains(*id))
                m_entries.erase(*id);
            timedOut = true;
            break;
        }
        entry.hidden = window.hidden;
        // Without an answer from the resolver, the earlier value stands.
        if (window.tabbed)
            entry.tabbed = *window.tabbed;
        // An empty path still fills the outer optional, so a window without a document is not
        // asked for one again.
        entry.documentPath = documentPath;
        entry.signature = velmor::WindowSignature(app.bundleID, read.title.value_or(std::string()), documentPath);
        entry.listed = true;
        keep(entry, fields, read);
        // Whatever is not in `seen` at the end is taken for closed and erased.
        seen.push_back(*id);
    }

    if (!timedOut) {
        // Tab groups kept though not listed (another desktop, minimized tabs).
        for (WindowId id : resolved.kept) {
            const auto found = m_entries.find(id);
            if (found == m_entries.end())
                continue;
            Entry& entry = found->second;
            const platform::AXWindowRead read = ax.readWindow(entry.window.element(), keptRead);
            // Leaves only the loop; the test after it sees the same rise and reports the failure.
            if (timedOutSince(timeoutsBefore))
                break;
            // Being unlisted keeps the window out of frame matching, though a number it already
            // has stays taken.
            entry.listed = false;
            keep(entry, keptRead, read);
            seen.push_back(id);
        }
    }
    // The count is tested again because the last calls may have timed out without setting the
    // flag, for instance when resolving returned no windows.
    if (timedOut || timedOutSince(timeoutsBefore)) {
        unlist(known);
        return false;
    }

    const std::set<WindowId> seenSet(seen.begin(), seen.end());
    // Safe only after a complete read. With 3, 4 and 5 known and 3, 5 and 9 seen, 4 is erased and
    // 9 stays.
    for (WindowId id : known)
        if (!seenSet.contains(id))
            m_entries.erase(id);
    // Comes last: it needs the fresh frames, and its lookups require an entry for every id in
    // `seen`.
    tie(picture, seen);
    return true;
}

// Works in three steps, each on what the one before left open: drop ties the picture contradicts,
// match frames, then ask for the window number.
void WindowScanner::tie(const ChangeDetector::AppWindows& picture, const std::vector<WindowId>& ids)
{
    // A minimized or unlisted window, or one without a frame, has nothing to compare with an
    // on-screen record.
    const auto takesPart = [](const Entry& entry) { return entry.listed && !entry.minimized && entry.frame; };

    // A tie holds while the window server's frame agrees.
    for (WindowId id : ids) {
        Entry& entry = m_entries.at(id);
        if (!entry.number)
            continue;
        const auto record = picture.find(*entry.number);
        // A number missing from the picture keeps its tie, since absence from the screen says
        // nothing against it.
        if (record != picture.end() && takesPart(entry) && !WindowMatcher::near(record->second.bounds, *entry.frame))
            entry.number.reset();
    }

    // Numbers still tied are withheld from matching: with 41, 42 and 43 in the picture and 41
    // taken, only 42 and 43 are free.
    std::set<WindowNumber> taken;
    std::unordered_map<WindowId, base::Rect> open;
    for (WindowId id : ids) {
        const Entry& entry = m_entries.at(id);
        if (entry.number)
            taken.insert(*entry.number);
        else if (takesPart(entry))
            open.emplace(id, *entry.frame);
    }
    // With no window left to tie, the platform is not asked for any number.
    if (open.empty())
        return;

    std::map<WindowNumber, base::Rect> free;
    for (const auto& [number, record] : picture)
        if (!taken.contains(number))
            free.emplace(number, record.bounds);
    for (const auto& [id, number] : WindowMatcher::match(open, free))
        m_entries.at(id).number = number;

    // What frames could not settle, the platform's window number may.
    for (WindowId id : ids) {
        Entry& entry = m_entries.at(id);
        if (!open.contains(id) || entry.number)
            continue;
        const auto result = m_access.ax.windowNumber(entry.window.element());
        // No answer, an error and number 0 all leave the window untied.
        if (!result || result->error != AXError::success || result->number == 0)
            continue;
        // Only a number from this application's own picture is accepted. A window left without one
        // makes `allTied` false at the next decision.
        if (picture.contains(WindowNumber { result->number }))
            entry.number = WindowNumber { result->number };
    }
}

} // namespace brantle
