#pragma once
// Reading and writing other applications' windows (`Accessibility`, `AXObservers`, `Trust`): the
// accessibility interface as the window access layer sees it. Attributes and
// actions are values of `AXAttribute` and `AXAction`, notifications texts
// ("AXWindowMoved", ...); all are spelt once in `platform::ax` below and used
// from there by callers and backends alike. A backend answers the attributes
// it can and reports the others unsupported.
//
// Coordinates: "AXPosition" and "AXSize" are the window's outer frame in
// top-left coordinates relative to the primary display's top-left corner, y down.
//
// Threads: copy, readWindow(s), set, perform, application, systemWide,
// setMessagingTimeout and windowNumber may be called from the main thread and
// from the scan queue at the same time. Observers are created, used and called
// back on the main thread.
//
// Calls never throw; failures are AXError values. A call that may block waits at
// most the element's messaging time limit and then fails with `cannotComplete`.

#include "Platform/Signal.h"
#include "Platform/Types.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// The attributes and actions `copy`, `set` and `perform` take. Each has one
// text ("AXWindows", "AXRaise", ...) that traces and test failures show
// (`textOf`); the interface itself passes the values, so a backend answers
// them with a switch and a misspelt name does not compile.
enum class AXAttribute : std::uint8_t {
    // Of applications.
    windows,
    frontmost,
    focusedWindow,
    mainWindow,
    enhancedUserInterface,
    // Of the system-wide element.
    focusedApplication,
    // Of windows and other elements.
    role,
    subrole,
    title,
    position,
    size,
    minimized,
    fullScreen,
    maximized,
    main,
    focused,
    document,
    children,
    tabs,
};
inline constexpr std::size_t axAttributeCount = static_cast<std::size_t>(AXAttribute::tabs) + 1;

enum class AXAction : std::uint8_t { raise };

std::string_view textOf(AXAttribute attribute);
std::string_view textOf(AXAction action);
std::ostream& operator<<(std::ostream& os, AXAttribute attribute);
std::ostream& operator<<(std::ostream& os, AXAction action);
void PrintTo(AXAttribute attribute, std::ostream* os);
void PrintTo(AXAction action, std::ostream* os);

// Notifications, roles and subroles are texts, as the platform delivers and
// answers them (the texts are stored and traced: they never
// change). A text constant is a character array, the very type of the text
// it stands for, so it goes wherever the text went without a copy.
namespace ax {

namespace notification {
inline constexpr char windowCreated[] = "AXWindowCreated";
inline constexpr char uiElementDestroyed[] = "AXUIElementDestroyed";
inline constexpr char windowMoved[] = "AXWindowMoved";
inline constexpr char windowResized[] = "AXWindowResized";
inline constexpr char windowMiniaturized[] = "AXWindowMiniaturized";
inline constexpr char windowDeminiaturized[] = "AXWindowDeminiaturized";
} // namespace notification

// Values of AXAttribute::role.
namespace role {
inline constexpr char application[] = "AXApplication";
inline constexpr char systemWide[] = "AXSystemWide";
inline constexpr char window[] = "AXWindow";
inline constexpr char tabGroup[] = "AXTabGroup";
inline constexpr char radioButton[] = "AXRadioButton";
} // namespace role

// Values of AXAttribute::subrole.
namespace subrole {
inline constexpr char standardWindow[] = "AXStandardWindow";
inline constexpr char dialog[] = "AXDialog";
inline constexpr char floatingWindow[] = "AXFloatingWindow";
inline constexpr char unknown[] = "AXUnknown";
} // namespace subrole

} // namespace ax

enum class AXError : std::int32_t {
    success = 0,
    other = -25200, // any failure not named below
    invalidElement = -25202, // the element is gone
    cannotComplete = -25204, // no answer (a timeout when it took long enough)
    attributeUnsupported = -25205,
    notificationAlreadyRegistered = -25209,
};

void PrintTo(AXError error, std::ostream* os);
std::ostream& operator<<(std::ostream& os, AXError error);

// One attribute value. A boolean is not a number, but `flag()` reads either as a
// truth value, as callers of flags such as "AXMinimized" expect.
class AXValue {
public:
    using Elements = std::vector<ElementRef>;
    using Storage
        = std::variant<std::monostate, bool, double, std::string, base::Point, base::Size, ElementRef, Elements>;

