/*
 * Derives a display's visible frame and UUID, and prints windows, answers and journaled
 * accessibility calls as text. The `PrintTo` overloads are the hooks GoogleTest looks for when it
 * shows a value. The printer for a call uses the one for its name, which picks the text of the
 * attribute or of the action.
 */
#include "Platform/Sim/SimModel.h"

#include <cstdio>

namespace platform::sim {

std::ostream& operator<<(std::ostream& os, SimWindowId id)
{
    return os << "sim#" << raw(id);
}

Display Display::make(std::uint32_t number, base::Rect frame, std::string name)
{
    constexpr double topBar = 25;
    // y points up, so the bar comes off the height alone: a 1080 pt high frame keeps its minY and
    // gets a visible height of 1055.
    const base::Rect visible(frame.minX(), frame.minY(), frame.width(), frame.height() - topBar);
    return Display { frame, visible, std::move(name), number, uuidFor(number) };
}

std::string uuidFor(std::uint32_t displayNumber)
{
    // 36 characters and the terminator: a 32-bit number has at most 8 hex digits, so the padding
    // to 12 fixes the length. Display 10 ends in "00000000000A".
    char text[40];
    std::snprintf(text, sizeof text, "5137A5E0-0000-4000-8000-%012X", displayNumber);
    return text;
}

void PrintTo(Answer answer, std::ostream* os)
{
    switch (answer) {
    case Answer::normally:
        *os << "normally";
        return;
    case Answer::hangs:
        *os << "hangs";
        return;
    case Answer::failsQuickly:
        *os << "failsQuickly";
        return;
    }
}

std::string_view AXCallName::text() const
{
    return std::visit([](auto name) { return textOf(name); }, m_name);
}

std::ostream& operator<<(std::ostream& os, const AXCallName& name)
{
    return os << name.text();
}

std::ostream& operator<<(std::ostream& os, const AXCall& call)
{
    switch (call.kind) {
    case AXCall::Kind::copy:
        os << "copy ";
        break;
    case AXCall::Kind::set:
        os << "set ";
        break;
    case AXCall::Kind::perform:
        os << "perform ";
        break;
    }
    os << call.element << " " << call.name;
    if (call.kind == AXCall::Kind::set)
        os << " = " << call.value;
    return os << " -> " << call.result;
}

void PrintTo(const AXCall& call, std::ostream* os)
{
    *os << call;
}

} // namespace platform::sim
