/*
 * Answers accessibility calls from the state of a World, in simulated time. A single call goes
 * through enter, which uses look to find the element and price the call, then moves the clock; on
 * success a read or write helper for the application, window or tab child does the work, and
 * record journals the outcome. setFrames calls look directly, so that a whole batch shares one
 * wait. Knobs on applications and windows make calls fail, hang, clamp or land late. Observers
 * register with the World and hear notifications through its loop.
 */
#include "Platform/Sim/SimWorld.h"

#include "Platform/AnswerWait.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace platform::sim {

namespace {

// What an element stands for in the world.
struct Target {
    // After a successful look, a null app means the system-wide element, a null window means the
    // application itself, and child is set only together with window. After an error the fields
    // may be partly filled, so callers test the error first.
    AppState* app = nullptr;
    WindowState* window = nullptr;
    std::optional<std::uint64_t> child; // 0: the tab group; k: its k-th tab button
};

// Only the front window of a group shows the tab bar; a window behind it counts 0 tabs, like one
// without a group.
std::size_t tabCount(World& world, const WindowState& window)
{
    const TabGroup* group = world.groupOf(window);
    return group && group->front == window.id ? group->tabs.size() : 0;
}

// How an element answers a call, and how long the call takes.
struct Entry {
    AXError error = AXError::success;
    double seconds = 0;
};

// Finds the element and tells how the call goes. Success means the
// application answers; the attribute itself is looked at afterwards.
Entry look(World& world, const ElementRef& element, Target& target, Answer extra = Answer::normally)
{
    if (!world.trusted)
        return { AXError::other }; // access is off: every call is refused
    if (element.kind == ElementRef::Kind::systemWide) {
        // Only a limit above 0 cuts a call off, and a latency equal to it already does. With a
        // limit of 1.5 and a latency of 2 the call fails after 1.5 seconds; with a latency of 1 it
        // succeeds after 1.
        const double limit = world.messagingTimeout(element);
        if (limit > 0 && world.serverLatency >= limit)
            return { AXError::cannotComplete, limit };
        return { AXError::success, world.serverLatency };
    }
    target.app = world.liveApp(element.pid);
    if (!target.app)
        return { AXError::invalidElement };
    if (element.kind == ElementRef::Kind::window || element.kind == ElementRef::Kind::child) {
        // A child's id holds the window id above the low childBits bits and the child's number in
        // those bits, so the shift gives the window and the mask below gives the number.
        const std::uint64_t windowId = element.kind == ElementRef::Kind::window ? element.id : element.id >> childBits;
        target.window = world.findWindow(SimWindowId { windowId });
        // The window must also belong to the process the element names, or the element is treated
        // as gone.
        if (!target.window || target.window->pid != element.pid)
            return { AXError::invalidElement };
        if (element.kind == ElementRef::Kind::child) {
            target.child = element.id & ((std::uint64_t { 1 } << childBits) - 1);
            const std::size_t tabs = tabCount(world, *target.window);
            // Numbers run from 0 to the tab count: with 3 tabs, 3 is the last button and 4 is
            // invalid. With fewer than two tabs there is no tab bar and so no child at all.
            // readChild relies on this check when it dereferences the group and indexes its tabs.
            if (tabs < 2 || *target.child > tabs)
                return { AXError::invalidElement };
        }
    }
    // The window's own answer, when set, replaces the application's, even if it is `normally`. The
    // caller's extra answer counts only when that choice comes out as normal.
    Answer answer
        = target.window && target.window->knobs.answer ? *target.window->knobs.answer : target.app->knobs.answer;
    if (answer == Answer::normally)
        answer = extra;
    const double limit = world.messagingTimeout(element);
    // Every call waits for the window system first, then for the application.
    const double latency = world.serverLatency + target.app->knobs.latency;
    // A hanging or too slow call costs the limit, while one that fails quickly costs only the
    // latency, though both report cannotComplete. A server latency of 0.25 plus an application
    // latency of 1 against a limit of 1 fails after 1 second.
    if (answer == Answer::hangs || (limit > 0 && latency >= limit))
        return { AXError::cannotComplete, limit };
    return { answer == Answer::failsQuickly ? AXError::cannotComplete : AXError::success, latency };
}

// Finds the element and lets the call take its time.
AXError enter(World& world, const ElementRef& element, Target& target, Answer extra = Answer::normally)
{
    const Entry entry = look(world, element, target, extra);
    world.clock.advance(entry.seconds);
    return entry.error;
}

// A success may be empty: value({}) says that the attribute exists but holds nothing now, which
// callers can tell from a failure by the error.
AXRead value(AXValue v)
{
    return AXRead { std::move(v), AXError::success };
}
AXRead failure(AXError error)
{
    return AXRead { {}, error };
}

ElementRef windowElement(const WindowState& window)
{
    return ElementRef::window(window.pid, raw(window.id));
}

AXRead readApp(World& world, AppState& app, AXAttribute attribute)
{
    const base::ProcessId pid = app.info.pid;
    // A focused or main window that is gone or not listed reads as an empty success. This is the
    // same filter the windows attribute uses, so an application never names a window here that its
    // list leaves out.
    auto listedWindow = [&](const std::optional<SimWindowId>& id) -> AXRead {
        const WindowState* window = id ? world.findWindow(*id) : nullptr;
        if (!window || !world.isListed(*window))
            return value({});
        return value(windowElement(*window));
    };
    switch (attribute) {
    case AXAttribute::role:
        return value(ax::role::application);
    case AXAttribute::title:
        return app.info.name ? value(*app.info.name) : value({});
    case AXAttribute::windows: {
        AXValue::Elements elements;
        // The lookup with at throws for an unknown id, so appWindows must give only ids that are
        // still keys of world.windows.
        for (SimWindowId id : world.appWindows(pid)) {
            if (world.isListed(world.windows.at(id)))
                elements.push_back(ElementRef::window(pid, raw(id)));
        }
        return value(std::move(elements));
    }
    case AXAttribute::frontmost:
        return value(world.frontmost == pid);
    case AXAttribute::focusedWindow:
        return listedWindow(app.focusedWindow);
    case AXAttribute::mainWindow:
        return listedWindow(app.mainWindow);
    case AXAttribute::enhancedUserInterface:
        // Needs both the world's switch and a value in the application's knob. writeApp tests the
        // same pair, so the attribute is readable exactly when it is writable.
        if (!world.enhancedUserInterface || !app.knobs.enhancedUserInterface)
            return failure(AXError::attributeUnsupported);
        return value(*app.knobs.enhancedUserInterface);
    default:
        return failure(AXError::attributeUnsupported);
    }
}

AXRead readWindowAttribute(World& world, AppState& app, WindowState& window, AXAttribute attribute)
{
    switch (attribute) {
    case AXAttribute::role:
        return value(window.role);
    case AXAttribute::subrole:
        return value(window.subrole);
    case AXAttribute::title:
        return value(window.title);
    case AXAttribute::position:
        return value(window.frame.origin);
    case AXAttribute::size:
        return value(window.frame.size);
    case AXAttribute::minimized:
        return value(window.minimized);
    case AXAttribute::fullScreen:
        return value(window.fullScreen);
    case AXAttribute::maximized:
        return value(window.maximized);
    case AXAttribute::document:
        return window.document ? value(*window.document) : value({});
    case AXAttribute::main:
        // Main and focused are not stored in the window but compared with the ids its application
        // holds, so making one window main turns the others' answer to false.
        return value(app.mainWindow == window.id);
    case AXAttribute::focused:
        return value(app.focusedWindow == window.id);
    case AXAttribute::children: {
        AXValue::Elements children;
        // Lists the tab group alone; the buttons are found by reading the group's own children.
        if (tabCount(world, window) >= 2)
            children.push_back(ElementRef::child(window.pid, childId(window.id, 0)));
        return value(std::move(children));
    }
    default:
        return failure(AXError::attributeUnsupported);
    }
}

// The tab group of a window's tab bar (child 0) and its tab buttons (1...n).
AXRead readChild(World& world, WindowState& window, std::uint64_t child, AXAttribute attribute)
{
    // Dereferenced without a check because look accepts a child only when its window fronts a
    // group of at least two tabs.
    const TabGroup& group = *world.groupOf(window);
    auto buttons = [&] {
        AXValue::Elements elements;
        // Counts from 1 because child 0 is the group itself.
        for (std::uint64_t k = 1; k <= group.tabs.size(); ++k)
            elements.push_back(ElementRef::child(window.pid, childId(window.id, k)));
        return elements;
    };
    if (child == 0) {
        switch (attribute) {
        case AXAttribute::role:
            return value(ax::role::tabGroup);
        case AXAttribute::children:
            return value(buttons());
        case AXAttribute::tabs:
            // The buttons are listed under children in either style; this style offers them under
            // the tabs attribute as well.
            if (group.style == TabStyle::tabsAttribute)
                return value(buttons());
            return failure(AXError::attributeUnsupported);
        default:
            return failure(AXError::attributeUnsupported);
        }
    }
    switch (attribute) {
    case AXAttribute::role:
        return value(ax::role::radioButton);
    case AXAttribute::title:
        // Button k stands for tabs[k - 1], so button 1 shows the title of the window with the
        // first id in the group.
        return value(world.windows.at(group.tabs[child - 1]).title);
    default:
        return failure(AXError::attributeUnsupported);
    }
}

bool isFinite(base::Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The application moves the window again a while after our write, when a test asked it to.
void armMovesAgain(World& world, WindowState& window)
{
    if (!window.knobs.movesAgain)
        return;
    // The exchange empties the knob, so one setting gives one later move. When setFrames writes
    // size, position and size, only the first write schedules it.
    const MovesAgain again = *std::exchange(window.knobs.movesAgain, std::nullopt);
    // Holds the window's id instead of a reference, as the window may be removed before the event
    // runs. The move goes straight to setFrame, so the shift, size bounds and refusals of a
    // written change do not apply to it.
    world.loop.scheduleWorldEvent(world.clock.now() + again.after, [&world, id = window.id, to = again.to] {
        if (WindowState* moved = world.findWindow(id))
            world.setFrame(*moved, to);
    });
}

void maximizeLate(World& world, WindowState& window, const MaximizesLate& late)
{
    // The in-between frame shows at once while the window still reads as not maximized; the flag
    // and the final frame arrive together after `late.after`. The event keeps its own copy of
    // `late`, because the parameter refers to a knob inside the window, which may be gone by then.
    world.setFrame(window, late.between);
    world.loop.scheduleWorldEvent(world.clock.now() + late.after, [&world, id = window.id, late] {
        if (WindowState* found = world.findWindow(id)) {
            found->maximized = true;
            world.setFrame(*found, late.maximized);
        }
    });
}

AXError writePosition(World& world, WindowState& window, const AXValue& v)
{
    const auto point = v.point();
    if (!point || !isFinite(*point))
        return AXError::other;
    // Armed before the checks below, so even a write the window ignores sets off the later move. A
    // malformed value has already returned and arms nothing.
    armMovesAgain(world, window);
    // A full-screen window stays where it is; a maximized one is no longer.
    if (!window.fullScreen && !window.knobs.refusesPosition) {
        window.maximized = false;
        // The offset between the place asked for and the place taken: with a shift of (0, 20), a
        // request for (100, 50) lands at (100, 70).
        const base::Point shifted = window.knobs.shifted;
        world.setFrame(
            window, base::Rect(base::Point { point->x + shifted.x, point->y + shifted.y }, window.frame.size));
    }
    // Success says that the application took the write, not that the window moved: a full-screen
    // or refusing window gives it too. The caller has to read the frame back to learn where the
    // window is.
    return AXError::success;
}

AXError writeSize(World& world, WindowState& window, const AXValue& v)
{
    const auto size = v.size();
    // Zero is an accepted size; negative, infinite and NaN values are refused before anything
    // changes.
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height) || size->width < 0 || size->height < 0)
        return AXError::other;
    armMovesAgain(world, window);
    if (window.fullScreen || window.knobs.refusesSize)
        return AXError::success;
    // The upper bound is applied last and wins over the lower one: a width of 100 with a minimum
    // of 200 and a maximum of 150 ends at 150.
    base::Size clamped = *size;
    if (const auto& least = window.knobs.minSize) {
        clamped.width = std::max(clamped.width, least->width);
        clamped.height = std::max(clamped.height, least->height);
    }
    if (const auto& most = window.knobs.maxSize) {
        clamped.width = std::min(clamped.width, most->width);
        clamped.height = std::min(clamped.height, most->height);
    }
    window.maximized = false;
    world.setFrame(window, base::Rect(window.frame.origin, clamped));
    return AXError::success;
}

