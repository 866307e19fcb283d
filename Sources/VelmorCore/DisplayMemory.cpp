// Recording, pruning, queries and the stored form of the display memory.

#include "VelmorCore/DisplayMemory.h"
#include "VelmorCore/DisplayMemoryDetail.h"
#include "VelmorCore/Geometry.h"

#include "Base/Text.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace velmor {

namespace json = base::json;
namespace text = base::text;
using base::Date;
using base::Rect;
using base::WindowId;

namespace {

// What ties a window to an entry of another configuration: the document, or
// else the normalised title; within one application.
struct BindingKey {
    // Part of the key, so windows of different applications do not tie even when their titles are
    // the same.
    std::string bundleID;
    // Keeps a title that happens to read like a path from matching a document with that path.
    bool isDocument;
    std::string text;

    friend auto operator<=>(const BindingKey&, const BindingKey&) = default;
};

// None when there is neither a document path nor a non-empty normalised title; such a window or
// entry takes no part in binding across configurations. The parts are NFC-normalised because the
// keys compare as plain strings, and two spellings of one accented title must come out equal.
std::optional<BindingKey> bindingKey(const WindowSignature& signature, MatchKeyMemo& memo)
{
    if (signature.documentPath)
        return BindingKey { text::nfc(signature.bundleID), true, text::nfc(*signature.documentPath) };
    const std::string& normalized = memo.of(signature).normalizedTitle;
    if (normalized.empty())
        return std::nullopt;
    return BindingKey { text::nfc(signature.bundleID), false, text::nfc(normalized) };
}

// Overlap that keeps a read entry on one of its configuration's screens.
constexpr double keptOverlap = 40;

// One screen has to hold enough of the frame on its own, as overlaps with several screens are not
// added up. Both sides must exceed the limit: an overlap of 41 by 40 points does not count, 41 by
// 41 does.
bool liesOnAny(const Rect& frame, const std::vector<DisplayMemory::Screen>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const DisplayMemory::Screen& screen) {
        const Rect overlap = frame.intersection(screen.frame);
        return !overlap.isNull() && overlap.width() > keptOverlap && overlap.height() > keptOverlap;
    });
}

// A static list, so that `entries` can return a reference even for a key it does not know.
const std::vector<DisplayMemory::Entry>& noEntries()
{
    static const std::vector<DisplayMemory::Entry> none;
    return none;
}

} // namespace

// Looks the key up as given, so the caller must pass the NFC form under which `record` and
// `fromJson` store it.
std::vector<DisplayMemory::Entry>* DisplayMemory::list(const std::string& key)
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

// `m_configurations` runs from least to most recent. Erasing the key first keeps it from standing
// there twice.
void DisplayMemory::makeMostRecent(const std::string& key)
{
    std::erase(m_configurations, key);
    m_configurations.push_back(key);
}

void DisplayMemory::keepNewestConfigurations()
{
    // The front is the least recent key. Its entries leave together with its name, so the two
    // containers stay in step.
    while (m_configurations.size() > maxConfigurations) {
        m_entries.erase(m_configurations.front());
        m_configurations.erase(m_configurations.begin());
    }
}

// Works in three steps: windows already tied to an entry refresh it, the others are paired exactly
// with entries and bound, and those left over become new entries. Windows without a frame are
// skipped. An empty key records nothing.
void DisplayMemory::record(const LiveWindows& windows, std::string_view key, Date now)
{
    const std::string k = text::nfc(key);
    if (k.empty())
        return;
    std::vector<Entry>& entries = m_entries[k];
    // These are positions in `entries`. They hold through the loop below because nothing is added
    // or removed there.
    const auto tied = tiedIndex(entries);
    LiveWindows remaining;
    for (const auto& [id, live] : windows) {
        if (!live.frame)
            continue;
        if (const auto found = tied.find(id); found != tied.end()) {
            Entry& entry = entries[found->second];
            // The signature is refreshed too, so the entry follows a window whose title or
            // document has changed.
            entry.signature = live.signature;
            entry.frame = *live.frame;
            entry.seen = now;
        } else {
            remaining.emplace(id, live);
        }
    }
    // Runs before new entries are appended, so a new window cannot pair with an entry made for
    // another window in this same call.
    const auto exact = pairs(remaining, entries, Pairing::exactOnly);
    for (const auto& [id, index] : exact) {
        Entry& entry = entries[index];
        entry.window = id;
        entry.frame = *remaining.at(id).frame;
        entry.seen = now;
    }
    for (const auto& [id, live] : remaining)
        if (!exact.contains(id))
            entries.emplace_back(live.signature, *live.frame, now, id);
    // An empty list (no windows with frames, nothing remembered) goes in pruning.
    makeMostRecent(k);
    // Gets the full set of windows, not just `remaining`: a window tied in this configuration may
    // still be unbound in others.
    bindElsewhere(windows, k);
    // Comes after the binding, so entries bound a moment ago are spared the age limit. The key has
    // been made most recent before this, so it is the last one the configuration limit would drop.
    prune(now);
}

