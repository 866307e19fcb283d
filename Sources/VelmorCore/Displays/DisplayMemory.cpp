// Recording, pruning, queries and the stored form of the display memory.

#include "VelmorCore/Displays/DisplayMemory.h"
#include "Base/Json.h"
#include "VelmorCore/Displays/DisplayMemoryDetail.h"
#include "VelmorCore/Geometry/Geometry.h"

#include "Base/Text.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace velmor {

namespace json = base::json;
namespace text = base::text;
using base::Date;
using base::Rect;
using base::WindowId;

namespace {

// "maximized" of a stored entry: absent in files written before it existed.
DisplayMemory::Maximized savedMaximized(const json::Value& window)
{
    // A missing value reads as no. fromJson calls this inside its decoding step, so a value that
    // does not decode fails the whole load.
    const json::Value* value = json::optional(window, "maximized");
    return value != nullptr && json::asBool(*value) ? DisplayMemory::Maximized::yes : DisplayMemory::Maximized::no;
}

// What ties a window to an entry of another configuration: the document, or
// else the normalised title, within one application. Keys and applications are
// numbered once per call (canonically equal texts get one number), and every
// distinct signature is looked at once, however many entries repeat it.
class BindingKeys {
public:
    // binding has no value when the signature has neither a document path nor a title left after
    // normalising. bindElsewhere leaves such windows and entries alone.
    struct Forms {
        int bundle;
        std::optional<int> binding;
    };

    // The returned reference stays valid while further signatures are added, because an
    // unordered_map does not move its elements when it grows. bindElsewhere relies on this when it
    // keeps pointers to the forms of the live windows.
    const Forms& of(const WindowSignature& signature)
    {
        std::string text = signatureText(signature);
        if (const auto found = m_forms.find(text); found != m_forms.end())
            return found->second;
        return m_forms.emplace(std::move(text), make(signature)).first->second;
    }

private:
    // A document path takes precedence over the title, so windows on the same document share a key
    // whatever their titles say, and a signature with a path never shares a key with one that has
    // only a title. The bundle is part of both kinds of key, so equal titles in two applications
    // stay apart.
    Forms make(const WindowSignature& signature)
    {
        const std::string bundle = text::nfc(signature.bundleID);
        std::string key;
        // The length prefix keeps the joined parts distinct: without it, "ab" followed by "c"
        // would give the same key as "a" followed by "bc".
        appendLengthPrefixed(key, bundle);
        const int bundleNumber = number("b" + key);
        if (signature.documentPath) {
            appendLengthPrefixed(key, text::nfc(*signature.documentPath));
            return Forms { bundleNumber, number("d" + key) };
        }
        const std::string normalized = WindowSignature::normalize(signature.title, signature.bundleID);
        if (normalized.empty())
            return Forms { bundleNumber, std::nullopt };
        appendLengthPrefixed(key, text::nfc(normalized));
        return Forms { bundleNumber, number("t" + key) };
    }

    // The next number is the count of texts so far, and emplace leaves a known text with the
    // number it has: the first text gets 0, a second one 1, and the first again 0. The letters b,
    // d and t in front keep bundles, documents and titles apart in this one table.
    int number(const std::string& text)
    {
        return m_numbers.emplace(text, static_cast<int>(m_numbers.size())).first->second;
    }

    std::unordered_map<std::string, Forms> m_forms;
    std::unordered_map<std::string, int> m_numbers;
};

// Tests the frame against one screen at a time, so its parts on several screens are not added up.
// With no screens the answer is false.
bool liesOnAny(const Rect& frame, const std::vector<DisplayMemory::Screen>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const DisplayMemory::Screen& screen) {
        return Geometry::shows(frame, std::span(&screen.frame, 1), Geometry::keptOverlap);
    });
}

// Gives entries() something to refer to for an unknown key; a local list would be gone by the time
// the caller reads it.
const std::vector<DisplayMemory::Entry>& noEntries()
{
    static const std::vector<DisplayMemory::Entry> none;
    return none;
}

} // namespace

// Looks the key up as given, so callers must pass it already composed, as the keys in
// m_configurations are.
std::vector<DisplayMemory::Entry>* DisplayMemory::list(const std::string& key)
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

// The back of m_configurations is the newest. Removing the key first keeps it in the list once
// only.
void DisplayMemory::makeMostRecent(const std::string& key)
{
    std::erase(m_configurations, key);
    m_configurations.push_back(key);
}

// Entries and key go together, so that both containers keep naming the same configurations. The
// entries go first, while the front key can still be read.
void DisplayMemory::keepNewestConfigurations()
{
    while (m_configurations.size() > maxConfigurations) {
        m_entries.erase(m_configurations.front());
        m_configurations.erase(m_configurations.begin());
    }
}