// A flag of the window's own, or of its application's about the window.
AXError writeFlag(World& world, AppState& app, WindowState& window, AXAttribute attribute, bool flag)
{
    switch (attribute) {
    case AXAttribute::minimized:
        world.setMinimized(window, flag);
        break;
    case AXAttribute::fullScreen:
        // Changes the flag and leaves the frame as it was. While the flag is set, position and
        // size writes succeed without effect.
        window.fullScreen = flag;
        break;
    case AXAttribute::maximized:
        // Only the step from not maximized to maximized can be late. Clearing the flag, or setting
        // it again, takes effect at once and keeps the frame.
        if (flag && !window.maximized && window.knobs.maximizesLate)
            maximizeLate(world, window, *window.knobs.maximizesLate);
        else
            window.maximized = flag;
        break;
    case AXAttribute::main:
        // Writing false succeeds but changes nothing, here and for focused below: a window gives
        // up the role only when the application's id is set to something else.
        if (flag)
            app.mainWindow = window.id;
        break;
    // Stands for focused only because writeWindow passes on no other attribute. A new flag added
    // there needs its own case here, or it would move the focus.
    default: // focused
        if (flag)
            app.focusedWindow = window.id;
        break;
    }
    return AXError::success;
}

AXError writeWindow(World& world, AppState& app, WindowState& window, AXAttribute attribute, const AXValue& v)
{
    switch (attribute) {
    case AXAttribute::position:
        return writePosition(world, window, v);
    case AXAttribute::size:
        return writeSize(world, window, v);
    case AXAttribute::minimized:
    case AXAttribute::main:
    case AXAttribute::focused:
    case AXAttribute::fullScreen:
    case AXAttribute::maximized: {
        const auto flag = v.flag();
        // A value that is not a flag is refused before the window is touched.
        return flag ? writeFlag(world, app, window, attribute, *flag) : AXError::other;
    }
    case AXAttribute::role:
    case AXAttribute::subrole:
    case AXAttribute::title:
    case AXAttribute::document:
    case AXAttribute::children:
        return AXError::other; // not settable
    // Reached by attributes that readWindowAttribute does not support either; those that can be
    // read but not written are refused above with a different error.
    default:
        return AXError::attributeUnsupported;
    }
}

