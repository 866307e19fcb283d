// The configuration key of a set of screens, and reading one back.

#include "VelmorCore/Displays/DisplayMemory.h"

#include "Base/Numbers.h"
#include "Base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velmor {

namespace {

// A coordinate as a whole number. Display frames are finite; anything else
// still gives a key: the rounded value in full, or "nan", "inf", "-inf".
std::string wholeNumber(double value)
{
    const double rounded = base::roundHalfAwayFromZero(value);
    // Passing through an integer also drops the sign of a negative zero: -0.4 gives "0" like 0.4,
    // where "%.0f" would write "-0".
    if (const auto integer = base::toInteger<std::int64_t>(rounded))
        return std::to_string(*integer);
    if (std::isnan(rounded))
        return "nan";
    if (std::isinf(rounded))
        return rounded > 0 ? "inf" : "-inf";
    // Room for the largest finite double, which has 309 digits, plus sign and terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", rounded);
    return text;
}

// Screen "A" at the origin with 1920 by 1080 points gives "A@0,0,1920x1080"; without an id it
// starts with "?". Standardizing first makes a frame with negative sizes give the same text as its
// normal form.
std::string screenText(const DisplayMemory::Screen& screen)
{
    const base::Rect r = screen.frame.standardized();
    return (screen.id ? *screen.id : std::string("?")) + "@" + wholeNumber(r.minX()) + "," + wholeNumber(r.minY()) + ","
        + wholeNumber(r.width()) + "x" + wholeNumber(r.height());
}

// Pieces between the separators, empty ones dropped.
std::vector<std::string_view> pieces(std::string_view text, std::string_view separators)
{
    // The pieces are views into `text`, which must outlive them. "a||b" gives "a" and "b".
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t at = text.find_first_of(separators, start);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The whole piece as a number, or none.
std::optional<double> number(std::string_view piece)
{
    // Reads independently of the locale, and also accepts the "nan" and "inf" that `wholeNumber`
    // can write. "12a" is refused because the end is not reached.
    double value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

} // namespace

// Sorting makes the key independent of the order in which the screens are listed. No screens give
// an empty key, for which `record` stores nothing.
std::string DisplayMemory::key(const std::vector<Screen>& screens)
{
    std::vector<std::string> texts;
    texts.reserve(screens.size());
    for (const Screen& screen : screens)
        texts.push_back(screenText(screen));
    // Byte order of UTF-8 is code point order.
    std::stable_sort(texts.begin(), texts.end());
    std::string key;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            key += "|";
        key += texts[i];
    }
    return key;
}

// Reads back what `key` writes, with coordinates as rounded there. One piece that does not fit
// makes the whole result none.
std::optional<std::vector<DisplayMemory::Screen>> DisplayMemory::screens(std::string_view key)
{
    std::vector<Screen> screens;
    for (const std::string_view piece : pieces(key, "|")) {
        // Searched from the end because an id may itself contain "@", while the coordinates do
        // not.
        const std::size_t at = piece.rfind('@');
        if (at == std::string_view::npos)
            return std::nullopt;
        const std::string_view id = piece.substr(0, at);
        std::vector<double> numbers;
        for (const std::string_view part : pieces(piece.substr(at + 1), ",x"))
            if (const auto n = number(part))
                numbers.push_back(*n);
        // Parts that are not numbers were passed over, so the count decides.
        if (numbers.size() != 4)
            return std::nullopt;
        screens.emplace_back(id == "?" ? std::nullopt : std::optional<std::string>(id),
            base::Rect(numbers[0], numbers[1], numbers[2], numbers[3]));
    }
    if (screens.empty())
        return std::nullopt;
    return screens;
}

// Frames are compared exactly here, so two screens can differ and still give the same key text.
bool operator==(const DisplayMemory::Screen& a, const DisplayMemory::Screen& b)
{
    if (a.id.has_value() != b.id.has_value())
        return false;
    return (!a.id || base::text::canonicallyEqual(*a.id, *b.id)) && a.frame == b.frame;
}

std::ostream& operator<<(std::ostream& os, const DisplayMemory::Screen& screen)
{
    return os << (screen.id ? *screen.id : std::string("(no id)")) << " " << screen.frame;
}

} // namespace velmor
