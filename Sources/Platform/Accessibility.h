#pragma once
// Reading and writing other applications' windows (`Accessibility`, `AXObservers`, `Trust`): the
// accessibility interface as the window access layer sees it. Attributes,
// actions and notifications are named by texts ("AXWindows", "AXPosition",
// "AXRaise", "AXWindowMoved", ...), spelt once in `platform::ax` below and used
// from there by callers and backends alike; a backend answers the names it can
// and reports the others unsupported.
//
// Coordinates: "AXPosition" and "AXSize" are the window's outer frame in
// top-left coordinates relative to the primary display's top-left corner, y down.
//
// Threads: copy, set, perform, application, systemWide, setMessagingTimeout and
// windowNumber may be called from the main thread and from the scan queue at the
// same time. Observers are created, used and called back on the main thread.
//
// Calls never throw; failures are AXError values. A call that may block waits at
// most the element's messaging time limit and then fails with `cannotComplete`.

#include "Platform/Signal.h"
#include "Platform/Types.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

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

// The names the interface knows. Each is a character array, the very type of
// the text it stands for, so it goes wherever the text went (a string_view
// argument, a std::string, a map key, a const char* result) without a copy.
// The texts are stored and traced: they never change.
namespace ax {

namespace attribute {
// Of applications.
inline constexpr char windows[] = "AXWindows";
inline constexpr char frontmost[] = "AXFrontmost";
inline constexpr char focusedWindow[] = "AXFocusedWindow";
inline constexpr char mainWindow[] = "AXMainWindow";
inline constexpr char enhancedUserInterface[] = "AXEnhancedUserInterface";
// Of the system-wide element.
inline constexpr char focusedApplication[] = "AXFocusedApplication";
// Of windows and other elements.
inline constexpr char role[] = "AXRole";
inline constexpr char subrole[] = "AXSubrole";
inline constexpr char title[] = "AXTitle";
inline constexpr char position[] = "AXPosition";
inline constexpr char size[] = "AXSize";
inline constexpr char minimized[] = "AXMinimized";
inline constexpr char fullScreen[] = "AXFullScreen";
inline constexpr char maximized[] = "AXMaximized";
inline constexpr char main[] = "AXMain";
inline constexpr char focused[] = "AXFocused";
inline constexpr char document[] = "AXDocument";
inline constexpr char children[] = "AXChildren";
inline constexpr char tabs[] = "AXTabs";
} // namespace attribute

namespace action {
inline constexpr char raise[] = "AXRaise";
} // namespace action

namespace notification {
inline constexpr char windowCreated[] = "AXWindowCreated";
inline constexpr char uiElementDestroyed[] = "AXUIElementDestroyed";
inline constexpr char windowMoved[] = "AXWindowMoved";
inline constexpr char windowResized[] = "AXWindowResized";
inline constexpr char windowMiniaturized[] = "AXWindowMiniaturized";
inline constexpr char windowDeminiaturized[] = "AXWindowDeminiaturized";
} // namespace notification

// Values of attribute::role.
namespace role {
inline constexpr char application[] = "AXApplication";
inline constexpr char systemWide[] = "AXSystemWide";
inline constexpr char window[] = "AXWindow";
inline constexpr char tabGroup[] = "AXTabGroup";
inline constexpr char radioButton[] = "AXRadioButton";
} // namespace role

// Values of attribute::subrole.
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

class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AXRead copy(const ElementRef& element, std::string_view attribute) = 0;
    virtual AXError set(const ElementRef& element, std::string_view attribute, const AXValue& value) = 0;
    virtual AXError perform(const ElementRef& element, std::string_view action) = 0;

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
