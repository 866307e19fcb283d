/*
 * Classes a screen by width over height with cut-offs at 1, 2 and 3, and maps each class to its
 * stored text and column count.
 */
#include "VelmorCore/Geometry/ScreenClass.h"

#include "Base/CaseNames.h"

namespace velmor {

namespace {
// Indexed by the case value, so the order must follow the enum.
constexpr std::array<std::string_view, 4> raws { "vertical", "standard", "wide", "superWide" };
} // namespace

ScreenClass::ScreenClass(double width, double height)
    : m_case(standard)
{
    // Written as a negation so that a NaN height is caught too.
    if (!(height > 0))
        return;
    // Each cut-off belongs to the wider class: 2560x1440 is 1.78, standard; 2000x1000 is exactly
    // 2, wide.
    const double ratio = width / height;
    if (ratio < 1)
        m_case = vertical;
    else if (ratio < 2)
        m_case = standard;
    else if (ratio < 3)
        m_case = wide;
    else
        m_case = superWide;
}

std::optional<ScreenClass> ScreenClass::fromRaw(std::string_view text)
{
    return base::caseFromRaw<ScreenClass>(text);
}

std::string_view ScreenClass::raw() const
{
    return raws[m_case];
}

int ScreenClass::columns() const
{
    switch (m_case) {
    case vertical:
        return 1;
    case standard:
        return 2;
    case wide:
        return 3;
    case superWide:
        return 4;
    }
    return 2;
}

std::ostream& operator<<(std::ostream& os, ScreenClass c)
{
    return os << c.raw();
}

} // namespace velmor