AXError writeApp(World& world, AppState& app, AXAttribute attribute, const AXValue& v)
{
    const auto flag = v.flag();
    // The flag was taken out once above but is tested in each case, so an unsupported attribute is
    // reported as such even when the value has the wrong type.
    switch (attribute) {
    case AXAttribute::frontmost:
        if (!flag)
            return AXError::other;
        // Writing false is accepted and leaves the frontmost application in place.
        if (*flag)
            world.frontmost = app.info.pid;
        return AXError::success;
    case AXAttribute::enhancedUserInterface:
        if (!world.enhancedUserInterface || !app.knobs.enhancedUserInterface)
            return AXError::attributeUnsupported;
        if (!flag)
            return AXError::other;
        app.knobs.enhancedUserInterface = *flag;
        return AXError::success;
    case AXAttribute::role:
    case AXAttribute::title:
    case AXAttribute::windows:
        return AXError::other;
    default:
        return AXError::attributeUnsupported;
    }
}

void record(
    World& world, AXCall::Kind kind, const ElementRef& element, AXCallName name, const AXValue& v, AXError result)
{
    // Callers pass failed calls too. For a read the value is left empty, so the journal tells what
    // was asked and how it ended, not what came back.
    if (world.journaling)
        world.journal.push_back(AXCall { kind, element, name, v, result });
}

