#include "BrantleCore/Organize/OrganizeUndo.h"

#include "Base/Json.h"
#include "VelmorCore/Displays/DisplaySettle.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

namespace brantle {

namespace json = base::json;

OrganizeUndo::OrganizeUndo(std::string config, base::Date at, std::vector<Entry> entries)
    : config(std::move(config))
    , at(at)
    , entries(std::move(entries))
{
    std::stable_sort(this->entries.begin(), this->entries.end(),
        [](const Entry& a, const Entry& b) { return base::raw(a.id) < base::raw(b.id); });
}

std::map<base::WindowId, base::Rect> OrganizeUndo::plan(const std::vector<LiveWindow>& live, Run run) const
{
    std::unordered_map<base::WindowId, const LiveWindow*> byId;
    for (const LiveWindow& window : live)
        byId.emplace(window.id, &window); // the first of a repeated id wins

    std::map<base::WindowId, base::Rect> targets;
    std::set<base::WindowId> used;
    std::vector<const Entry*> rest;
    for (const Entry& entry : entries) {
        if (run == Run::same && byId.contains(entry.id)) {
            targets[entry.id] = entry.frame;
            used.insert(entry.id);
        } else {
            rest.push_back(&entry);
        }
    }

    // Entries claim windows greedily in record order: best score, then lowest id.
    for (const Entry* entry : rest) {
        const LiveWindow* best = nullptr;
        int bestScore = 0;
        for (const LiveWindow& window : live) {
            if (used.contains(window.id))
                continue;
            const int score = window.signature.matchScore(entry->signature, velmor::WindowSignature::AppOnly::refused);
            if (score <= 0)
                continue;
            if (!best || score > bestScore || (score == bestScore && base::raw(window.id) < base::raw(best->id))) {
                best = &window;
                bestScore = score;
            }
        }
        if (!best)
            continue;
        targets[best->id] = entry->frame;
        used.insert(best->id);
    }

    std::erase_if(targets, [&](const auto& target) {
        const LiveWindow* window = byId.at(target.first);
        return window->frame && !velmor::DisplaySettle::moved(*window->frame, target.second);
    });
    return targets;
}

json::Value OrganizeUndo::toJson() const
{
    json::Value list = json::Value::array();
    for (const Entry& entry : entries) {
        list.push_back(json::Value {
            { "id", base::raw(entry.id) },
            { "signature", entry.signature.toJson() },
            { "frame", json::encode(entry.frame) },
        });
    }
    return json::Value { { "config", config }, { "at", json::encode(at) }, { "entries", list } };
}

base::Result<OrganizeUndo> OrganizeUndo::fromJson(const json::Value& value)
{
    return json::decode([&] {
        OrganizeUndo record;
        record.config = json::asString(json::required(value, "config"));
        record.at = json::asDate(json::required(value, "at"));
        for (const json::Value& item : json::asArray(json::required(value, "entries"))) {
            record.entries.push_back(Entry {
                base::WindowId { json::asInteger<std::uint64_t>(json::required(item, "id")) },
                json::nested(velmor::WindowSignature::fromJson(json::required(item, "signature")), "signature"),
                json::asRect(json::required(item, "frame")),
            });
        }
        return record;
    });
}

} // namespace brantle
