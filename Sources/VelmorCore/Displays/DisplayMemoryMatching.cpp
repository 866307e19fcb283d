// Matching live windows to the remembered entries of a configuration.

#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Displays/DisplayMemoryDetail.h"

#include "Base/Text.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace velmor {

namespace text = base::text;
using base::Rect;
using base::WindowId;

namespace {

// One possible pairing of a live window with an entry; index is the entry's place in the entries
// vector.
struct Candidate {
    int score;
    double distance;
    WindowId id;
    std::size_t index;
};

// Sums how far apart the centres and the sizes are. A frame moved 10 points right scores 10; one
// widened by 20 from a fixed left edge scores 30, as its centre moves 10 too. Not-a-number in
// either frame makes the sum not-a-number.
double distance(const Rect& a, const Rect& b)
{
    return std::fabs(a.midX() - b.midX()) + std::fabs(a.midY() - b.midY()) + std::fabs(a.width() - b.width())
        + std::fabs(a.height() - b.height());
}

} // namespace

std::string signatureText(const WindowSignature& s)
{
    std::string text;
    appendLengthPrefixed(text, s.bundleID);
    appendLengthPrefixed(text, s.title);
    // The sign keeps a missing path apart from an empty one: bundle "ab" and title "c" give
    // "2:ab1:c-" without a path and "2:ab1:c+0:" with an empty path.
    if (s.documentPath) {
        text.push_back('+');
        appendLengthPrefixed(text, *s.documentPath);
    } else {
        text.push_back('-');
    }
    return text;
}

const WindowSignature::MatchKey& MatchKeyMemo::of(const WindowSignature& s)
{
    std::string text = signatureText(s);
    const auto found = m_keys.find(text);
    if (found != m_keys.end())
        return found->second;
    return m_keys.emplace(std::move(text), WindowSignature::MatchKey(s)).first->second;
}

// Looks the raw text up first, so normalisation runs only for a spelling not met before in this
// object.
int SignatureNumbers::of(const WindowSignature& s)
{
    std::string text = signatureText(s);
    if (const auto found = m_byText.find(text); found != m_byText.end())
        return found->second;
    const WindowSignature composed(text::nfc(s.bundleID), text::nfc(s.title),
        s.documentPath ? std::optional<std::string>(text::nfc(*s.documentPath)) : std::nullopt);
    // The size before insertion serves as the next number, so numbers run 0, 1, 2. When the
    // composed text is already present, emplace inserts nothing and yields the number given
    // earlier, which is how two spellings come to share one.
    const int number
        = m_byCanonicalText.emplace(signatureText(composed), static_cast<int>(m_byCanonicalText.size())).first->second;
    m_byText.emplace(std::move(text), number);
    return number;
}

std::string_view DisplayMemory::raw(Match match)
{
    switch (match) {
    case Match::tied:
        return "tied";
    case Match::title:
        return "title";
    case Match::arrangement:
        return "arrangement";
    }
    // Reached only by a value outside the enumeration; matchFromRaw does not read this text back.
    return "?";
}

std::optional<DisplayMemory::Match> DisplayMemory::matchFromRaw(std::string_view text)
{
    // A new Match case has to be added to this list as well as to raw, or its text would not be
    // read back.
    for (const Match match : { Match::tied, Match::title, Match::arrangement })
        if (raw(match) == text)
            return match;
    return std::nullopt;
}

// Works in three stages, each seeing only the windows the earlier ones left: entries already
// bound, then scored signatures, then arrangement. Pairings found in the last two stages are
// written into the entries, so the call changes the remembered configuration as well as reading
// it.
std::map<WindowId, DisplayMemory::Matched> DisplayMemory::match(
    const LiveWindows& windows, std::string_view key, Arrange arrange)
{
    // Normalised so that canonically equivalent spellings of the key ask for the same list.
    std::vector<Entry>* entries = list(text::nfc(key));
    if (entries == nullptr)
        return {};
    std::map<WindowId, Matched> result;
    const auto tied = tiedIndex(*entries);
    LiveWindows remaining;
    for (const auto& [id, live] : windows) {
        // A bound window takes its entry's frame without any signature comparison, so a changed
        // title does not lose it.
        if (const auto found = tied.find(id); found != tied.end())
            result.emplace(id, Matched { (*entries)[found->second].frame, Match::tied });
        else
            remaining.emplace(id, live);
    }
    // pairs returns its own map, so writing to the entries and erasing from remaining inside the
    // loop does not disturb the iteration.
    for (const auto& [id, index] : pairs(remaining, *entries, Pairing::scored)) {
        (*entries)[index].window = id;
        result.emplace(id, Matched { (*entries)[index].frame, Match::title });
        // Without this the arrangement stage could pair the window a second time.
        remaining.erase(id);
    }
    if (arrange == Arrange::on) {
        for (const auto& [id, index] : arrangementPairs(remaining, *entries)) {
            (*entries)[index].window = id;
            result.emplace(id, Matched { (*entries)[index].frame, Match::arrangement });
        }
    }
    return result;
}

