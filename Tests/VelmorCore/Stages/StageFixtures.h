#pragma once
// Small builders that speak the stage book's domain in its tests.

#include "VelmorCore/Stages/StageBook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace stagefixtures {

using base::Rect;
using base::WindowId;
using velmor::AppRule;
using velmor::PersistedState;
using velmor::SavedWindow;
using velmor::Stage;
using velmor::StageBook;
using velmor::StageColor;
using velmor::Uuid;
using velmor::WindowSignature;

// Stage ids that read well in failures: 00000000-0000-0000-0000-0000000000NN.
inline Uuid sid(std::uint8_t n)
{
    Uuid::Bytes bytes {};
    bytes[15] = n;
    return Uuid(bytes);
}

inline WindowId w(std::uint64_t n)
{
    return WindowId { n };
}

inline WindowSignature sig(const char* bundleID, const char* title, std::optional<std::string> path = std::nullopt)
{
    return WindowSignature(bundleID, title, std::move(path));
}

inline SavedWindow saved(const char* bundleID, const char* title, std::optional<Rect> frame = std::nullopt)
{
    return SavedWindow(sig(bundleID, title), frame);
}

// Stage number n, with the palette colour of its number.
inline Stage stage(std::uint8_t n, const char* name, std::vector<SavedWindow> windows = {})
{
    return Stage(sid(n), name, std::nullopt, std::move(windows), StageColor::allCases[n % 10]);
}

// A record of the given stages, the first active unless `active` says otherwise.
inline PersistedState record(
    std::vector<Stage> stages, std::optional<Uuid> active = std::nullopt, std::vector<AppRule> rules = {})
{
    PersistedState state;
    state.activeStageID = active ? *active : stages.empty() ? Uuid() : stages.front().id;
    state.stages = std::move(stages);
    state.rules = std::move(rules);
    return state;
}

using Live = std::map<WindowId, WindowSignature>;

// Places live windows in given stages through a first reconciliation (all land
// in the active stage, the book has no pending entries) and `assign`.
inline void put(StageBook& book, const std::vector<std::tuple<std::uint64_t, WindowSignature, Uuid>>& windows)
{
    Live live;
    for (const auto& [n, signature, stageID] : windows)
        live.emplace(w(n), signature);
    for (const auto& [id, signature] : book.signatures())
        live.emplace(id, signature);
    book.reconcile(live, {});
    for (const auto& [n, signature, stageID] : windows)
        book.assign(w(n), stageID);
}

inline std::vector<std::string> names(const std::vector<Stage>& stages)
{
    std::vector<std::string> result;
    for (const Stage& s : stages)
        result.push_back(s.name);
    return result;
}

inline std::vector<Uuid> ids(const std::vector<Stage>& stages)
{
    std::vector<Uuid> result;
    for (const Stage& s : stages)
        result.push_back(s.id);
    return result;
}

} // namespace stagefixtures