    AXValue() = default;
    AXValue(bool value)
        : m_value(value)
    {
    }
    AXValue(double value)
        : m_value(value)
    {
    }
    AXValue(std::string value)
        : m_value(std::move(value))
    {
    }
    AXValue(const char* value)
        : m_value(std::string(value))
    {
    }
    AXValue(base::Point value)
        : m_value(value)
    {
    }
    AXValue(base::Size value)
        : m_value(value)
    {
    }
    AXValue(ElementRef value)
        : m_value(value)
    {
    }
    AXValue(Elements value)
        : m_value(std::move(value))
    {
    }

    bool isNone() const { return std::holds_alternative<std::monostate>(m_value); }
    const Storage& storage() const { return m_value; }

    // A boolean, or a number read as nonzero; none for anything else.
    std::optional<bool> flag() const;
    std::optional<std::string> string() const;
    std::optional<base::Point> point() const;
    std::optional<base::Size> size() const;
    std::optional<ElementRef> element() const;
    // A list of elements; none when the value is not one.
    std::optional<Elements> elements() const;

    friend bool operator==(const AXValue&, const AXValue&) = default;

private:
    Storage m_value;
};

std::ostream& operator<<(std::ostream& os, const AXValue& value);

struct AXRead {
    AXValue value; // none unless `error` is success
    AXError error = AXError::success;

    bool ok() const { return error == AXError::success; }
};

// One window's share of a batch of frame writes: the frame's new top-left
// corner and, unless none, its new size (none: the size it has).
struct AXFrameChange {
    ElementRef window;
    base::Point position;
    std::optional<base::Size> size;

    friend bool operator==(const AXFrameChange&, const AXFrameChange&) = default;
};

// How one window's share of a batch of frame writes went: the error its
// writes would have reported and, where it could be read, its frame (as
// "AXPosition" and "AXSize" read) once the window manager answered them, or
// once the wait for the answer ended.
struct AXFrameResult {
    AXError error = AXError::success;
    std::optional<base::Rect> frame;

    friend bool operator==(const AXFrameResult&, const AXFrameResult&) = default;
};
void PrintTo(const AXFrameResult& result, std::ostream* os);

// Which attributes one typed read of a window takes (`Accessibility::readWindow`).
struct AXWindowFields {
    bool document = false; // "AXDocument"
    bool title = false; // "AXTitle"
    bool frame = false; // "AXPosition", then "AXSize" when the position was read
    bool minimized = false; // "AXMinimized"
    bool fullScreen = false; // "AXFullScreen"
    bool maximized = false; // "AXMaximized"
};

// One window as a typed read found it: each field asked for holds what the
// attribute read of the same name would have given, as its type, and is none
// when that read failed or gave another type (a flag reads a boolean or a
// number's truth). `error` is the read's as a whole: cannotComplete when a
// read of it did not complete, else invalidElement when the window is gone,
// else success (an attribute the window lacks leaves its field empty).
struct AXWindowRead {
    AXError error = AXError::success;
    std::optional<std::string> document {}; // the "AXDocument" text (a URL)
    std::optional<std::string> title {};
    std::optional<base::Point> position {}; // top-left, primary-relative
    std::optional<base::Size> size {}; // read only when the position was
    std::optional<bool> minimized {};
    std::optional<bool> fullScreen {};
    std::optional<bool> maximized {};

    // Position and size; none unless both were read.
    std::optional<base::Rect> frame() const
    {
        return position && size ? std::optional(base::Rect(*position, *size)) : std::nullopt;
    }

    friend bool operator==(const AXWindowRead&, const AXWindowRead&) = default;
};
void PrintTo(const AXWindowRead& read, std::ostream* os);