// Goes through match, so it binds entries in the same way although only the frames are returned.
std::map<WindowId, Rect> DisplayMemory::restore(const LiveWindows& windows, std::string_view key, Arrange arrange)
{
    std::map<WindowId, Rect> frames;
    for (const auto& [id, matched] : match(windows, key, arrange))
        frames.emplace(id, matched.frame);
    return frames;
}

std::map<WindowId, std::size_t> DisplayMemory::tiedIndex(const std::vector<Entry>& entries)
{
    std::map<WindowId, std::size_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].window)
            index.emplace(*entries[i].window, i);
    return index;
}

// Collects every acceptable window and entry pair within an application, sorts them best first and
// takes each pair whose two sides are still free. The choice is greedy: if window 1 fits A with
// score 3 and B with 2, and window 2 fits only A with 2, then 1 takes A and 2 stays unpaired.
std::map<WindowId, std::size_t> DisplayMemory::pairs(
    const LiveWindows& windows, const std::vector<Entry>& entries, Pairing pairing)
{
    const bool scored = pairing == Pairing::scored;
    // The buckets hold pointers to this memo's keys, so it must outlive them.
    MatchKeyMemo memo;
    // Entries and live windows must be numbered by the same object, as numbers from two objects
    // cannot be compared.
    SignatureNumbers numbers;
    struct Bucketed {
        std::size_t index;
        const WindowSignature::MatchKey* key; // when scored
        int number; // when exact
    };
    // Only windows and entries of one application are ever compared.
    std::map<std::string, std::vector<Bucketed>> buckets;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isBound())
            continue;
        const WindowSignature& signature = entries[i].signature;
        buckets[text::nfc(signature.bundleID)].push_back(
            scored ? Bucketed { i, &memo.of(signature), 0 } : Bucketed { i, nullptr, numbers.of(signature) });
    }

    std::vector<Candidate> candidates;
    for (const auto& [id, live] : windows) {
        const auto bucket = buckets.find(text::nfc(live.signature.bundleID));
        if (bucket == buckets.end())
            continue;
        const WindowSignature::MatchKey* liveKey = scored ? &memo.of(live.signature) : nullptr;
        const int liveNumber = scored ? 0 : numbers.of(live.signature);
        for (const Bucketed& candidate : bucket->second) {
            const Entry& entry = entries[candidate.index];
            // In exact mode a pair scores 1 or 0, so among equal signatures the distance decides.
            const int score = scored ? liveKey->score(*candidate.key, WindowSignature::AppOnly::refused)
                                     : (liveNumber == candidate.number ? 1 : 0);
            if (score == 0)
                continue;
            // A window without a frame gets distance 0 and so comes ahead of any positive distance
            // at the same score.
            candidates.push_back(
                Candidate { score, live.frame ? distance(*live.frame, entry.frame) : 0.0, id, candidate.index });
        }
    }
    // The keys leave no ties between distinct pairs, so any sort gives the one order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Distance first, then window id, then entry index. Comparing a raw not-a-number would
        // give std::sort an inconsistent order, which is undefined behaviour.
        return std::tuple(orderable(a.distance), base::raw(a.id), a.index)
            < std::tuple(orderable(b.distance), base::raw(b.id), b.index);
    });

    std::map<WindowId, std::size_t> taken;
    std::vector<bool> entryTaken(entries.size(), false);
    for (const Candidate& c : candidates) {
        if (entryTaken[c.index] || taken.contains(c.id))
            continue;
        entryTaken[c.index] = true;
        taken.emplace(c.id, c.index);
    }
    return taken;
}