// A frame change its window manager answers late: the writes as they would
// have gone at once, if the window and its application are still there.
void applyFrameChange(World& world, const AXFrameChange& change)
{
    // Both are looked up afresh, since either may have gone between the sending of the change and
    // its answer.
    AppState* app = world.liveApp(change.window.pid);
    WindowState* window = world.findWindow(SimWindowId { change.window.id });
    if (!app || !window || window->pid != change.window.pid)
        return;
    // Repeats the order of setFrames: size, position, size. The errors are dropped and nothing is
    // journaled, because setFrames recorded these writes when it sent them. The unsupported
    // attributes are tested here because this path does not pass through its checks.
    if (change.size && !app->knobs.unsupported.contains(AXAttribute::size))
        writeWindow(world, *app, *window, AXAttribute::size, *change.size);
    if (!app->knobs.unsupported.contains(AXAttribute::position))
        writeWindow(world, *app, *window, AXAttribute::position, change.position);
    if (change.size && !app->knobs.unsupported.contains(AXAttribute::size))
        writeWindow(world, *app, *window, AXAttribute::size, *change.size);
}

} // namespace

AXRead SimAccessibility::copy(const ElementRef& element, AXAttribute attribute)
{
    Target target;
    AXRead read { {}, enter(m_world, element, target) };
    const double limit = m_world.messagingTimeout(element);
    // When the window system alone used up the limit, the flag makes the next pingServer fail as
    // well, even one with a longer limit of its own.
    if (read.error == AXError::cannotComplete && limit > 0 && m_world.serverLatency >= limit)
        m_world.serverHeld = true;
    if (read.ok()) {
        // A successful look without an application means the system-wide element, which offers
        // only its role and the focused application. With no live frontmost application the latter
        // is an empty success.
        if (!target.app) {
            if (attribute == AXAttribute::role)
                read = value(ax::role::systemWide);
            else if (attribute == AXAttribute::focusedApplication)
                read = m_world.frontmost && m_world.liveApp(*m_world.frontmost)
                    ? value(ElementRef::application(*m_world.frontmost))
                    : value({});
            else
                read = failure(AXError::attributeUnsupported);
        } else if (target.app->knobs.unsupported.contains(attribute)) {
            // The application's unsupported set is tested first, so it hides an attribute on the
            // application, its windows and their tab children alike.
            read = failure(AXError::attributeUnsupported);
        } else if (target.child) {
            read = readChild(m_world, *target.window, *target.child, attribute);
        } else if (target.window) {
            read = readWindowAttribute(m_world, *target.app, *target.window, attribute);
        } else {
            read = readApp(m_world, *target.app, attribute);
        }
    }
    record(m_world, AXCall::Kind::copy, element, attribute, {}, read.error);
    return read;
}

