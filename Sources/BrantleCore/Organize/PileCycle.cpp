/*
 * Keeps a ring of window ids whose first element is the window to show. `sync` fits the ring to
 * the current pile and `next` turns it one step. Both turn the whole ring instead of moving one
 * id, so the windows keep their neighbours.
 */
#include "BrantleCore/Organize/PileCycle.h"

#include "Base/Json.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace brantle {

void PileCycle::sync(const std::vector<base::WindowId>& ids, std::optional<base::WindowId> front)
{
    const std::unordered_set<base::WindowId> present(ids.begin(), ids.end());
    std::erase_if(order, [&](base::WindowId id) { return !present.contains(id); });

    std::unordered_set<base::WindowId> inOrder(order.begin(), order.end());
    for (base::WindowId id : ids) {
        // Known ids keep their place, and an id repeated in `ids` is appended once.
        if (inOrder.insert(id).second)
            order.push_back(id);
    }

    if (!front)
        return;
    const auto at = std::find(order.begin(), order.end(), *front);
    // With 1, 2, 3, 4 and front 3 the order becomes 3, 4, 1, 2, so 4 still follows 3.
    if (at != order.end() && at != order.begin())
        std::rotate(order.begin(), at, order.end());
}

std::optional<base::WindowId> PileCycle::next(Direction direction)
{
    if (order.empty())
        return std::nullopt;
    if (order.size() >= 2) {
        if (direction == Direction::forwards)
            std::rotate(order.begin(), order.begin() + 1, order.end());
        else
            std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
    }
    return order.front();
}

base::json::Value PileCycle::toJson() const
{
    base::json::Value ids = base::json::Value::array();
    for (base::WindowId id : order)
        ids.push_back(base::raw(id));
    return base::json::Value { { "order", ids } };
}

base::Result<PileCycle> PileCycle::fromJson(const base::json::Value& value)
{
    namespace json = base::json;
    return json::decode([&] {
        PileCycle cycle;
        for (const auto& id : json::asArray(json::required(value, "order")))
            cycle.order.push_back(base::WindowId { json::asInteger<std::uint64_t>(id) });
        return cycle;
    });
}

} // namespace brantle
