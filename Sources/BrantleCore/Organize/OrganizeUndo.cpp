#include "BrantleCore/Organize/OrganizeUndo.h"

#include "Base/Json.h"
#include "VelmorCore/Displays/DisplaySettle.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

namespace brantle {

namespace json = base::json;

namespace {

// "maximized" of a stored entry: absent in records written before it existed.
OrganizeUndo::Maximized savedMaximized(const json::Value& item)
{
    const json::Value* value = json::optional(item, "maximized");
    return value != nullptr && json::asBool(*value) ? OrganizeUndo::Maximized::yes : OrganizeUndo::Maximized::no;
}

} // namespace

OrganizeUndo::OrganizeUndo(std::string config, base::Date at, std::vector<Entry> entries)
    : config(std::move(config))
    , at(at)
    , entries(std::move(entries))
{
    std::stable_sort(this->entries.begin(), this->entries.end(),
        [](const Entry& a, const Entry& b) { return base::raw(a.id) < base::raw(b.id); });
}

std::map<base::WindowId, OrganizeUndo::Target> OrganizeUndo::plan(const std::vector<LiveWindow>& live, Run run) const
{
    std::unordered_map<base::WindowId, const LiveWindow*> byId;
    for (const LiveWindow& window : live)
        byId.emplace(window.id, &window); // the first of a repeated id wins

    std::map<base::WindowId, Target> targets;
    std::set<base::WindowId> used;
    std::vector<const Entry*> rest;
    for (const Entry& entry : entries) {
        if (run == Run::same && byId.contains(entry.id)) {
            targets[entry.id] = Target { entry.frame, entry.maximized };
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
        targets[best->id] = Target { entry->frame, entry->maximized };
        used.insert(best->id);
    }

    // In place means at its frame and, when it was maximized, maximized still.
    std::erase_if(targets, [&](const auto& target) {
        const LiveWindow* window = byId.at(target.first);
        const bool stateLost = target.second.maximized == Maximized::yes && window->maximized == Maximized::no;
        return window->frame && !velmor::DisplaySettle::moved(*window->frame, target.second.frame) && !stateLost;
    });
    return targets;
}

json::Value OrganizeUndo::toJson() const
{
    json::Value list = json::Value::array();
    for (const Entry& entry : entries) {
        json::Value item {
            { "id", base::raw(entry.id) },
            { "signature", entry.signature.toJson() },
            { "frame", json::encode(entry.frame) },
        };
        // Only when set: every other entry stays as records were written before.
        if (entry.maximized == Maximized::yes)
            item["maximized"] = true;
        list.push_back(std::move(item));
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
                savedMaximized(item),
            });
        }
        return record;
    });
}

void PrintTo(OrganizeUndo::Maximized maximized, std::ostream* os)
{
    *os << (maximized == OrganizeUndo::Maximized::yes ? "maximized" : "plain");
}

std::ostream& operator<<(std::ostream& os, const OrganizeUndo::Target& target)
{
    os << target.frame;
    if (target.maximized == OrganizeUndo::Maximized::yes)
        os << " maximized";
    return os;
}

} // namespace brantle