AXWindowRead SimAccessibility::readWindow(const ElementRef& window, const AXWindowFields& fields)
{
    AXWindowRead read;
    // Each field is a full copy call with its own latency and journal entry, and a failed one does
    // not stop those after it.
    auto take = [&](AXAttribute attribute) {
        AXRead one = copy(window, attribute);
        // cannotComplete replaces any earlier error, and invalidElement is noted only when nothing
        // was noted before. Other errors, such as an unsupported attribute, just leave the field
        // empty. So invalidElement followed by cannotComplete ends as cannotComplete.
        if (one.error == AXError::cannotComplete
            || (one.error == AXError::invalidElement && read.error == AXError::success))
            read.error = one.error;
        return std::move(one.value);
    };
    if (fields.document)
        read.document = take(AXAttribute::document).string();
    if (fields.title)
        read.title = take(AXAttribute::title).string();
    if (fields.frame) {
        read.position = take(AXAttribute::position).point();
        // The size is asked for only once a position is there, which saves a call when half a
        // frame would be of no use. If the size then fails, the position stands alone.
        if (read.position)
            read.size = take(AXAttribute::size).size();
    }
    if (fields.minimized)
        read.minimized = take(AXAttribute::minimized).flag();
    if (fields.fullScreen)
        read.fullScreen = take(AXAttribute::fullScreen).flag();
    if (fields.maximized)
        read.maximized = take(AXAttribute::maximized).flag();
    return read;
}

