/*
 * Pairs recorded window frames with the windows that are live now, and turns the pairs into
 * put-back targets, a merged record or JSON. Planning and merging both go through `claims`, so
 * they agree on which entry belongs to which window. The pointers `claims` returns lead into the
 * record's own `entries`, so that vector must not change while they are in use. Nothing here moves
 * a window: callers get plain values back.
 */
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
    // A missing member and a stored false both read as `no`, which is why `toJson` can leave the
    // member out without losing anything.
    return value != nullptr && json::asBool(*value) ? OrganizeUndo::Maximized::yes : OrganizeUndo::Maximized::no;
}

} // namespace

OrganizeUndo::OrganizeUndo(std::string config, base::Date at, std::vector<Entry> entries)
    : config(std::move(config))
    , at(at)
    , entries(std::move(entries))
{
    // Entry order decides who wins in `claims`, so sorting makes the outcome independent of the
    // order in which windows with distinct ids were gathered. Entries that share an id keep their
    // given order.
    std::stable_sort(this->entries.begin(), this->entries.end(),
        [](const Entry& a, const Entry& b) { return base::raw(a.id) < base::raw(b.id); });
}

std::map<base::WindowId, const OrganizeUndo::Entry*> OrganizeUndo::claims(
    const std::vector<LiveWindow>& live, Run run) const
{
    std::set<base::WindowId> liveIds;
    for (const LiveWindow& window : live)
        liveIds.insert(window.id);

    std::map<base::WindowId, const Entry*> claimed;
    std::vector<const Entry*> rest;
    // The id pass finishes before signatures are tried, so a lookalike entry cannot take a window
    // that another entry names by id.
    for (const Entry& entry : entries) {
        if (run == Run::same && liveIds.contains(entry.id))
            claimed[entry.id] = &entry;
        else
            rest.push_back(&entry);
    }

    // Entries claim windows greedily in record order: best score, then lowest id.
    for (const Entry* entry : rest) {
        const LiveWindow* best = nullptr;
        int bestScore = 0;
        for (const LiveWindow& window : live) {
            if (claimed.contains(window.id))
                continue;
            const int score = window.signature.matchScore(entry->signature, velmor::WindowSignature::AppOnly::refused);
            if (score <= 0)
                continue;
            // The tie-break makes the result independent of the order of `live`: if windows 9 and
            // 4 both score 5, window 9 is best at first, then 4 replaces it for its lower id.
            if (!best || score > bestScore || (score == bestScore && base::raw(window.id) < base::raw(best->id))) {
                best = &window;
                bestScore = score;
            }
        }
        if (best)
            claimed[best->id] = entry;
    }
    return claimed;
}

std::map<base::WindowId, OrganizeUndo::Target> OrganizeUndo::plan(const std::vector<LiveWindow>& live, Run run) const
{
    std::unordered_map<base::WindowId, const LiveWindow*> byId;
    for (const LiveWindow& window : live)
        byId.emplace(window.id, &window); // the first of a repeated id wins

    std::map<base::WindowId, Target> targets;
    for (const auto& [id, entry] : claims(live, run))
        targets[id] = Target { entry->frame, entry->maximized };

    // In place means at its frame and, when it was maximized, maximized still.
    std::erase_if(targets, [&](const auto& target) {
        // `at` always finds the window here, because `claims` hands out only ids taken from
        // `live`.
        const LiveWindow* window = byId.at(target.first);
        const bool stateLost = target.second.maximized == Maximized::yes && window->maximized == Maximized::no;
        // A window with no known frame stays in the plan, since it can't be shown to be in place.
        // A window recorded as plain but maximized now is judged by its frame alone.
        return window->frame && !velmor::DisplaySettle::moved(*window->frame, target.second.frame) && !stateLost;
    });
    return targets;
}

OrganizeUndo OrganizeUndo::mergedOnto(
    const OrganizeUndo& earlier, const std::vector<LiveWindow>& live, Run earlierRun) const
{
    std::unordered_map<base::WindowId, const LiveWindow*> byId;
    for (const LiveWindow& window : live)
        byId.emplace(window.id, &window);

    std::vector<Entry> merged;
    std::set<base::WindowId> held;
    std::set<const Entry*> found;
    for (const auto& [id, entry] : earlier.claims(live, earlierRun)) {
        // Identity comes from the live window, position from the earlier entry. If earlier entry 7
        // finds live window 12, it is stored as 12 with its old frame, and this record's own entry
        // 12 is then passed over because 12 is in `held`.
        merged.push_back({ id, byId.at(id)->signature, entry->frame, entry->maximized });
        held.insert(id);
        // Tracked by address, because an entry matched by signature may now stand under an id
        // other than its own.
        found.insert(entry);
    }
    if (earlierRun == Run::same) {
        for (const Entry& entry : earlier.entries) {
            // The insert both tests and reserves the id: an unclaimed entry is skipped if its id
            // is already taken, and otherwise keeps this record's entry for the same id out below.
            if (!found.contains(&entry) && held.insert(entry.id).second)
                merged.push_back(entry);
        }
    }
    for (const Entry& entry : entries) {
        if (!held.contains(entry.id))
            merged.push_back(entry);
    }
    // The entries were gathered in up to three groups, and the constructor puts them back in id
    // order.
    return OrganizeUndo(config, at, std::move(merged));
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
