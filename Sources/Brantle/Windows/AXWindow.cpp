/*
 * Raises, moves and identifies other applications' windows through AX, and tells the backoff when
 * an application times out. setFrame moves one window and write a batch, by the same course:
 * switch the enhanced interface off, write, switch it on again, and look once more after
 * recheckDelay. That second look writes at most once and arms no further timer, so a window that
 * insists on its own frame is not fought endlessly. The last part turns the URL in a window's
 * document attribute into a file path.
 */
#include "Brantle/Windows/AXWindow.h"

#include "BrantleCore/Restore/RestoreOutcome.h"

#include <cmath>
#include <set>
#include <string>

namespace brantle {

using platform::AXValue;

// An empty identifier counts as missing. Process 412 without one becomes "pid.412", so the result
// is never empty.
std::string bundleIdentifier(const std::optional<std::string>& bundleID, base::ProcessId pid)
{
    if (bundleID && !bundleID->empty())
        return *bundleID;
    return "pid." + std::to_string(base::raw(pid));
}

// The data is constant and shared: copies of a window point to the same block, which makes them
// cheap to pass by value and to keep in timers.
AXWindow::AXWindow(WindowAccess access, platform::ElementRef element, base::ProcessId pid, std::string bundleID)
    : m_data(std::make_shared<const Data>(Data { access, element, pid, std::move(bundleID) }))
{
}

// The access is left out of the comparison; two windows are equal when element, process and bundle
// identifier agree.
bool operator==(const AXWindow& a, const AXWindow& b)
{
    return a.element() == b.element() && a.pid() == b.pid() && a.bundleID() == b.bundleID();
}

std::ostream& operator<<(std::ostream& os, const AXWindow& window)
{
    return os << window.bundleID() << " " << window.element();
}

void PrintTo(const AXWindow::FrameResult& result, std::ostream* os)
{
    switch (result.write) {
    case AXWindow::FrameResult::Write::sent:
        *os << "sent";
        break;
    case AXWindow::FrameResult::Write::timedOut:
        *os << "timedOut";
        break;
    case AXWindow::FrameResult::Write::closed:
        *os << "closed";
        break;
    }
    *os << " at ";
    if (result.frame)
        *os << *result.frame;
    else
        *os << "?";
}

// Goes from the application to the window: frontmost flag, activation, raise, then keyboard focus.
// A timeout at any step ends the sequence, so an application that hangs is not asked again and
// again.
void AXWindow::bringToFront() const
{
    const Data& d = *m_data;
    if (d.access.backoff.isSkipped(d.pid))
        return;
    const platform::ElementRef app = d.access.ax.application(d.pid);
    if (d.access.ax.set(app, platform::AXAttribute::frontmost, true).timedOut) {
        d.access.backoff.timedOut(d.pid);
        return;
    }
    d.access.workspace.activate(d.pid);
    // raise has already told the backoff about its own timeout; reporting it here too would count
    // one silence twice.
    if (!raise())
        return;
    if (d.access.ax.set(d.element, platform::AXAttribute::focused, true).timedOut)
        d.access.backoff.timedOut(d.pid);
}

// False means that the application is being skipped or timed out. True does not prove that the
// window came forward, since refusals count as answers.
bool AXWindow::raise() const
{
    const Data& d = *m_data;
    if (d.access.backoff.isSkipped(d.pid))
        return false;
    // Any answer other than a timeout goes on: some windows refuse the action
    // yet still take the main-window flag.
    if (d.access.ax.perform(d.element, platform::AXAction::raise).timedOut) {
        d.access.backoff.timedOut(d.pid);
        return false;
    }
    if (d.access.ax.set(d.element, platform::AXAttribute::main, true).timedOut) {
        d.access.backoff.timedOut(d.pid);
        return false;
    }
    return true;
}

// A failed read gives no string, which equals neither constant, so a window that does not answer
// is not standard. The subrole is asked for only once the role fits, which saves a call for other
// elements.
bool AXWindow::isStandard() const
{
    AX& ax = m_data->access.ax;
    if (ax.string(m_data->element, platform::AXAttribute::role) != platform::ax::role::window)
        return false;
    return ax.string(m_data->element, platform::AXAttribute::subrole) == platform::ax::subrole::standardWindow;
}

std::optional<std::string> AXWindow::documentPath() const
{
    const std::optional<std::string> url = m_data->access.ax.string(m_data->element, platform::AXAttribute::document);
    return url ? filePath(*url) : std::nullopt;
}

// Returns false only when the first size write times out; a window that refuses the frame still
// gives true, and the later recheck deals with it.
bool AXWindow::setFrame(const base::Rect& rect) const
{
    const Data& d = *m_data;
    AX& ax = d.access.ax;
    platform::Accessibility& platformAX = ax.accessibility();
    const platform::ElementRef app = ax.application(d.pid);

    // Applications with the enhanced interface on (switched on by assistive
    // tools) animate a move and then refuse the size: it is off for the move.
    const bool enhanced = platformAX.hasEnhancedUserInterface()
        && ax.copy(app, platform::AXAttribute::enhancedUserInterface).value.flag().value_or(false);
    if (enhanced)
        platformAX.set(app, platform::AXAttribute::enhancedUserInterface, false);
    // Both ways out below must call this, or the application would be left with its enhanced
    // interface switched off.
    const auto restoreEnhanced = [&] {
        if (enhanced)
            platformAX.set(app, platform::AXAttribute::enhancedUserInterface, true);
    };

    // Size, position, then size again: a size that did not fit where the window
    // was may fit where it lands.
    if (ax.set(d.element, platform::AXAttribute::size, rect.size).timedOut) {
        // An application that just used up the time limit would probably do so again for the next
        // two writes, so the move ends here and no recheck is armed.
        d.access.backoff.timedOut(d.pid);
        restoreEnhanced();
        return false;
    }
    ax.set(d.element, platform::AXAttribute::position, rect.origin);
    ax.set(d.element, platform::AXAttribute::size, rect.size);
    restoreEnhanced();

    // Some applications settle a frame of their own a moment after a write.
    const AXWindow window = *this;
    // The timer holds its own copy of the window and with it the shared data, so the caller's
    // object may be gone by then.
    d.access.loop.once(ax.clock().now() + recheckDelay, 0, [window, rect] { window.recheck(rect); });
    return true;
}

std::vector<AXWindow::FrameResult> AXWindow::setFrames(std::span<const FrameChange> changes)
{
    return write(changes, Recheck::yes);
}

// Gives one result per change, in the same order, so callers can match them by index. Recheck::no
// is for the second round, which must not arm a third.
std::vector<AXWindow::FrameResult> AXWindow::write(std::span<const FrameChange> changes, Recheck recheck)
{
    if (changes.empty())
        return {};
    // The first window's access serves the whole batch, so all windows in it must belong to the
    // same set of services.
    const WindowAccess& access = changes.front().window.m_data->access;
    AX& ax = access.ax;
    platform::Accessibility& platformAX = ax.accessibility();

    // The enhanced interface is off for the move, once per application,
    // where applications may have it at all.
    std::vector<platform::ElementRef> enhanced;
    std::set<base::ProcessId> asked;
    for (const FrameChange& change : changes) {
        const base::ProcessId pid = change.window.pid();
        // The insert stands last on purpose: a change without a size must not mark its application
        // as asked, or a later resize of another of its windows would skip the question.
        if (!platformAX.hasEnhancedUserInterface() || !change.size || !asked.insert(pid).second)
            continue;
        const platform::ElementRef app = ax.application(pid);
        if (ax.copy(app, platform::AXAttribute::enhancedUserInterface).value.flag().value_or(false)) {
            platformAX.set(app, platform::AXAttribute::enhancedUserInterface, false);
            enhanced.push_back(app);
        }
    }
    std::vector<platform::AXFrameChange> writes;
    writes.reserve(changes.size());
    for (const FrameChange& change : changes)
        writes.push_back({ change.window.element(), change.origin, change.size });
    const std::vector<AX::FrameCall> calls = ax.setFrames(writes);
    // Switched back on before the results are looked at, so no timeout or closed window can keep
    // an application from getting it back.
    for (const platform::ElementRef& app : enhanced)
        platformAX.set(app, platform::AXAttribute::enhancedUserInterface, true);

    std::vector<FrameResult> moved;
    moved.reserve(changes.size());
    std::set<base::ProcessId> struck;
    std::vector<FrameChange> settling;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const FrameChange& change = changes[i];
        // Should fewer results than changes come back, the index tests keep the loop in bounds;
        // such a change is reported as sent, without a frame.
        const bool timedOut = i < calls.size() && calls[i].call.timedOut;
        // Gone before the batch ended: whatever its write did, it is nowhere now.
        const bool closed = i < calls.size() && calls[i].call.error == platform::AXError::invalidElement;
        if (closed) {
            moved.push_back({ FrameResult::Write::closed, std::nullopt });
            continue;
        }
        const std::optional<base::Rect> frame = i < calls.size() ? calls[i].frame : std::nullopt;
        moved.push_back({ timedOut ? FrameResult::Write::timedOut : FrameResult::Write::sent, frame });
        if (timedOut) {
            // One strike per application and batch: three windows of the same process timing out
            // together are one silence, not three.
            if (struck.insert(change.window.pid()).second)
                access.backoff.timedOut(change.window.pid());
            continue;
        }
        // Only a window that took its frame can settle one of its own: one
        // that refused it would only be refused again.
        if (change.size
            && RestoreOutcome::check(base::Rect(change.origin, *change.size), frame) != RestoreOutcome::refused)
            settling.push_back(change);
    }
    // Some applications settle a frame of their own a moment after a write:
    // the windows are read once, together, and written again together.
    if (recheck == Recheck::yes && !settling.empty())
        access.loop.once(
            ax.clock().now() + recheckDelay, 0, [settling = std::move(settling)] { recheckAll(settling); });
    return moved;
}