AXError SimAccessibility::set(const ElementRef& element, AXAttribute attribute, const AXValue& v)
{
    Target target;
    AXError error = enter(m_world, element, target);
    if (error == AXError::success) {
        // The system-wide element and the tab children take no writes at all.
        if (!target.app || target.child || target.app->knobs.unsupported.contains(attribute))
            error = AXError::attributeUnsupported;
        else if (target.window)
            error = writeWindow(m_world, *target.app, *target.window, attribute, v);
        else
            error = writeApp(m_world, *target.app, attribute, v);
    }
    record(m_world, AXCall::Kind::set, element, attribute, v, error);
    return error;
}

std::vector<AXFrameResult> SimAccessibility::setFrames(std::span<const AXFrameChange> changes)
{
    // Every write goes out before any answer comes back.
    std::vector<AXFrameResult> results;
    results.reserve(changes.size());
    double longest = 0;
    // The writes a late window manager answers later, by when it answers them.
    std::multimap<double, AXFrameChange> late;
    for (const AXFrameChange& change : changes) {
        Target target;
        // Uses look instead of enter so that the clock stands still while the batch is sent. The
        // calls overlap: costs of 0.1, 0.5 and 0.2 seconds move it by 0.5 below, not by 0.8.
        const Entry entry = look(m_world, change.window, target);
        longest = std::max(longest, entry.seconds);
        // The window is removed before the notification is sent, and none of its writes reaches
        // the journal. Its invalidElement result also makes the last loop pass it over.
        if (entry.error == AXError::success && target.window && !target.child && target.window->knobs.goesWhenWritten) {
            // Gone before its write lands: it fails alone.
            m_world.removeWindow(target.window->id);
            m_world.notify(change.window.pid, change.window, ax::notification::uiElementDestroyed);
            results.push_back({ AXError::invalidElement, std::nullopt });
            continue;
        }
        // Stays 0 when the element cannot take the change, so that write reports the error at once
        // and nothing is queued as late.
        const double answersAfter
            = entry.error == AXError::success && target.window && !target.child ? target.window->knobs.answersAfter : 0;
        auto write = [&](AXAttribute attribute, const AXValue& v) {
            AXError error = entry.error;
            if (error == AXError::success) {
                if (!target.app || !target.window || target.child || target.app->knobs.unsupported.contains(attribute))
                    error = AXError::attributeUnsupported;
                else if (answersAfter <= 0)
                    error = writeWindow(m_world, *target.app, *target.window, attribute, v);
            }
            record(m_world, AXCall::Kind::set, change.window, attribute, v, error);
            return error;
        };
        AXError first = AXError::success;
        // Keeps the earliest error of the writes. The remaining ones still go out, so a refused
        // size does not hold back the position.
        auto note = [&](AXError error) {
            if (first == AXError::success)
                first = error;
        };
        if (change.size)
            note(write(AXAttribute::size, *change.size));
        note(write(AXAttribute::position, change.position));
        if (change.size)
            note(write(AXAttribute::size, *change.size));
        if (answersAfter > 0)
            late.emplace(answersAfter, change); // sent now, applied when the window manager gets to it
        results.push_back({ first, std::nullopt });
    }
    // Taken before the clock moves, so that late answers count from the sending. Sent at 10 with a
    // longest call of 0.5, an answer due after 2 seconds comes at 12, not at 12.5.
    const base::Date start = m_world.clock.now();
    m_world.clock.advance(longest);

    // The batch waits for the late answers as long as they keep coming; the
    // rest land after it.
    AnswerWait wait(0, late.size());
    // The multimap yields the shortest delay first and keeps the batch order for equal delays, so
    // changes are applied in the order their answers arrive.
    for (auto& [after, change] : late) {
        if (!wait.isOver(after)) {
            m_world.clock.advanceTo(start + after);
            applyFrameChange(m_world, change);
            wait.answered(after);
        } else {
            // setFrames does not wait for these, so it may return while such a window still has
            // its old frame. The event holds a copy of the change, as the caller's span need not
            // live that long.
            m_world.loop.scheduleWorldEvent(
                start + after, [world = &m_world, change] { applyFrameChange(*world, change); });
        }
    }
    if (!wait.isDone())
        m_world.clock.advanceTo(start + wait.endsAt());

    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Frames are read only after the whole batch has settled. look is called for its checks
        // alone and its cost is not charged; a window that no longer answers keeps its write
        // result and gets no frame.
        const ElementRef& element = changes[i].window;
        Target target;
        if (results[i].error == AXError::invalidElement || look(m_world, element, target).error != AXError::success
            || !target.window || target.child)
            continue;
        // Overrides the result even when the writes succeeded, so the caller sees the window as
        // gone.
        if (target.window->knobs.goesOnceMoved) {
            // Moved, then gone before the batch ended.
            m_world.removeWindow(target.window->id);
            m_world.notify(element.pid, element, ax::notification::uiElementDestroyed);
            results[i] = { AXError::invalidElement, std::nullopt };
            continue;
        }
        const auto& unsupported = target.app->knobs.unsupported;
        // A frame is given only if both of its halves are readable. It is the window's actual
        // frame, so after a shift or a clamp it differs from the one asked for.
        if (!unsupported.contains(AXAttribute::position) && !unsupported.contains(AXAttribute::size))
            results[i].frame = target.window->frame;
    }
    return results;
}

