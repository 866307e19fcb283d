#pragma once
// The values a test builds a simulated desktop from, and reads it back by.
//
// Coordinates: a `Display` is in the platform's bottom-left convention (origin
// at the primary's bottom-left corner, y up), like platform::Screen; window
// frames are top-left, relative to the primary's top-left corner, y down, like
// "AXPosition"/"AXSize". The Sim does not convert between the two: a test
// places displays and windows in the frames the program reads them in.

#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::sim {

// The simulated desktop's own number of a window; it is also the window's
// element id and, unless a test sets another, its window-server number.
enum class SimWindowId : std::uint64_t {};
constexpr std::uint64_t raw(SimWindowId id)
{
    return static_cast<std::uint64_t>(id);
}
std::ostream& operator<<(std::ostream& os, SimWindowId id);

struct Display {
    base::Rect frame {}; // bottom-left global
    base::Rect visibleFrame {}; // bottom-left global; without panels and docks
    std::string name {};
    std::optional<std::uint32_t> displayNumber;
    std::optional<std::string> uuid {}; // what `Screens::uuid` answers for the number
    std::optional<std::string> formerUuid {}; // what `Screens::formerUuid` answers

    // A display with a visible frame that leaves out a 25 pt top bar, and a
    // UUID made from its number.
    static Display make(std::uint32_t number, base::Rect frame, std::string name);

    friend bool operator==(const Display&, const Display&) = default;
};

// A UUID text made from a display number, upper case: "5137A5E0-0000-4000-8000-00000000000N".
std::string uuidFor(std::uint32_t displayNumber);

// How an application, or one window, answers accessibility calls.
enum class Answer : std::uint8_t {
    normally, // after the application's latency
    hangs, // cannotComplete after the element's messaging time limit, which passes on the clock
    failsQuickly, // cannotComplete after the application's latency
};
void PrintTo(Answer answer, std::ostream* os);

struct AppInfo {
    base::ProcessId pid {};
    std::optional<std::string> bundleID {};
    std::optional<std::string> name {};
    ActivationPolicy policy = ActivationPolicy::regular;
};

// What a test may turn on an application; changes take effect at the next call.
struct AppKnobs {
    double latency = 0; // seconds every call takes (the clock moves by it)
    Answer answer = Answer::normally;
    // Attributes the application does not answer, read or written
    // ("AXWindows", "AXDocument", ...): attributeUnsupported, at once.
    std::set<AXAttribute> unsupported {};
    // "AXEnhancedUserInterface"; none: the application lacks the attribute.
    std::optional<bool> enhancedUserInterface {};
    // Whether an observer can be created for the application at all.
    bool observable = true;
    // How registering one notification name answers; missing names register normally.
    std::map<std::string, Answer, std::less<>> notificationAnswers {};
};

// Whether a window shows on every virtual desktop.
enum class Sticky : bool { no, yes };

struct NewWindow {
    std::string title {};
    base::Rect frame {}; // top-left, primary-relative
    bool minimized = false;
    bool fullScreen = false;
    bool maximized = false; // by the window manager: a frame write takes it off
    std::string role = ax::role::window;
    std::string subrole = ax::subrole::standardWindow;
    std::optional<std::string> document {}; // the "AXDocument" URL text
    std::optional<int> desktop {}; // its virtual desktop; none: the current one
    Sticky sticky = Sticky::no;
};

// The application moves the window to `to` this long after our next position
// or size write (once: the knob is spent by that write).
struct MovesAgain {
    double after = 0;
    base::Rect to {};

    friend bool operator==(const MovesAgain&, const MovesAgain&) = default;
};

// The window manager answers a maximize write in two steps: at once the frame
// becomes `between` with the state still off, and `after` seconds later the
// state is on and the frame `maximized`. Not spent by a write.
struct MaximizesLate {
    double after = 0;
    base::Rect between {};
    base::Rect maximized {};

    friend bool operator==(const MaximizesLate&, const MaximizesLate&) = default;
};

// What a test may turn on one window.
struct WindowKnobs {
    std::optional<Answer> answer {}; // overrides the application's, for this window and its children
    std::optional<base::Size> minSize {};
    std::optional<base::Size> maxSize {};
    bool refusesSize = false; // size writes succeed and change nothing
    bool refusesPosition = false; // position writes succeed and change nothing
    // The window manager puts the window this far from every position written
    // (as one that clamps a window or keeps its title bar clear).
    base::Point shifted {};
    std::optional<MovesAgain> movesAgain {};
    std::optional<MaximizesLate> maximizesLate {};
    // Its window manager answers a batch of frame writes (setFrames) for this
    // window this many seconds after they went out, as a slow one does, or one
    // far down a long batch: until then the window is where it was.
    double answersAfter = 0;
    // Its application closes the window as a batch's frame write reaches it
    // (setFrames): the window goes while the batch is under way.
    bool goesWhenWritten = false;
    // Its application closes the window once its window manager has moved it
    // for a batch's frame write (setFrames), while the batch still waits for
    // the others' answers.
    bool goesOnceMoved = false;
    // What the window server (and screen capture) report instead of the frame.
    std::optional<base::Rect> serverBounds {};
    std::int64_t layer = 0; // the window-server layer
    std::uint32_t colour = 0; // ARGB of its captures; 0: made from the id
    bool captureFails = false;
};

// How a tab group's tab bar shows its tabs: through "AXTabs", or only as
// "AXRadioButton" children of the tab group.
enum class TabStyle : std::uint8_t { tabsAttribute, radioButtons };

// One window as the world holds it. Read it through SimDesktop::window; change
// it through the desktop, so that observers hear of the change.
struct WindowState {
    SimWindowId id {};
    base::ProcessId pid {};
    std::string title {};
    base::Rect frame {};
    bool minimized = false;
    bool fullScreen = false;
    bool maximized = false;
    std::string role {};
    std::string subrole {};
    std::optional<std::string> document {};
    std::optional<int> desktop {}; // none when sticky
    std::uint32_t number = 0; // the window server's number
    std::optional<std::uint32_t> tabGroup; // the group it is a tab of
    WindowKnobs knobs {};

    bool sticky() const { return !desktop; }
};

struct AppState {
    AppInfo info {};
    bool terminated = false;
    std::optional<SimWindowId> mainWindow {};
    std::optional<SimWindowId> focusedWindow {};
    AppKnobs knobs {};
};

// The attribute or the action one journaled call names.
class AXCallName {
public:
    AXCallName() = default;
    AXCallName(AXAttribute attribute)
        : m_name(attribute)
    {
    }
    AXCallName(AXAction action)
        : m_name(action)
    {
    }

    std::string_view text() const;

    friend bool operator==(const AXCallName&, const AXCallName&) = default;

private:
    std::variant<AXAttribute, AXAction> m_name {};
};
std::ostream& operator<<(std::ostream& os, const AXCallName& name);

// One accessibility call, as the opt-in journal keeps it.
struct AXCall {
    enum class Kind : std::uint8_t { copy, set, perform };

    Kind kind = Kind::copy;
    ElementRef element {};
    AXCallName name {}; // the attribute or action
    AXValue value; // what was written (set only)
    AXError result = AXError::success;

    friend bool operator==(const AXCall&, const AXCall&) = default;
};
std::ostream& operator<<(std::ostream& os, const AXCall& call);
void PrintTo(const AXCall& call, std::ostream* os);

} // namespace platform::sim
