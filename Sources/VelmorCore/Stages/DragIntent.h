#pragma once
// What a window drag means, from the modifier keys held and where the pointer
// is: over a stage card, the drop bar (Control), the zones (Shift), an edge
// target, or nothing. Also the drag diagnostics record. Pure values; the event
// handling that feeds them lives with the caller.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

namespace velmor {

// The drag product's own modifier bits (not the platform's flag values), as a set.
struct DragKeys {
    int rawValue = 0;

    static const DragKeys shift;
    static const DragKeys control;

    constexpr DragKeys() = default;
    constexpr explicit DragKeys(int raw)
        : rawValue(raw)
    {
    }
    // The union of the members.
    constexpr DragKeys(std::initializer_list<DragKeys> members)
    {
        for (DragKeys m : members)
            rawValue |= m.rawValue;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(DragKeys member) const { return (rawValue & member.rawValue) == member.rawValue; }
    constexpr bool isSubset(DragKeys of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isDisjoint(DragKeys with) const { return (rawValue & with.rawValue) == 0; }

    constexpr DragKeys operator|(DragKeys o) const { return DragKeys(rawValue | o.rawValue); }
    constexpr DragKeys operator&(DragKeys o) const { return DragKeys(rawValue & o.rawValue); }
    constexpr DragKeys operator^(DragKeys o) const { return DragKeys(rawValue ^ o.rawValue); }
    constexpr DragKeys subtracting(DragKeys o) const { return DragKeys(rawValue & ~o.rawValue); }

    // True when the member was not in the set yet.
    constexpr bool insert(DragKeys member)
    {
        const bool added = !contains(member);
        rawValue |= member.rawValue;
        return added;
    }
    // The part of `member` that was in the set, if any.
    constexpr std::optional<DragKeys> remove(DragKeys member)
    {
        const DragKeys removed = *this & member;
        rawValue &= ~member.rawValue;
        return removed.isEmpty() ? std::nullopt : std::optional(removed);
    }
    // Inserts the member; the part of it that was already in the set, if any.
    constexpr std::optional<DragKeys> update(DragKeys member)
    {
        const DragKeys present = *this & member;
        rawValue |= member.rawValue;
        return present.isEmpty() ? std::nullopt : std::optional(present);
    }

    friend constexpr bool operator==(DragKeys, DragKeys) = default;
};

inline constexpr DragKeys DragKeys::shift { 1 };
inline constexpr DragKeys DragKeys::control { 2 };

struct DragIntent {
    enum class Mode { stageCard, dropBar, zones, edge, none };
    enum class Event { keyChange, other };

    struct Target {
        bool overStageCard = false;
        bool managed = false; // the dragged window belongs to the stage product
        bool edgeTarget = false; // an edge target lies under the pointer
    };

    // A key-change event tells the whole state; any other event may leave out
    // keys that are still down.
    static DragKeys keys(DragKeys event, DragKeys current, Event kind);
    static Mode mode(DragKeys keys, const Target& target);
};

struct DragStats {
    int presses = 0;
    int pressesOnWindow = 0;
    int moves = 0;
    int shiftInEvent = 0;
    int shiftInState = 0;
    int keyChanges = 0;
    int zonesShown = 0;

    std::string summary() const;

    friend bool operator==(const DragStats&, const DragStats&) = default;
};

void PrintTo(DragKeys keys, std::ostream* os);
void PrintTo(DragIntent::Mode mode, std::ostream* os);

} // namespace velmor

template <> struct std::hash<velmor::DragKeys> {
    std::size_t operator()(velmor::DragKeys k) const noexcept { return std::hash<int> {}(k.rawValue); }
};