AXError SimAccessibility::perform(const ElementRef& element, AXAction action)
{
    Target target;
    AXError error = enter(m_world, element, target);
    if (error == AXError::success) {
        // A tab child has target.window set as well, so without the test on child, raising a tab
        // button would raise its window.
        if (target.window && !target.child && action == AXAction::raise)
            m_world.raise(*target.window);
        else
            error = AXError::other; // no such action here
    }
    record(m_world, AXCall::Kind::perform, element, action, {}, error);
    return error;
}

AXError SimAccessibility::pingServer(float seconds)
{
    if (!m_world.trusted)
        return AXError::other;
    // Reading the flag also clears it: one held read fails one ping, and that ping takes no time.
    if (std::exchange(m_world.serverHeld, false))
        return AXError::cannotComplete;
    // Measured against the caller's own limit, not the messaging timeouts. With zero or less the
    // ping waits out the full latency and succeeds.
    if (seconds > 0 && m_world.serverLatency >= seconds) {
        m_world.clock.advance(seconds);
        return AXError::cannotComplete;
    }
    m_world.clock.advance(m_world.serverLatency);
    return AXError::success;
}

void SimAccessibility::setMessagingTimeout(const ElementRef& element, float seconds)
{
    // Zero or less puts the element back on the default, as the platform does.
    const std::optional<double> limit = seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
    // The system-wide limit has a place of its own, while other elements are keys in a map.
    // Erasing a key that was never set does nothing, so a reset may be repeated.
    if (element.kind == ElementRef::Kind::systemWide)
        m_world.systemWideTimeout = limit;
    else if (limit)
        m_world.timeouts[element] = *limit;
    else
        m_world.timeouts.erase(element);
}

