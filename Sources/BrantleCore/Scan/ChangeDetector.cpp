/*
 * Compares two readings of the window server's list, one application at a time, and prints the
 * outcome. byApp() turns the flat list into one ordered map per process, and diff() takes an older
 * and a newer map of the same process. It first demands the same set of window numbers, then the
 * same on-screen flags, and only then collects the windows whose bounds differ by same().
 */
#include "BrantleCore/Scan/ChangeDetector.h"

#include <cmath>

namespace brantle {

std::ostream& operator<<(std::ostream& os, const std::set<base::WindowNumber>& numbers)
{
    os << "{";
    const char* separator = "";
    for (base::WindowNumber n : numbers) {
        os << separator << base::raw(n);
        separator = ", ";
    }
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, AppChange::Kind kind)
{
    switch (kind) {
    case AppChange::Kind::moved:
        return os << "moved";
    case AppChange::Kind::none:
        return os << "none";
    case AppChange::Kind::structure:
        return os << "structure";
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const AppChange& change)
{
    os << change.kind();
    return change.kind() == AppChange::Kind::moved ? os << " " << change.movedWindows() : os;
}

std::map<base::ProcessId, ChangeDetector::AppWindows> ChangeDetector::byApp(const std::vector<CGWindowRecord>& records)
{
    std::map<base::ProcessId, AppWindows> apps;
    for (const CGWindowRecord& record : records)
        apps[record.pid].insert_or_assign(record.number, record);
    return apps;
}

bool ChangeDetector::same(const base::Rect& a, const base::Rect& b)
{
    return base::within(a, b, tolerance, base::Bound::inclusive);
}

AppChange ChangeDetector::diff(const std::optional<AppWindows>& old, const AppWindows& current)
{
    if (!old || old->size() != current.size())
        return AppChange::structure();
    // Both maps are ordered by window number and equal in size here, so one walk in step compares
    // the keys, and testing only c for the end is enough. Old {5, 6} against current {5, 7} stops
    // at the second pair.
    for (auto o = old->begin(), c = current.begin(); c != current.end(); ++o, ++c) {
        if (o->first != c->first)
            return AppChange::structure();
    }
    std::set<base::WindowNumber> moved;
    for (const auto& [number, record] : current) {
        // at() cannot throw: the walk above proved that both maps hold the same numbers.
        const CGWindowRecord& before = old->at(number);
        // A window shown or hidden changes the structure, whatever else moved.
        if (before.onScreen != record.onScreen)
            return AppChange::structure();
        // A shift of exactly 0.5 points still counts as in place; 0.6 counts as moved.
        if (!same(before.bounds, record.bounds))
            moved.insert(number);
    }
    return moved.empty() ? AppChange::none() : AppChange::moved(std::move(moved));
}

} // namespace brantle