// Ties unbound entries of the other configurations to live windows by `BindingKey`. Just the
// binding is set; signature, frame and date stay as remembered there. With two free windows titled
// "Notes" and one such entry nothing is bound, because either choice would be a guess.
void DisplayMemory::bindElsewhere(const LiveWindows& windows, std::string_view exceptKey)
{
    const std::string except = text::nfc(exceptKey);
    MatchKeyMemo memo;
    // Kept across the loop over configurations. A window without a key is stored as an empty
    // optional, so it is not worked out again either.
    std::map<WindowId, std::optional<BindingKey>> liveKeys;
    auto liveKey = [&](WindowId id, const WindowSignature& signature) -> const std::optional<BindingKey>& {
        auto found = liveKeys.find(id);
        if (found == liveKeys.end())
            found = liveKeys.emplace(id, bindingKey(signature, memo)).first;
        return found->second;
    };

    for (const std::string& configuration : m_configurations) {
        if (configuration == except)
            continue;
        std::vector<Entry>* entries = list(configuration);
        if (entries == nullptr)
            continue;
        // A window that already has an entry here must not be given a second one.
        std::set<WindowId> boundHere;
        for (const Entry& entry : *entries)
            if (entry.window)
                boundHere.insert(*entry.window);

        // A cheap filter: entries of applications without a free window are passed over before
        // their title has to be normalised.
        std::set<std::string> freeBundles;
        std::map<BindingKey, std::vector<WindowId>> freeByKey;
        // Windows without a frame take part as well, since binding needs nothing but the
        // signature.
        for (const auto& [id, live] : windows) {
            if (boundHere.contains(id))
                continue;
            freeBundles.insert(text::nfc(live.signature.bundleID));
            if (const auto& key = liveKey(id, live.signature))
                freeByKey[*key].push_back(id);
        }
        if (freeByKey.empty())
            continue;

        std::map<BindingKey, std::vector<std::size_t>> unboundByKey;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const Entry& entry = (*entries)[i];
            if (entry.isBound() || !freeBundles.contains(text::nfc(entry.signature.bundleID)))
                continue;
            if (const auto key = bindingKey(entry.signature, memo); key && freeByKey.contains(*key))
                unboundByKey[*key].push_back(i);
        }
        // Only where exactly one window and one entry share the key.
        for (const auto& [key, indices] : unboundByKey) {
            // `at` cannot fail: a key enters `unboundByKey` only after it was found in
            // `freeByKey`.
            const std::vector<WindowId>& ids = freeByKey.at(key);
            if (indices.size() == 1 && ids.size() == 1)
                (*entries)[indices.front()].window = ids.front();
        }
    }
}

// Drops stale entries, then trims long lists, then removes empty configurations and surplus old
// ones. A bound entry does not expire by age, but it can still fall to the two count limits. An
// entry seen exactly at the cutoff stays.
void DisplayMemory::prune(Date now)
{
    const Date cutoff = now - forgetAfter;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        std::vector<Entry> kept;
        for (Entry& entry : it->second)
            if (entry.isBound() || entry.seen >= cutoff)
                kept.push_back(std::move(entry));
        if (kept.size() > maxWindowsPerConfiguration) {
            // Unbound before bound, older first, list order among equals.
            std::vector<std::size_t> order(kept.size());
            std::iota(order.begin(), order.end(), 0);
            // False sorts before true, which puts unbound entries first. `orderable` turns a
            // not-a-number date into infinity, so the comparison stays a valid ordering and such
            // an entry leaves last within its group.
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return std::tuple(kept[a].isBound(), orderable(kept[a].seen.secondsSinceReference))
                    < std::tuple(kept[b].isBound(), orderable(kept[b].seen.secondsSinceReference));
            });
            // Entries are marked by position instead of being taken in sorted order, so the
            // survivors keep their order in the list.
            std::vector<bool> dropped(kept.size(), false);
            for (std::size_t i = 0; i < kept.size() - maxWindowsPerConfiguration; ++i)
                dropped[order[i]] = true;
            std::vector<Entry> survivors;
            for (std::size_t i = 0; i < kept.size(); ++i)
                if (!dropped[i])
                    survivors.push_back(std::move(kept[i]));
            kept = std::move(survivors);
        }
        if (kept.empty()) {
            // `erase` returns the next element, which is why the loop header does not advance the
            // iterator.
            it = m_entries.erase(it);
        } else {
            it->second = std::move(kept);
            ++it;
        }
    }
    // Done before the configuration limit is applied, so names without entries do not use up
    // places.
    std::erase_if(m_configurations, [&](const std::string& key) { return !m_entries.contains(key); });
    keepNewestConfigurations();
}

