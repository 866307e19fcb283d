#pragma once
// A rectangle in the unit square of one display (fractions of the display's
// width and height, y 0 at the top), so that a place survives a change of
// resolution; and the snapping grid of a display. Unit-square comparisons use
// `HomeRect::tolerance`; only `frame` turns a unit rectangle into screen points.

#include "Base/JsonValue.h"
#include "Base/Rect.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

struct HomeRect {
    static constexpr double tolerance = 0.002;
    // The whole display.
    static const HomeRect full;

    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    double maxX() const { return x + w; }
    double maxY() const { return y + h; }
    // The share of the display's area.
    double size() const { return w * h; }

    // Not too thin and inside the square, both within the tolerance.
    bool isValid() const;
    // Every field within the tolerance (strictly).
    bool matches(const HomeRect& other) const;
    // None when the overlap is no wider or no higher than the tolerance.
    std::optional<HomeRect> intersection(const HomeRect& other) const;
    // The overlap's area over the smaller rectangle's area; 0 without overlap.
    double overlapShare(const HomeRect& other) const;
    // Left and top edges inside, right and bottom edges outside.
    bool contains(double px, double py) const;

    // The screen frame inside `area` (the caller's points, normally a visible
    // frame), inset by `gap`: a full gap at the display's edges and half a gap
    // on inner sides, so neighbouring areas end up `gap` apart. Integral.
    base::Rect frame(const base::Rect& area, double gap) const;
    // `frame` as fractions of `area`, unclamped; the whole square when `area` is empty.
    static HomeRect unit(const base::Rect& frame, const base::Rect& area);

    // Halves side by side when the rectangle is at least as wide as high on the
    // screen (`aspect` = display width / height), else one above the other.
    std::pair<HomeRect, HomeRect> split(double aspect) const;
    // Size limited to the square, then moved inside it.
    HomeRect clampedInside() const;

    // "x,y,w,h", each the shortest decimal that reads back exactly ("0.0,0.0,0.5,1.0").
    std::string descriptor() const;
    // Four numbers after dropping empty pieces and pieces that are not numbers,
    // forming a valid rectangle; none otherwise.
    static std::optional<HomeRect> fromDescriptor(std::string_view text);

    // {"x", "y", "w", "h"}; `decode` throws base::json::DecodeError (run it inside base::json::decode).
    base::json::Value encode() const;
    static HomeRect decode(const base::json::Value& value);

    friend bool operator==(const HomeRect&, const HomeRect&) = default;
};

inline constexpr HomeRect HomeRect::full { 0, 0, 1, 1 };

std::size_t hashValue(const HomeRect& r);
std::ostream& operator<<(std::ostream& os, const HomeRect& r);

// The snapping grid of a display. A count below 2 is stored as 1: an axis
// without division.
class HomeGrid {
public:
    HomeGrid(int columns, int rows);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // {"columns", "rows"}; `decode` throws base::json::DecodeError.
    base::json::Value encode() const;
    static HomeGrid decode(const base::json::Value& value);

    friend bool operator==(const HomeGrid&, const HomeGrid&) = default;

private:
    int m_columns;
    int m_rows;
};

std::ostream& operator<<(std::ostream& os, const HomeGrid& g);

} // namespace quorvel

template <> struct std::hash<quorvel::HomeRect> {
    std::size_t operator()(const quorvel::HomeRect& r) const noexcept { return quorvel::hashValue(r); }
};