// Needs at least one change, each with a size, as it takes the first element and reads the sizes
// untested. write keeps to this by collecting only sized changes and arming the timer only when
// there are some.
void AXWindow::recheckAll(std::span<const FrameChange> changes)
{
    // Every window read once, all in one round of requests.
    std::vector<platform::ElementRef> elements;
    elements.reserve(changes.size());
    for (const FrameChange& change : changes)
        elements.push_back(change.window.element());
    AX& ax = changes.front().window.m_data->access.ax;
    const std::vector<platform::AXWindowRead> reads = ax.readWindows(elements, { .frame = true });
    std::vector<FrameChange> again;
    for (std::size_t i = 0; i < changes.size() && i < reads.size(); ++i) {
        const FrameChange& change = changes[i];
        const std::optional<base::Rect> frame = reads[i].frame();
        // A window whose frame can't be read, perhaps closed in the meantime, is left alone.
        if (!frame)
            continue;
        const base::Rect target(change.origin, *change.size);
        // A window at the nearest size its application allows stays there.
        if (needsRewrite(target, frame->origin, frame->size)
            && RestoreOutcome::check(target, *frame) == RestoreOutcome::refused)
            again.push_back(change);
    }
    // With nothing to correct the list is empty and write returns at once.
    write(again, Recheck::no);
}