class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AXRead copy(const ElementRef& element, AXAttribute attribute) = 0;
    virtual AXError set(const ElementRef& element, AXAttribute attribute, const AXValue& value) = 0;
    virtual AXError perform(const ElementRef& element, AXAction action) = 0;

    // The attributes of one window that `fields` names, in one call: what
    // `copy` of each would give, in the order of AXWindowFields, read where
    // the platform can in one round trip. A scan reads every window so.
    virtual AXWindowRead readWindow(const ElementRef& window, const AXWindowFields& fields) = 0;
    // `readWindow` of several windows at once: one result per window, in
    // order. Where the platform can, every window's requests go out before
    // any answer is awaited (one round trip for them all); by default one
    // window after the other.
    virtual std::vector<AXWindowRead> readWindows(std::span<const ElementRef> windows, const AXWindowFields& fields);
    // The windows a caller is about to read one by one, for `fields` (a scan,
    // application after application): where the platform can, it reads them
    // all now, in one round trip, and each window's next `readWindow` of those
    // fields shortly after takes what was read (it is as fresh as a read of
    // the moment, within a few milliseconds). A read that failed or came too
    // late is made as always. By default nothing.
    virtual void prepareWindowReads(std::span<const ElementRef> windows, const AXWindowFields& fields);

    // Moves (and, where a size is given, resizes) several windows at once:
    // what "AXSize", "AXPosition" and "AXSize" writes (or an "AXPosition" write
    // alone, without a size) would do to each, with every write sent before
    // any wait. Returns one result per change, in order: the error that
    // window's writes would have reported (a window that is gone, or goes
    // during the batch, fails alone with invalidElement; a hung application
    // fails with cannotComplete) and its frame as it was once the window
    // manager answered, so that nobody need read it back. Where the platform
    // applies writes later, the call waits for the answers as long as they
    // keep coming (AnswerWait.h; a window that answers nothing does not hold
    // up the others beyond that), so a read right after it sees each window's
    // result, maximized state included. Windows must be distinct.
    virtual std::vector<AXFrameResult> setFrames(std::span<const AXFrameChange> changes) = 0;

    // Whether the window system itself (on X11 the server, which answers every
    // read; elsewhere what carries the calls to the applications) answers
    // now, on this thread: success once a cheap request no application
    // answers came back, cannotComplete when it did not within `seconds`, or
    // at once when the window system is known to have held a read of this
    // thread past its limit since the last ping. Tells a slow window system
    // from an application that does not answer.
    virtual AXError pingServer(float seconds) = 0;

    virtual ElementRef application(base::ProcessId pid) = 0;
    virtual ElementRef systemWide() = 0;
    // The longest one call on this element (or, for the system-wide element, on
    // every element without a limit of its own) may wait, in seconds.
    virtual void setMessagingTimeout(const ElementRef& element, float seconds) = 0;

    // The window server's number of a window element, where the platform can
    // tell it; none when it has no such function at all (then callers tie
    // windows by frame alone).
    struct WindowNumberResult {
        AXError error = AXError::success;
        std::uint32_t number = 0;
    };
    virtual bool hasWindowNumberFunction() const = 0;
    virtual WindowNumberResult windowNumber(const ElementRef& window) = 0;

    // Whether applications here may have "AXEnhancedUserInterface" at all (an
    // assistive mode that animates moves and refuses sizes). Where none can,
    // nobody asks an application for it.
    virtual bool hasEnhancedUserInterface() const = 0;
};

// An observer of one application's window notifications. Destroying it stops
// the notifications; none arrive after that, not even ones already queued.
class AXObserver {
public:
    virtual ~AXObserver() = default;

    // Registers one notification name for `element` (the application element).
    // Timed like any other call: a hung application fails with cannotComplete.
    virtual AXError addNotification(const ElementRef& element, std::string_view name) = 0;
    // Starts delivery on the main thread (the run-loop source of the platform).
    virtual void attach() = 0;
};

class AXObservers {
public:
    // Called on the main thread with the element the notification is about and
    // the notification name ("AXWindowCreated", "AXUIElementDestroyed",
    // "AXWindowMoved", "AXWindowResized", "AXWindowMiniaturized",
    // "AXWindowDeminiaturized").
    using Callback = std::function<void(const ElementRef& element, const std::string& name)>;

    virtual ~AXObservers() = default;

    // None when no observer can be made for this process.
    virtual std::unique_ptr<AXObserver> createObserver(base::ProcessId pid, Callback callback) = 0;
};

// Whether this program may read and move other applications' windows.
class Trust {
public:
    virtual ~Trust() = default;

    enum class Prompt { no, yes }; // ask the user to grant access when it is missing, where the platform can

    virtual bool isTrusted(Prompt prompt) = 0;
    // Opens whatever helps the user grant access.
    virtual void openAccessibilitySettings() = 0;

    // Access was lost (false) or came back (true), on the main thread, as soon
    // as the platform notices. Access given up and granted again at once (a
    // window manager replaced by another) emits false, then true: what was read
    // before is stale. Platforms that cannot tell emit nothing; isTrusted
    // still answers.
    Signal<bool> accessChanged;
};

} // namespace platform