// Windows already bound here are updated first, then exactly equal signatures claim unbound
// entries, and what is left gets new entries. In this way a window seen repeatedly refreshes its
// one entry instead of adding more.
void DisplayMemory::record(const LiveWindows& windows, std::string_view key, Date now)
{
    const std::string k = text::nfc(key);
    if (k.empty())
        return;
    std::vector<Entry>& entries = m_entries[k];
    const auto tied = tiedIndex(entries);
    LiveWindows remaining;
    for (const auto& [id, live] : windows) {
        // A frame that is not finite cannot be stored (JSON has no such numbers,
        // and the state file would no longer load): it counts as no frame.
        if (!live.frame || !live.frame->isFinite())
            continue;
        // The window id alone decides here, so the entry takes over the current signature and
        // follows a window whose title or document has changed.
        if (const auto found = tied.find(id); found != tied.end()) {
            Entry& entry = entries[found->second];
            entry.signature = live.signature;
            entry.frame = *live.frame;
            entry.maximized = live.maximized;
            entry.seen = now;
        } else {
            remaining.emplace(id, live);
        }
    }
    // Only equal signatures pair here, so the signature needs no update below, and a window with a
    // merely similar title gets its own entry instead of overwriting another's frame.
    const auto exact = pairs(remaining, entries, Pairing::exactOnly);
    for (const auto& [id, index] : exact) {
        Entry& entry = entries[index];
        entry.window = id;
        entry.frame = *remaining.at(id).frame;
        entry.maximized = remaining.at(id).maximized;
        entry.seen = now;
    }
    for (const auto& [id, live] : remaining)
        if (!exact.contains(id))
            entries.emplace_back(live.signature, *live.frame, now, id, live.maximized);
    // An empty list (no windows with frames, nothing remembered) goes in pruning.
    makeMostRecent(k);
    // All windows are passed, including those without a usable frame, because binding looks only
    // at signatures and ids.
    bindElsewhere(windows, k);
    // Pruning comes last: entries just bound are exempt from the age limit, and k, now the newest
    // key, is not among those dropped as surplus.
    prune(now);
}

// Counts, per configuration, the free windows and the unbound entries for each binding key, and
// binds where both counts are one. With two free windows titled alike and one entry for that
// title, the count is 2 to 1 and nothing is bound. Frames and times of the entries stay as they
// are.
void DisplayMemory::bindElsewhere(const LiveWindows& windows, std::string_view exceptKey)
{
    const std::string except = text::nfc(exceptKey);
    BindingKeys keys;
    // The live windows' forms, in window order, made on first need.
    std::vector<const BindingKeys::Forms*> liveForms;

    for (const std::string& configuration : m_configurations) {
        if (configuration == except)
            continue;
        std::vector<Entry>* entries = list(configuration);
        if (entries == nullptr)
            continue;
        if (liveForms.empty())
            for (const auto& [id, live] : windows)
                liveForms.push_back(&keys.of(live.signature));

        // A window bound to an entry of this configuration is not free, which keeps it from being
        // bound to a second one.
        std::unordered_set<std::uint64_t> boundHere;
        for (const Entry& entry : *entries)
            if (entry.window)
                boundHere.insert(base::raw(*entry.window));

        // Per binding key: how many windows or entries have it, and the last one.
        struct Tally {
            // window is filled in for live windows and index for entries. Each holds the last one
            // counted, so it identifies a single partner only when count is 1.
            int count = 0;
            WindowId window {};
            std::size_t index = 0;
        };
        std::unordered_set<int> freeBundles;
        std::unordered_map<int, Tally> freeByKey;
        // w follows the iterator through liveForms, which was filled in the same map order. It
        // advances in the loop header so that skipped windows count too.
        std::size_t w = 0;
        for (auto it = windows.begin(); it != windows.end(); ++it, ++w) {
            if (boundHere.contains(base::raw(it->first)))
                continue;
            freeBundles.insert(liveForms[w]->bundle);
            if (const auto binding = liveForms[w]->binding) {
                Tally& tally = freeByKey[*binding];
                ++tally.count;
                tally.window = it->first;
            }
        }
        if (freeByKey.empty())
            continue;

        std::unordered_map<int, Tally> unboundByKey;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const Entry& entry = (*entries)[i];
            if (entry.isBound())
                continue;
            const BindingKeys::Forms& forms = keys.of(entry.signature);
            if (!forms.binding || !freeBundles.contains(forms.bundle) || !freeByKey.contains(*forms.binding))
                continue;
            Tally& tally = unboundByKey[*forms.binding];
            ++tally.count;
            tally.index = i;
        }
        // Only where exactly one window and one entry share the key; each key
        // binds apart from the others, so the walking order does not matter.
        for (const auto& [binding, tally] : unboundByKey) {
            // The lookup always succeeds, since entries were tallied only for keys that a free
            // window has.
            const Tally& free = freeByKey.at(binding);
            if (tally.count == 1 && free.count == 1)
                (*entries)[tally.index].window = free.window;
        }
    }
}