// The single window's second look, armed by setFrame. It writes only if both parts could be read
// and are off, and ignores how those writes go.
void AXWindow::recheck(const base::Rect& rect) const
{
    AX& ax = m_data->access.ax;
    const std::optional<base::Point> position = ax.point(m_data->element, platform::AXAttribute::position);
    const std::optional<base::Size> size = ax.size(m_data->element, platform::AXAttribute::size);
    if (!position || !size || !needsRewrite(rect, *position, *size))
        return;
    ax.set(m_data->element, platform::AXAttribute::position, rect.origin);
    ax.set(m_data->element, platform::AXAttribute::size, rect.size);
}

bool AXWindow::needsRewrite(const base::Rect& target, base::Point position, base::Size size)
{
    // The four differences are added up, so several small ones can exceed the slack together. A
    // target of 800 x 600 at (100, 100) against 800 x 610 at (101, 98) gives 1 + 2 + 0 + 10 = 13.
    const double off = std::abs(position.x - target.minX()) + std::abs(position.y - target.minY())
        + std::abs(size.width - target.width()) + std::abs(size.height - target.height());
    return off > recheckSlack;
}

namespace {

bool isAlpha(char c)
{
    // Plain ASCII ranges, so the answer does not depend on the locale and bytes of UTF-8 sequences
    // are not letters.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The characters a URL may hold as they are (RFC 3986 unreserved and reserved).
bool isURLCharacter(char c)
{
    if (isAlpha(c) || isDigit(c))
        return true;
    // The percent sign is let through wherever it stands; whether two hex digits follow is checked
    // later, in percentDecoded.
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(c) != std::string_view::npos;
}

// Turns each %XX into one byte: "a%41" gives 4 * 16 + 1 = 65, so "aA". Bytes above 127 pass
// unchanged, which keeps escaped UTF-8 intact. One broken escape makes the whole text invalid.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "a%4" has size 3 and its sign at 1, so 1 + 2 >= 3
        // rejects it.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace

std::optional<std::string> AXWindow::filePath(std::string_view url)
{
    for (char c : url)
        if (!isURLCharacter(c))
            return std::nullopt;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(url[0]))
        return std::nullopt;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        // Schemes ignore case, so "FILE:" must match as well.
        scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    if (scheme != "file")
        return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    // Cut before decoding, so that an escaped "%23" or "%3F" stays part of the file name instead
    // of ending it.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        const std::size_t slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::optional<std::string> path = percentDecoded(rest);
    // "file://" names no document: an empty path would make unrelated windows
    // look like the same document.
    if (!path || path->empty())
        return std::nullopt;
    // Folders with and without a final slash give the same path; the root "/" keeps its only
    // character.
    if (path->size() > 1 && path->back() == '/')
        path->pop_back();
    return path;
}

} // namespace brantle