// Describes each frame by its place in reading order, from 0 to 1, and its share of the total
// area; results keep the input order. Frames at (0, 0), (45, 0) and (10, 300) fall in columns 0, 1
// and 0, so their positions are 0, 1 and 0.5.
std::vector<DisplayMemory::Arranged> DisplayMemory::arrangement(const std::vector<Rect>& frames)
{
    const std::size_t n = frames.size();
    if (n == 0)
        return {};
    // Reading order: 40-point columns from the left, top to bottom within one.
    // Columns compare as floored doubles: the same order as whole numbers, and
    // no conversion that a huge or non-finite x could break.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Rect& fa = frames[a];
        const Rect& fb = frames[b];
        return std::tuple(orderable(std::floor(fa.minX() / 40)), orderable(fa.minY()), a)
            < std::tuple(orderable(std::floor(fb.minX() / 40)), orderable(fb.minY()), b);
    });
    // Inverts order: order[r] is the frame at rank r, rank[i] is the rank of frame i.
    std::vector<std::size_t> rank(n);
    for (std::size_t r = 0; r < n; ++r)
        rank[order[r]] = r;

    double total = 0;
    for (const Rect& f : frames)
        total += f.width() * f.height();

    std::vector<Arranged> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A lone frame is put in the middle, which also avoids dividing by zero.
        const double position = n > 1 ? static_cast<double>(rank[i]) / static_cast<double>(n - 1) : 0.5;
        // A total that is zero or not a number fails the test and gives share 0.
        const double share = total > 0 ? frames[i].width() * frames[i].height() / total : 0.0;
        result.push_back(Arranged { position, share });
    }
    return result;
}

// Pairs windows with unbound entries of the same application by how alike their places and area
// shares are; titles play no part. Windows without a frame cannot be ranked and are left out.
std::map<WindowId, std::size_t> DisplayMemory::arrangementPairs(
    const LiveWindows& windows, const std::vector<Entry>& entries)
{
    struct Member {
        WindowId id;
        Rect frame;
        // Points into the caller's windows, which must stay unchanged while the groups are in use.
        const std::optional<std::string>* doc;
    };
    // Ascending window id within each application, as the map is walked.
    std::map<std::string, std::vector<Member>> groups;
    for (const auto& [id, live] : windows)
        if (live.frame)
            groups[text::nfc(live.signature.bundleID)].push_back(
                Member { id, *live.frame, &live.signature.documentPath });

    // Composed once per entry here instead of again for each application group.
    std::vector<std::string> entryBundles;
    entryBundles.reserve(entries.size());
    for (const Entry& entry : entries)
        entryBundles.push_back(text::nfc(entry.signature.bundleID));

    std::map<WindowId, std::size_t> result;
    for (const auto& [bundle, members] : groups) {
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].isBound() && entryBundles[i] == bundle)
                candidates.push_back(i);
        // Newest first; equal times keep list order.
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
            // Negating the time puts the newest first, and a time that is not a number still sorts
            // last.
            return orderable(-entries[a].seen.secondsSinceReference)
                < orderable(-entries[b].seen.secondsSinceReference);
        });
        // With three windows and five entries only the three newest entries stay. This has to come
        // before the arrangement is worked out, because dropping an entry changes the ranks and
        // shares of the others.
        if (candidates.size() > members.size())
            candidates.resize(members.size());
        if (candidates.empty())
            continue;

        std::vector<Rect> memberFrames;
        for (const Member& m : members)
            memberFrames.push_back(m.frame);
        std::vector<Rect> candidateFrames;
        for (const std::size_t i : candidates)
            candidateFrames.push_back(entries[i].frame);
        const auto memberPlaces = arrangement(memberFrames);
        const auto candidatePlaces = arrangement(candidateFrames);

        struct Triple {
            double cost;
            std::size_t w;
            std::size_t e;
        };
        std::vector<Triple> triples;
        for (std::size_t w = 0; w < members.size(); ++w) {
            const std::optional<std::string>& doc = *members[w].doc;
            for (std::size_t e = 0; e < candidates.size(); ++e) {
                const std::optional<std::string>& path = entries[candidates[e]].signature.documentPath;
                // Two known, differing documents rule a pair out; a path missing on either side
                // does not.
                if (doc && path && !text::canonicallyEqual(*doc, *path))
                    continue;
                // Zero means the same relative place and share. Position 0.5 with share 0.25
                // against position 1 with share 0.5 costs 0.5 + 0.25 = 0.75.
                const double cost = std::fabs(memberPlaces[w].position - candidatePlaces[e].position)
                    + std::fabs(memberPlaces[w].share - candidatePlaces[e].share);
                triples.push_back(Triple { cost, w, e });
            }
        }
        std::sort(triples.begin(), triples.end(), [](const Triple& a, const Triple& b) {
            // Equal costs go to the lower window id, then to the newer entry, since members ascend
            // by id and candidates start with the newest.
            return std::tuple(orderable(a.cost), a.w, a.e) < std::tuple(orderable(b.cost), b.w, b.e);
        });
        std::vector<bool> memberTaken(members.size(), false);
        std::vector<bool> candidateTaken(candidates.size(), false);
        for (const Triple& t : triples) {
            if (memberTaken[t.w] || candidateTaken[t.e])
                continue;
            memberTaken[t.w] = candidateTaken[t.e] = true;
            // t.e counts within candidates and is turned back into an index into entries here.
            result.emplace(members[t.w].id, candidates[t.e]);
        }
    }
    return result;
}

} // namespace velmor
