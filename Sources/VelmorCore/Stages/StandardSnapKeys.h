#pragma once
// The standard keys of a snap grid: the grid mirrored on the left of the
// keyboard. The cell in row r, column c gets the key at position c of key row r
// (Q W E R ... for the first row of a grid of up to three rows; the digit row
// joins for four rows), with control + option; shift makes a target two rows
// tall, command two columns wide. Planning and applying live in the shortcut
// set (`ShortcutSet::standardKeysPlan`). Key codes are the platform's virtual
// key codes of the US layout.

#include "VelmorCore/Keys/KeyCombo.h"
#include "VelmorCore/Stages/SnapTarget.h"
#include "VelmorCore/Stages/StageHotKeys.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace velmor {

struct StandardSnapKeys {
    using KeyRow = std::array<std::uint32_t, 8>;

    static constexpr std::uint32_t base = KeyCombo::control | KeyCombo::option;
    static constexpr std::uint32_t taller = KeyCombo::shift;
    static constexpr std::uint32_t wider = KeyCombo::command;

    static constexpr KeyRow numberRow { 18, 19, 20, 21, 23, 22, 26, 28 }; // 1 to 8
    static constexpr KeyRow qRow { 12, 13, 14, 15, 17, 16, 32, 34 }; // Q W E R T Y U I
    static constexpr KeyRow aRow { 0, 1, 2, 3, 5, 4, 38, 40 }; // A S D F G H J K
    static constexpr KeyRow zRow { 6, 7, 8, 9, 11, 45, 46, 43 }; // Z X C V B N M ,

    struct Assignment {
        SnapTarget target;
        KeyCombo combo;

        friend bool operator==(const Assignment&, const Assignment&) = default;
    };

    struct Takeover {
        ShortcutOwner owner;
        KeyCombo combo;

        friend bool operator==(const Takeover&, const Takeover&) = default;
    };

    struct Skip {
        SnapTarget target;
        KeyCombo combo; // the standard combination the target did not get
        ShortcutOwner owner; // who holds it

        friend bool operator==(const Skip&, const Skip&) = default;
    };

    struct Plan {
        std::vector<Assignment> assignments; // targets that get their standard key
        std::vector<Takeover> takenOver; // bindings that lose their key to a target
        std::vector<Assignment> kept; // targets that keep their own, non-standard key
        std::vector<Skip> skipped; // targets whose standard key is held by an owner that keeps it

        // Nothing to assign (the other lists are not looked at).
        bool isEmpty() const { return assignments.empty(); }

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // Q, A and Z rows for grids of fewer than 4 rows; the digit row first for 4.
    static std::vector<KeyRow> keyRows(int rows);
    // Position `column` of key row `row`; none outside the rows.
    static std::optional<std::uint32_t> cellKey(int column, int row, int rows);
    // The standard combination of every target of the grid that has one, in
    // target order: cells and wide targets by their top-left cell, tall targets
    // and blocks only when they start in the first row.
    static std::vector<Assignment> mapping(int columns, int rows);
};

std::ostream& operator<<(std::ostream& os, const StandardSnapKeys::Assignment& a);
std::ostream& operator<<(std::ostream& os, const StandardSnapKeys::Takeover& t);
std::ostream& operator<<(std::ostream& os, const StandardSnapKeys::Skip& s);

} // namespace velmor
