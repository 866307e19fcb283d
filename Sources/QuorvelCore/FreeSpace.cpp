#include "QuorvelCore/FreeSpace.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr double tolerance = HomeRect::tolerance;

struct Run {
    double top;
    double bottom;
};

struct Open {
    double top;
    double bottom;
    double left;
};

bool near(double a, double b)
{
    return std::fabs(a - b) < tolerance;
}

std::vector<HomeRect> clamped(const std::vector<HomeRect>& rects)
{
    std::vector<HomeRect> result;
    for (const HomeRect& r : rects) {
        const double left = std::max(r.x, 0.0);
        const double top = std::max(r.y, 0.0);
        const double width = std::min(r.x + r.w, 1.0) - left;
        const double height = std::min(r.y + r.h, 1.0) - top;
        // Written so that a rectangle with a NaN is dropped as well.
        if (width > tolerance && height > tolerance)
            result.push_back(HomeRect { left, top, width, height });
    }
    return result;
}

// Values closer than the tolerance collapse onto the smallest of them.
std::vector<double> cutLines(std::vector<double> values)
{
    for (double& v : values)
        v = std::clamp(v, 0.0, 1.0);
    std::sort(values.begin(), values.end());
    std::vector<double> lines;
    for (double v : values) {
        if (lines.empty() || v - lines.back() > tolerance)
            lines.push_back(v);
    }
    return lines;
}

std::vector<Run> freeRuns(double cx, const std::vector<double>& ys, const std::vector<HomeRect>& occupied)
{
    std::vector<Run> runs;
    bool open = false;
    double openTop = 0;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        const double cy = (ys[j] + ys[j + 1]) / 2;
        const bool covered
            = std::any_of(occupied.begin(), occupied.end(), [&](const HomeRect& r) { return r.contains(cx, cy); });
        if (!covered && !open) {
            open = true;
            openTop = ys[j];
        } else if (covered && open) {
            runs.push_back({ openTop, ys[j] });
            open = false;
        }
    }
    // A run open at the bottom reaches the square's edge, even when the last
    // line sits just above it.
    if (open)
        runs.push_back({ openTop, 1.0 });
    return runs;
}

// Before `b` in the result: larger area, then smaller y, then smaller x.
bool before(const HomeRect& a, const HomeRect& b)
{
    if (std::fabs(a.size() - b.size()) > tolerance)
        return a.size() > b.size();
    if (std::fabs(a.y - b.y) > tolerance)
        return a.y < b.y;
    return a.x < b.x;
}

} // namespace

std::vector<HomeRect> FreeSpace::split(const std::vector<HomeRect>& minus, double minSide)
{
    const std::vector<HomeRect> occupied = clamped(minus);
    std::vector<double> xValues { 0, 1 };
    std::vector<double> yValues { 0, 1 };
    for (const HomeRect& r : occupied) {
        xValues.insert(xValues.end(), { r.x, r.x + r.w });
        yValues.insert(yValues.end(), { r.y, r.y + r.h });
    }
    const std::vector<double> xs = cutLines(std::move(xValues));
    const std::vector<double> ys = cutLines(std::move(yValues));

    std::vector<HomeRect> closed;
    std::vector<Open> open;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        std::vector<Open> next;
        for (const Run& run : freeRuns((xs[i] + xs[i + 1]) / 2, ys, occupied)) {
            const auto same = std::find_if(open.begin(), open.end(),
                [&](const Open& o) { return near(o.top, run.top) && near(o.bottom, run.bottom); });
            next.push_back(same != open.end() ? *same : Open { run.top, run.bottom, xs[i] });
        }
        for (const Open& o : open) {
            const bool continues = std::any_of(next.begin(), next.end(),
                [&](const Open& n) { return near(n.top, o.top) && near(n.bottom, o.bottom) && near(n.left, o.left); });
            if (!continues)
                closed.push_back(HomeRect { o.left, o.top, xs[i] - o.left, o.bottom - o.top });
        }
        open = std::move(next);
    }
    for (const Open& o : open)
        closed.push_back(HomeRect { o.left, o.top, 1 - o.left, o.bottom - o.top });

    std::vector<HomeRect> kept;
    for (const HomeRect& r : closed) {
        if (r.w >= minSide - tolerance && r.h >= minSide - tolerance)
            kept.push_back(r);
    }
    // A stable insertion sort: the order above compares with a tolerance and is
    // not a strict weak order, which the standard sorts require.
    for (std::size_t i = 1; i < kept.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(kept[j], kept[j - 1]); --j)
            std::swap(kept[j], kept[j - 1]);
    }
    return kept;
}

} // namespace quorvel
