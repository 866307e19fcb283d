/*
 * Wraps raw numbers one by one as window ids, keeping their order and duplicates; an empty list
 * gives an empty vector.
 */
#pragma once
// Window id lists for tests: ids({1, 2, 3}).

#include "Base/Ids.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

inline std::vector<base::WindowId> ids(std::initializer_list<std::uint64_t> raw)
{
    std::vector<base::WindowId> out;
    for (auto r : raw)
        out.push_back(base::WindowId { r });
    return out;
}