bool SimAccessibility::hasWindowNumberFunction() const
{
    return m_world.windowNumberFunction;
}

bool SimAccessibility::hasEnhancedUserInterface() const
{
    return m_world.enhancedUserInterface;
}

Accessibility::WindowNumberResult SimAccessibility::windowNumber(const ElementRef& window)
{
    // Refused before enter, so these cases take no simulated time.
    if (!m_world.windowNumberFunction || window.kind != ElementRef::Kind::window)
        return { AXError::other, 0 };
    Target target;
    const AXError error = enter(m_world, window, target);
    if (error != AXError::success)
        return { error, 0 };
    // The window is set here: the kind was checked above, and look succeeds for a window element
    // only after finding its window.
    return { AXError::success, target.window->number };
}

std::unique_ptr<AXObserver> SimObservers::createObserver(base::ProcessId pid, Callback callback)
{
    const AppState* app = m_world.liveApp(pid);
    // A null result covers access being off, an application that is not running and one that
    // cannot be observed; the caller cannot tell them apart.
    if (!m_world.trusted || !app || !app->knobs.observable)
        return nullptr;
    return std::make_unique<SimObserver>(m_world, pid, std::move(callback));
}

SimObserver::SimObserver(World& world, base::ProcessId pid, AXObservers::Callback callback)
    : m_world(world)
    , m_worldAlive(world.alive)
    , m_pid(pid)
    , m_callback(std::move(callback))
{
    // The world keeps a bare pointer, so the observer has to stay at this address until its
    // destructor takes the pointer out again.
    m_world.observers.push_back(this);
}

SimObserver::~SimObserver()
{
    // An observer may outlive its world. m_world is then a dangling reference, so the weak pointer
    // has to be tested before it is used.
    if (!m_worldAlive.expired())
        std::erase(m_world.observers, this);
}

AXError SimObserver::addNotification(const ElementRef& element, std::string_view name)
{
    if (m_worldAlive.expired())
        return AXError::invalidElement;
    if (element.pid != m_pid || element.kind == ElementRef::Kind::systemWide)
        return AXError::other;
    Target target;
    const AppState* app = m_world.liveApp(m_pid);
    Answer answer = Answer::normally;
    if (app) {
        // The answer set for this name is passed to enter as the extra one, so a single
        // notification can hang or fail while others register normally. It has no effect when the
        // application or window already answers abnormally.
        if (const auto found = app->knobs.notificationAnswers.find(name); found != app->knobs.notificationAnswers.end())
            answer = found->second;
    }
    const AXError error = enter(m_world, element, target, answer);
    if (error != AXError::success)
        return error;
    // Names are held per observer, not per element: the same name for a second window reports
    // notificationAlreadyRegistered. A call that failed above leaves no name behind and can be
    // tried again.
    if (!m_names.emplace(name).second)
        return AXError::notificationAlreadyRegistered;
    return AXError::success;
}

void SimObserver::deliver(const ElementRef& element, const std::string& name)
{
    // Attachment and name are checked when the notification is sent, not when the callback runs.
    if (!m_attached || !m_names.contains(name))
        return;
    // Posting keeps the callback out of the world change that caused it. The lambda holds a bare
    // `this`, so the weak pointer must be tested before any member is touched; element and name
    // are copies because the arguments are gone by then.
    m_world.loop.post([alive = std::weak_ptr<bool>(m_alive), this, element, name] {
        // An observer dropped meanwhile hears nothing, not even what was already on its way.
        if (!alive.expired() && m_callback)
            m_callback(element, name);
    });
}

} // namespace platform::sim