// Removes bindings to windows that are gone but keeps the entries, which can be bound again later.
// From then on the age limit applies to them.
void DisplayMemory::forget(const std::set<WindowId>& liveIds)
{
    for (auto& [key, entries] : m_entries)
        for (Entry& entry : entries)
            if (entry.window && !liveIds.contains(*entry.window))
                entry.window.reset();
}

const std::vector<DisplayMemory::Entry>& DisplayMemory::entries(std::string_view key) const
{
    const auto found = m_entries.find(text::nfc(key));
    return found == m_entries.end() ? noEntries() : found->second;
}

// Should two entries hold the same window, `emplace` keeps the first, which is also the one
// `frame` returns.
std::map<WindowId, Rect> DisplayMemory::frames(std::string_view key) const
{
    std::map<WindowId, Rect> frames;
    for (const Entry& entry : entries(key))
        if (entry.window)
            frames.emplace(*entry.window, entry.frame);
    return frames;
}

std::optional<Rect> DisplayMemory::frame(WindowId window, std::string_view key) const
{
    // An unbound entry compares unequal to any window id, so it is passed over without a separate
    // test.
    for (const Entry& entry : entries(key))
        if (entry.window == window)
            return entry.frame;
    return std::nullopt;
}

// The remembered frame wins over the saved one, and either is fitted to the visible areas before
// use. With neither there is no placement.
std::optional<Rect> DisplayMemory::placement(
    const std::optional<Rect>& remembered, const std::optional<Rect>& saved, const std::vector<Rect>& visible)
{
    constexpr double reach = 40;
    if (remembered)
        return Geometry::fit(*remembered, visible, reach);
    if (saved)
        return Geometry::fit(*saved, visible, reach);
    return std::nullopt;
}

// Bindings are left out, so entries read back start unbound. The order of the array carries the
// recency of the configurations.
json::Value DisplayMemory::toJson() const
{
    json::Value configurations = json::Value::array();
    for (const std::string& key : m_configurations) {
        json::Value windows = json::Value::array();
        for (const Entry& entry : entries(key)) {
            windows.push_back(json::Value { { "signature", entry.signature.toJson() }, { "frame", json::encode(entry.frame) },
                { "seen", json::encode(entry.seen) } });
        }
        configurations.push_back(json::Value { { "key", key }, { "windows", std::move(windows) } });
    }
    return json::Value { { "configurations", std::move(configurations) } };
}

base::Result<DisplayMemory> DisplayMemory::fromJson(const json::Value& value)
{
    struct Saved {
        std::string key;
        std::vector<Entry> windows;
    };
    // Everything is decoded before anything is kept: one bad value fails it all.
    auto decoded = json::decode([&] {
        std::vector<Saved> saved;
        const json::Value* configurations = json::optional(value, "configurations");
        // A missing list is not an error and gives an empty memory.
        if (configurations == nullptr)
            return saved;
        for (const json::Value& configuration : json::asArray(*configurations)) {
            Saved s { json::asString(json::required(configuration, "key")), {} };
            for (const json::Value& window : json::asArray(json::required(configuration, "windows"))) {
                auto signature = WindowSignature::fromJson(json::required(window, "signature"));
                // The signature reports failure as a result; throwing turns it into the same kind
                // of failure as the other decoding steps.
                if (!signature)
                    throw json::DecodeError("signature: " + signature.error());
                s.windows.emplace_back(std::move(signature).value(), json::asRect(json::required(window, "frame")),
                    json::asDate(json::required(window, "seen")), std::nullopt);
            }
            saved.push_back(std::move(s));
        }
        return saved;
    });
    if (!decoded)
        return base::Error { decoded.error() };

    DisplayMemory memory;
    for (Saved& s : std::move(decoded).value()) {
        std::string key = text::nfc(s.key);
        if (key.empty() || s.windows.empty())
            continue;
        std::vector<Entry> kept;
        // A key that cannot be read as screens offers nothing to check against, so its entries are
        // kept unfiltered.
        if (const auto screens = DisplayMemory::screens(key)) {
            for (Entry& entry : s.windows)
                if (liesOnAny(entry.frame, *screens))
                    kept.push_back(std::move(entry));
        } else {
            kept = std::move(s.windows);
        }
        if (kept.empty())
            continue;
        // Replays the stored order from oldest to newest. If two stored keys become equal after
        // NFC, the later list replaces the earlier one and takes the newest place.
        memory.makeMostRecent(key);
        memory.m_entries[key] = std::move(kept);
    }
    // Only the number of configurations is limited here; the age and window limits are left to
    // `prune`.
    memory.keepNewestConfigurations();
    return memory;
}

std::ostream& operator<<(std::ostream& os, const DisplayMemory::Entry& entry)
{
    os << entry.signature << " at " << entry.frame << " seen " << entry.seen;
    if (entry.window)
        os << " bound to " << *entry.window;
    return os;
}

std::ostream& operator<<(std::ostream& os, const DisplayMemory::Matched& matched)
{
    return os << matched.frame << " (" << matched.how << ")";
}

} // namespace velmor
