#pragma once
// The rotation order of one pile's windows, so that "next" and "previous"
// bring the windows of an area forward one after another in a stable order
// while windows open and close. A plain value: the organize controller keeps one
// per area of its current plan, in memory only.

#include "Base/Ids.h"
#include "Base/JsonValue.h"
#include "Base/Result.h"

#include <optional>
#include <vector>

namespace brantle {

struct PileCycle {
    // The first id is the window to be in front.
    std::vector<base::WindowId> order;

    enum class Direction { forwards, backwards };

    PileCycle() = default;
    explicit PileCycle(std::vector<base::WindowId> ids)
        : order(std::move(ids))
    {
    }

    // Merges the pile's current ids (in pile order) into the rotation: ids that
    // left are dropped, new ids are appended, and `front`, when it is in the
    // rotation, is rotated to the start.
    void sync(const std::vector<base::WindowId>& ids, std::optional<base::WindowId> front);

    // Forwards the first id moves to the end, backwards the last id moves to the
    // front. Returns the id now first, or none for an empty rotation.
    std::optional<base::WindowId> next(Direction direction);

    base::json::Value toJson() const;
    static base::Result<PileCycle> fromJson(const base::json::Value& value);

    friend bool operator==(const PileCycle&, const PileCycle&) = default;
};

} // namespace brantle