void DisplayMemory::prune(Date now)
{
    // An entry seen exactly at the cutoff stays. Bound entries stay whatever their age.
    const Date cutoff = now - forgetAfter;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        std::vector<Entry> kept;
        for (Entry& entry : it->second)
            if (entry.isBound() || entry.seen >= cutoff)
                kept.push_back(std::move(entry));
        // With 153 entries left and a limit of 150, the first three in the sorted order are
        // dropped. Bound entries are among them only when there are fewer than three unbound ones.
        if (kept.size() > maxWindowsPerConfiguration) {
            // Unbound before bound, older first, list order among equals.
            std::vector<std::size_t> order(kept.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return std::tuple(kept[a].isBound(), orderable(kept[a].seen.secondsSinceReference))
                    < std::tuple(kept[b].isBound(), orderable(kept[b].seen.secondsSinceReference));
            });
            // Marking by index instead of keeping the sorted order lets the survivors stay in
            // their original list order.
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
            it = m_entries.erase(it);
        } else {
            it->second = std::move(kept);
            ++it;
        }
    }
    // Keys of emptied configurations go before the limit is applied, so that they do not use up
    // places and push out configurations that still have entries.
    std::erase_if(m_configurations, [&](const std::string& key) { return !m_entries.contains(key); });
    keepNewestConfigurations();
}

// Only the binding is cleared. The entry can be matched to another window later, but is now
// subject to the age limit in prune.
void DisplayMemory::forget(const std::set<WindowId>& liveIds)
{
    for (auto& [key, entries] : m_entries)
        for (Entry& entry : entries)
            if (entry.window && !liveIds.contains(*entry.window))
                entry.window.reset();
}

// Returns false and changes nothing when either key is empty, both are the same after composing,
// the target already has entries or the former key is unknown. Bindings move along with the
// entries.
bool DisplayMemory::adopt(std::string_view former, std::string_view key)
{
    const std::string from = text::nfc(former);
    const std::string to = text::nfc(key);
    if (from.empty() || to.empty() || from == to || m_entries.contains(to))
        return false;
    const auto found = m_entries.find(from);
    if (found == m_entries.end())
        return false;
    std::vector<Entry> entries = std::move(found->second);
    m_entries.erase(found);
    m_entries.emplace(to, std::move(entries));
    // Replacing the key where it stands keeps its rank by age; makeMostRecent would turn it into
    // the newest.
    std::replace(m_configurations.begin(), m_configurations.end(), from, to);
    return true;
}

// For a known key the reference points into this memory, so it must not be used after a call that
// changes or removes that configuration.
const std::vector<DisplayMemory::Entry>& DisplayMemory::entries(std::string_view key) const
{
    const auto found = m_entries.find(text::nfc(key));
    return found == m_entries.end() ? noEntries() : found->second;
}

// When several entries are bound to one window, emplace keeps the first, which agrees with what
// frame() returns.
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
    for (const Entry& entry : entries(key))
        if (entry.window == window)
            return entry.frame;
    return std::nullopt;
}

// False also stands for an unknown key or a window with no bound entry.
bool DisplayMemory::maximized(WindowId window, std::string_view key) const
{
    for (const Entry& entry : entries(key))
        if (entry.window == window)
            return entry.maximized == Maximized::yes;
    return false;
}

// The saved frame is looked at only when there is no remembered one.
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

// Configurations are written as an array in the order of m_configurations, and that order is the
// only record of which is newest.
json::Value DisplayMemory::toJson() const
{
    json::Value configurations = json::Value::array();
    for (const std::string& key : m_configurations) {
        json::Value windows = json::Value::array();
        for (const Entry& entry : entries(key)) {
            json::Value window { { "signature", entry.signature.toJson() }, { "frame", json::encode(entry.frame) },
                { "seen", json::encode(entry.seen) } };
            // Only when set: files stay as they were for every other window.
            if (entry.maximized == Maximized::yes)
                window["maximized"] = true;
            windows.push_back(std::move(window));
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
        // A missing list counts as an empty memory, not as an error.
        if (configurations == nullptr)
            return saved;
        for (const json::Value& configuration : json::asArray(*configurations)) {
            Saved s { json::asString(json::required(configuration, "key")), {} };
            for (const json::Value& window : json::asArray(json::required(configuration, "windows"))) {
                // Loaded entries start unbound, as window ids are not stored; match or record
                // binds them again.
                s.windows.emplace_back(
                    json::nested(WindowSignature::fromJson(json::required(window, "signature")), "signature"),
                    json::asRect(json::required(window, "frame")), json::asDate(json::required(window, "seen")),
                    std::nullopt, savedMaximized(window));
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
        // Only a key that can be read as screens allows the position check; otherwise all its
        // entries are kept.
        if (const auto screens = DisplayMemory::screens(key)) {
            for (Entry& entry : s.windows)
                if (liesOnAny(entry.frame, *screens))
                    kept.push_back(std::move(entry));
        } else {
            kept = std::move(s.windows);
        }
        if (kept.empty())
            continue;
        // Going through the stored order makes the last configuration the newest again. If two
        // stored keys become equal once composed, the later one with entries left replaces the
        // earlier.
        memory.makeMostRecent(key);
        memory.m_entries[key] = std::move(kept);
    }
    // Only the number of configurations is limited here. Age and the number of windows are checked
    // at the next prune.
    memory.keepNewestConfigurations();
    return memory;
}

// The binding is printed although equality ignores it, so two equal entries can print differently.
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
