/*
 * Turns the platform layer's enumerations, elements and variant values into text, and takes typed
 * values back out of AXValue. The attribute and action names live in the textOf functions; the
 * stream operators write those names, and the PrintTo overloads for them pass through the
 * operators, so one value reads the same everywhere. The two variant printers visit the stored
 * value and choose its form by type at compile time. Nothing here keeps state, and the default
 * readWindows is a plain loop over the single-window read.
 */
#include "Platform/Accessibility.h"
#include "Platform/Defaults.h"
#include "Platform/LoginItems.h"
#include "Platform/Types.h"
#include "Platform/Workspace.h"

#include <type_traits>

namespace platform {

std::ostream& operator<<(std::ostream& os, const ElementRef& element)
{
    // The cases return, so the line after the switch is met only by a value outside the
    // enumerators. With no default label, a compiler can still warn when a new kind is left out
    // here.
    switch (element.kind) {
    case ElementRef::Kind::systemWide:
        return os << "systemWide";
    case ElementRef::Kind::application:
        return os << "app(" << base::raw(element.pid) << ")";
    case ElementRef::Kind::window:
        return os << "window(" << base::raw(element.pid) << ", " << element.id << ")";
    case ElementRef::Kind::child:
        return os << "child(" << base::raw(element.pid) << ", " << element.id << ")";
    }
    return os << "element?";
}

// The views point at string literals, which live as long as the program, so a caller may keep one.
// A new attribute needs its name here; without it, it prints as the fallback below.
std::string_view textOf(AXAttribute attribute)
{
    switch (attribute) {
    case AXAttribute::windows:
        return "AXWindows";
    case AXAttribute::frontmost:
        return "AXFrontmost";
    case AXAttribute::focusedWindow:
        return "AXFocusedWindow";
    case AXAttribute::mainWindow:
        return "AXMainWindow";
    case AXAttribute::enhancedUserInterface:
        return "AXEnhancedUserInterface";
    case AXAttribute::focusedApplication:
        return "AXFocusedApplication";
    case AXAttribute::role:
        return "AXRole";
    case AXAttribute::subrole:
        return "AXSubrole";
    case AXAttribute::title:
        return "AXTitle";
    case AXAttribute::position:
        return "AXPosition";
    case AXAttribute::size:
        return "AXSize";
    case AXAttribute::minimized:
        return "AXMinimized";
    case AXAttribute::fullScreen:
        return "AXFullScreen";
    case AXAttribute::maximized:
        return "AXMaximized";
    case AXAttribute::main:
        return "AXMain";
    case AXAttribute::focused:
        return "AXFocused";
    case AXAttribute::document:
        return "AXDocument";
    case AXAttribute::children:
        return "AXChildren";
    case AXAttribute::tabs:
        return "AXTabs";
    }
    return "AXAttribute?";
}

std::string_view textOf(AXAction action)
{
    switch (action) {
    case AXAction::raise:
        return "AXRaise";
    }
    return "AXAction?";
}

std::ostream& operator<<(std::ostream& os, AXAttribute attribute)
{
    return os << textOf(attribute);
}

std::ostream& operator<<(std::ostream& os, AXAction action)
{
    return os << textOf(action);
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(AXAttribute attribute, std::ostream* os)
{
    *os << attribute;
}

void PrintTo(AXAction action, std::ostream* os)
{
    *os << action;
}

std::ostream& operator<<(std::ostream& os, AXError error)
{
    switch (error) {
    case AXError::success:
        return os << "success";
    case AXError::other:
        return os << "other";
    case AXError::invalidElement:
        return os << "invalidElement";
    case AXError::cannotComplete:
        return os << "cannotComplete";
    case AXError::attributeUnsupported:
        return os << "attributeUnsupported";
    case AXError::notificationAlreadyRegistered:
        return os << "notificationAlreadyRegistered";
    }
    // An error without a name keeps its number in the text, so that different unnamed codes can
    // still be told apart.
    return os << "AXError(" << static_cast<std::int32_t>(error) << ")";
}

void PrintTo(AXError error, std::ostream* os)
{
    *os << error;
}

// The error is written even when there is a frame, and a missing frame becomes a question mark: a
// failed read can give "cannotComplete at ?".
void PrintTo(const AXFrameResult& result, std::ostream* os)
{
    *os << result.error << " at ";
    if (result.frame)
        *os << *result.frame;
    else
        *os << "?";
}

// Does nothing here, and readWindows below does not rely on its having been called.
void Accessibility::prepareWindowReads(std::span<const ElementRef>, const AXWindowFields&) { }

// The result has one entry per window in the order given, so entry i belongs to window i. A window
// whose read fails keeps its place, with whatever readWindow returned for it; no windows give an
// empty list.
std::vector<AXWindowRead> Accessibility::readWindows(std::span<const ElementRef> windows, const AXWindowFields& fields)
{
    std::vector<AXWindowRead> reads;
    reads.reserve(windows.size());
    for (const ElementRef& window : windows)
        reads.push_back(readWindow(window, fields));
    return reads;
}

// Fields that were not read are left out, which keeps a missing title apart from an empty one,
// printed as a pair of quotes.
void PrintTo(const AXWindowRead& read, std::ostream* os)
{
    *os << read.error;
    if (read.document)
        *os << " document \"" << *read.document << "\"";
    if (read.title)
        *os << " title \"" << *read.title << "\"";
    if (read.position)
        *os << " at " << read.position->x << "," << read.position->y;
    if (read.size)
        *os << " size " << read.size->width << "x" << read.size->height;
    // Each flag has three states: minimized set to true prints "minimized", set to false prints
    // "minimized no", and an absent one prints nothing.
    const std::pair<const char*, std::optional<bool>> flags[]
        = { { "minimized", read.minimized }, { "fullScreen", read.fullScreen }, { "maximized", read.maximized } };
    for (const auto& [name, flag] : flags) {
        if (flag)
            *os << " " << name << (*flag ? "" : " no");
    }
}

// Takes a number as well as a boolean: 0 gives false and 1 gives true. Other stored types give
// none, so a text such as "true" is not converted.
std::optional<bool> AXValue::flag() const
{
    if (const bool* b = std::get_if<bool>(&m_value))
        return *b;
    if (const double* d = std::get_if<double>(&m_value))
        return *d != 0;
    return std::nullopt;
}

// Answers only when a string is stored and never formats another type as text. The caller gets a
// copy, which does not depend on this value's lifetime. The point, size, element and elements
// readers follow the same rule.
std::optional<std::string> AXValue::string() const
{
    if (const std::string* s = std::get_if<std::string>(&m_value))
        return *s;
    return std::nullopt;
}

std::optional<base::Point> AXValue::point() const
{
    if (const base::Point* p = std::get_if<base::Point>(&m_value))
        return *p;
    return std::nullopt;
}

std::optional<base::Size> AXValue::size() const
{
    if (const base::Size* s = std::get_if<base::Size>(&m_value))
        return *s;
    return std::nullopt;
}

std::optional<ElementRef> AXValue::element() const
{
    if (const ElementRef* e = std::get_if<ElementRef>(&m_value))
        return *e;
    return std::nullopt;
}

// A stored empty list comes back as an empty list, not as none; none means that something else is
// stored.
std::optional<AXValue::Elements> AXValue::elements() const
{
    if (const Elements* e = std::get_if<Elements>(&m_value))
        return *e;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, const AXValue& value)
{
    // The boolean and string branches must come before the plain output at the end, which would
    // print true as 1 and a string without its quotes.
    std::visit(
        [&os](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                os << "none";
            else if constexpr (std::is_same_v<T, bool>)
                os << (v ? "true" : "false");
            else if constexpr (std::is_same_v<T, std::string>)
                os << '"' << v << '"';
            else if constexpr (std::is_same_v<T, AXValue::Elements>) {
                os << "[";
                for (std::size_t i = 0; i < v.size(); ++i)
                    os << (i ? ", " : "") << v[i];
                os << "]";
            } else
                os << v;
        },
        value.storage());
    return os;
}

// List elements are printed through this same operator, so nested lists get nested brackets. Raw
// bytes show only their count: three bytes read "<3 bytes>".
std::ostream& operator<<(std::ostream& os, const DefaultsValue& value)
{
    std::visit(
        [&os](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                os << (v ? "true" : "false");
            else if constexpr (std::is_same_v<T, std::string>)
                os << '"' << v << '"';
            else if constexpr (std::is_same_v<T, DefaultsValue::List>) {
                os << "[";
                for (std::size_t i = 0; i < v.size(); ++i)
                    os << (i ? ", " : "") << v[i];
                os << "]";
            } else if constexpr (std::is_same_v<T, DefaultsBytes>)
                os << "<" << v.bytes.size() << " bytes>";
            else
                os << v;
        },
        value.storage());
    return os;
}

// A value outside the enumerators prints nothing, unlike in the stream operators above, which
// write a fallback.
void PrintTo(ActivationPolicy policy, std::ostream* os)
{
    switch (policy) {
    case ActivationPolicy::regular:
        *os << "regular";
        return;
    case ActivationPolicy::accessory:
        *os << "accessory";
        return;
    case ActivationPolicy::prohibited:
        *os << "prohibited";
        return;
    }
}

void PrintTo(LoginItems::Status status, std::ostream* os)
{
    switch (status) {
    case LoginItems::Status::notRegistered:
        *os << "notRegistered";
        return;
    case LoginItems::Status::enabled:
        *os << "enabled";
        return;
    case LoginItems::Status::requiresApproval:
        *os << "requiresApproval";
        return;
    case LoginItems::Status::notFound:
        *os << "notFound";
        return;
    }
}

} // namespace platform
