#pragma once
// Sorts a screen by its aspect ratio (width / height) and gives the column
// count its layouts use. Stored as its raw text; a plain value.

#include <array>
#include <optional>
#include <ostream>
#include <string_view>

namespace velmor {

class ScreenClass {
public:
    enum Case { vertical, standard, wide, superWide };

    static const std::array<ScreenClass, 4> allCases;

    constexpr ScreenClass(Case c)
        : m_case(c)
    {
    }
    // A screen of height 0 or less has no meaningful ratio and counts as standard.
    ScreenClass(double width, double height);

    static std::optional<ScreenClass> fromRaw(std::string_view text);
    std::string_view raw() const;

    int columns() const;
    constexpr Case value() const { return m_case; }

    friend bool operator==(ScreenClass, ScreenClass) = default;
    friend void PrintTo(ScreenClass c, std::ostream* os) { *os << c.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << ScreenClass(c).raw(); }

private:
    Case m_case;
};

inline constexpr std::array<ScreenClass, 4> ScreenClass::allCases { ScreenClass::vertical, ScreenClass::standard,
    ScreenClass::wide, ScreenClass::superWide };

std::ostream& operator<<(std::ostream& os, ScreenClass c);

} // namespace velmor
