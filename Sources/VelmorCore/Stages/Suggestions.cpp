// Clustering, naming and ordering of stage suggestions.

#include "VelmorCore/Stages/Suggestions.h"

#include "Base/Text.h"
#include "VelmorCore/Stages/SuggestionsText.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace velmor {

namespace text = base::text;
using base::WindowId;
using icu::UnicodeString;
using Kind = StageSuggestion::Kind;

namespace {

// What one window says about its project.
struct Signals {
    std::vector<std::string> paths; // meaningful folders
    std::vector<std::string> names; // not generic
    bool namesCanSeed = true; // browser names may join a name cluster but not start one
    std::optional<Kind> category;
};

// The bundle id picks at most one branch, which reads the title in the way that suits the
// application. The document path is used for every application, before the branches. Both lists
// are filtered once at the end, so the branches need not check what they add.
Signals signalsOf(const WindowSignature& signature, const std::string& home, const std::string& user)
{
    const std::string& b = signature.bundleID;
    const std::string& t = signature.title;
    Signals s;
    s.category = StageSuggester::category(b);
    // Only an absolute path counts, and it is the document's folder that is kept, not the
    // document.
    if (signature.documentPath && signature.documentPath->starts_with('/'))
        s.paths.push_back(PathString::deletingLastComponent(PathString::standardized(*signature.documentPath)));
    if (StageSuggester::terminalApps().contains(b)) {
        auto terminal = StageSuggester::terminalSignals(t, home, user);
        s.paths.insert(s.paths.end(), terminal.paths.begin(), terminal.paths.end());
        s.names = std::move(terminal.names);
    } else if (StageSuggester::browserApps().contains(b)) {
        auto browser = StageSuggester::browserSignals(t);
        s.names = std::move(browser.names);
        if (browser.isComms)
            s.category = Kind::comms;
        s.namesCanSeed = false;
    } else if (StageSuggester::isEditor(b)) {
        const auto tokens = StageSuggester::pathTokens(t, home);
        s.paths.insert(s.paths.end(), tokens.begin(), tokens.end());
        s.names = StageSuggester::editorNames(t, b);
    } else if (b == "com.apple.finder") {
        std::string name = trimmedBlanks(t);
        if (!name.empty())
            s.names = { std::move(name) };
    }
    std::erase_if(s.paths, [&](const std::string& p) { return !StageSuggester::isMeaningful(p, home); });
    std::erase_if(s.names, [&](const std::string& n) { return StageSuggester::isGenericName(n, user); });
    return s;
}

// A group of windows under one key, in the order they joined.
struct Cluster {
    std::string key;
    std::vector<WindowId> members;
    std::optional<std::string> name;
    std::string reason;
};

// Keeps clusters in first-use order while finding them by key. The index holds positions rather
// than pointers, because the vector moves its elements as it grows. For the same reason a
// reference from operator[] holds only until the next new key is added.
class Clusters {
public:
    Cluster& operator[](const std::string& key)
    {
        const auto [it, added] = m_index.try_emplace(key, m_clusters.size());
        if (added)
            m_clusters.push_back(Cluster { key, {}, {}, {} });
        return m_clusters[it->second];
    }
    // In the order the keys were first used.
    const std::vector<Cluster>& all() const { return m_clusters; }

private:
    std::vector<Cluster> m_clusters;
    std::unordered_map<std::string, std::size_t> m_index;
};

std::string namedReason(std::string_view name)
{
    return "Windows named \u201C" + std::string(name) + "\u201D";
}

} // namespace

// Lists the path and its parents, deepest first and without the root: /a/b/c gives /a/b/c, /a/b,
// /a. Callers that take the first match rely on this order to get the deepest folder.
std::vector<std::string> StageSuggester::ancestors(std::string_view path)
{
    std::vector<std::string> out;
    if (path == "/")
        return out;
    std::string p(path);
    while (!p.empty() && p != "/") {
        out.push_back(p);
        std::string parent = PathString::deletingLastComponent(p);
        if (parent == p)
            break; // cannot climb further
        p = std::move(parent);
    }
    return out;
}

// Climbs from the path until the last component is not a generic leaf. If "src" is one, /w/app/src
// gives /w/app. The result is none as soon as the climb reaches a folder that is not meaningful,
// so it cannot climb on to the root.
std::optional<std::string> StageSuggester::degeneric(std::string_view path, std::string_view home)
{
    std::string p(path);
    while (isMeaningful(p, home)) {
        if (!genericLeaves().contains(text::nfc(text::lowercased(PathString::lastComponent(p)))))
            return p;
        p = PathString::deletingLastComponent(p);
    }
    return std::nullopt;
}

std::string StageSuggester::displayName(std::string_view name)
{
    // A character can hold several code points; its first one decides.
    const auto isLetterOrNumber = [](const UnicodeString& character) {
        const char32_t c = static_cast<char32_t>(character.char32At(0));
        return text::isAlphabetic(c) || text::isNumeric(c);
    };
    UnicodeString t = trimmedBlanks(text::toUnicode(text::nfc(name)));
    std::vector<UnicodeString> characters = text::characters(t);
    const auto firstKept = std::ranges::find_if(characters, isLetterOrNumber);
    t = text::join(std::vector<UnicodeString>(firstKept, characters.end()), {});
    // Separators become blanks only in a name that has no blank yet: "my-app_v2" turns into "my
    // app v2", while "my-app v2" keeps its hyphen.
    if (t.indexOf(u' ') < 0) {
        t.findAndReplace(u"_", u" ");
        t.findAndReplace(u"-", u" ");
    }
    t = trimmedBlanks(t);
    characters = text::characters(t);
    // The limit counts characters, not bytes, so none is split. The cut can fall just after a
    // blank, hence the second trim.
    if (characters.size() > displayNameLength) {
        characters.resize(displayNameLength);
        t = trimmedBlanks(text::join(characters, {}));
    }
    // A name made of symbols alone loses everything above and is returned unchanged rather than
    // empty.
    return t.isEmpty() ? std::string(name) : text::toUtf8(t);
}

std::string StageSuggester::abbreviate(std::string_view path, std::string_view home)
{
    // The cut is by length, so home must be a literal prefix of the path. With home /home/u,
    // /home/u/p becomes ~/p and home itself becomes ~.
    if (PathString::isAtOrUnder(path, home))
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

// Sorts ids into the order of the window list. Ids without a window are dropped and repeats count
// once: ids 3, 1 with windows 1, 2, 3, 1 give 1, 3.
std::vector<WindowId> StageSuggester::order(
    const std::vector<WindowId>& ids, const std::vector<SuggestionWindow>& windows)
{
    const std::set<WindowId> wanted(ids.begin(), ids.end());
    std::set<WindowId> listed;
    std::vector<WindowId> out;
    for (const SuggestionWindow& w : windows)
        if (wanted.contains(w.id) && listed.insert(w.id).second)
            out.push_back(w.id);
    return out;
}

// Works in passes that each need the one before: signals per window, a root folder per window,
// clusters by root, then clusters by name for windows without a root. Clusters of two or more
// become projects, and the windows left over are grouped by category. Last come the limit and the
// distinct names.
std::vector<StageSuggestion> StageSuggester::suggest(const std::vector<SuggestionWindow>& windows,
    std::string_view homeArgument, int maxStages, const ProjectRootTest& isProjectRoot)
{
    if (maxStages <= 0)
        return {};
    const std::string home = PathString::standardized(homeArgument);
    const std::string user = PathString::lastComponent(home);

    // Each id once, in the order it first appears, with the signals of its last window.
    std::vector<WindowId> ids;
    std::unordered_map<WindowId, Signals> signals;
    for (const SuggestionWindow& w : windows) {
        if (signals.insert_or_assign(w.id, signalsOf(w.signature, home, user)).second)
            ids.push_back(w.id);
    }

    // Every folder at or above some window's path, with the windows that point there.
    std::unordered_map<std::string, std::set<WindowId>> windowsAtOrUnder;
    // The sets hold window ids, so a window with two paths below one folder counts once there and
    // cannot pass for a second window.
    for (WindowId id : ids)
        for (const std::string& path : signals[id].paths)
            for (std::string& folder : ancestors(path))
                windowsAtOrUnder[std::move(folder)].insert(id);
    const auto sharedWithAnother = [&](const std::string& folder, WindowId id) {
        const auto found = windowsAtOrUnder.find(folder);
        return found != windowsAtOrUnder.end()
            && std::ranges::any_of(found->second, [&](WindowId other) { return other != id; });
    };

    // Project roots: a folder the caller knows as one, else one another window
    // shares, else the folder itself past generic leaves; the deepest wins.
    std::unordered_map<WindowId, std::string> roots;
    for (WindowId id : ids) {
        std::optional<std::string> root;
        for (const std::string& path : signals[id].paths) {
            std::vector<std::string> meaningful = ancestors(path);
            // Done before the search, so that a folder too broad to be meaningful cannot become a
            // root just because many windows lie below it.
            std::erase_if(meaningful, [&](const std::string& folder) { return !isMeaningful(folder, home); });
            std::optional<std::string> candidate;
            // The list runs deepest first, so the first hit here and in the shared search is the
            // deepest. For example, windows in /w/app/x and /w/app/y share /w/app, and both get it
            // as their root when the caller knows no root among their folders.
            const auto known = std::ranges::find_if(
                meaningful, [&](const std::string& folder) { return isProjectRoot && isProjectRoot(folder); });
            if (known != meaningful.end())
                candidate = *known;
            else if (const auto shared = std::ranges::find_if(
                         meaningful, [&](const std::string& folder) { return sharedWithAnother(folder, id); });
                     shared != meaningful.end())
                candidate = *shared;
            else
                candidate = degeneric(path, home);
            // Strictly deeper, so between equally deep candidates the window's earlier path wins.
            if (candidate && (!root || PathString::componentCount(*candidate) > PathString::componentCount(*root)))
                root = std::move(candidate);
        }
        if (root)
            roots.emplace(id, std::move(*root));
    }

    Clusters clusters;
    for (WindowId id : ids) {
        const auto root = roots.find(id);
        if (root == roots.end())
            continue;
        // A root used by a single window gets a cluster too: a window without a root may still
        // join it by name below. If none does, the cluster is dropped later.
        Cluster& cluster = clusters[std::string(pathClusterPrefix) + root->second];
        cluster.members.push_back(id);
        cluster.name = displayName(PathString::lastComponent(root->second));
        cluster.reason = "Windows in " + abbreviate(root->second, home);
    }

    // Names that normalise to nothing (symbols only) would lump unrelated
    // windows together, so they match nothing.
    std::unordered_map<std::string, std::string> leafIndex;
    for (const Cluster& cluster : clusters.all()) {
        const std::string leaf = normalize(PathString::lastComponent(cluster.key.substr(pathClusterPrefix.size())));
        // When two roots end in the same name, as /a/web and /b/web do, the first cluster keeps
        // the entry and windows matched by name go there.
        if (!leaf.empty())
            leafIndex.try_emplace(leaf, cluster.key);
    }
    std::unordered_map<std::string, std::set<WindowId>> nameIndex;
    std::unordered_set<std::string> seeds;
    std::unordered_map<WindowId, std::vector<std::pair<std::string, std::string>>> namePairs;
    for (WindowId id : ids) {
        if (roots.contains(id))
            continue;
        const Signals& s = signals[id];
        auto& pairs = namePairs[id];
        for (const std::string& name : s.names) {
            std::string n = normalize(name);
            if (n.empty())
                continue;
            // A set again, so two names of one window that normalise alike do not count as two
            // windows.
            nameIndex[n].insert(id);
            if (s.namesCanSeed)
                seeds.insert(n);
            pairs.emplace_back(name, std::move(n));
        }
    }

    // A second pass is needed because the choice depends on the complete name index. A folder
    // cluster is preferred to a name cluster, and a window joins one cluster at most.
    for (WindowId id : ids) {
        if (roots.contains(id))
            continue;
        const auto& pairs = namePairs[id];
        const auto leaf
            = std::ranges::find_if(pairs, [&](const auto& pair) { return leafIndex.contains(pair.second); });
        if (leaf != pairs.end()) {
            // Only the member is added; the cluster keeps the name and reason it got from its
            // folder.
            clusters[leafIndex.at(leaf->second)].members.push_back(id);
            continue;
        }
        // The first name that at least two windows share and that a window other than a browser
        // has supplied. Two browser windows named "Atlas" form no cluster, but with an editor
        // window of that name all three join.
        const auto seed = std::ranges::find_if(
            pairs, [&](const auto& pair) { return seeds.contains(pair.second) && nameIndex[pair.second].size() >= 2; });
        if (seed == pairs.end())
            continue;
        Cluster& cluster = clusters[std::string(nameClusterPrefix) + seed->second];
        cluster.members.push_back(id);
        // A browser's spelling is used only while the cluster has no name; a window whose names
        // can seed replaces it.
        if (!cluster.name || signals[id].namesCanSeed)
            cluster.name = displayName(seed->first);
        cluster.reason = namedReason(seed->first);
    }

    std::vector<StageSuggestion> projects;
    std::set<WindowId> clustered;
    for (const Cluster& cluster : clusters.all()) {
        // A name cluster can also end up with one member, when the other window sharing the name
        // joined a different cluster. Its window is not marked as clustered, so it can still
        // appear under a category.
        if (cluster.members.size() < 2)
            continue;
        StageSuggestion suggestion { "project:" + cluster.key, cluster.name.value_or("Project"), Kind::project,
            cluster.reason, order(cluster.members, windows) };
        clustered.insert(suggestion.windowIDs.begin(), suggestion.windowIDs.end());
        projects.push_back(std::move(suggestion));
    }
    {
        // Positions are sorted instead of the suggestions, which converts each name once. The
        // comparison reads the projects by position, so they must not be moved until the sort is
        // done. Larger projects come first, then names ignoring case, and full ties keep the order
        // of the clusters.
        std::vector<std::pair<UnicodeString, std::size_t>> sortKeys;
        for (std::size_t i = 0; i < projects.size(); ++i)
            sortKeys.emplace_back(text::toUnicode(projects[i].name), i);
        std::ranges::stable_sort(sortKeys, [&](const auto& a, const auto& b) {
            const std::size_t countA = projects[a.second].windowIDs.size();
            const std::size_t countB = projects[b.second].windowIDs.size();
            if (countA != countB)
                return countA > countB;
            return text::compareIgnoringCase(a.first, b.first) < 0;
        });
        std::vector<StageSuggestion> sorted;
        for (const auto& key : sortKeys)
            sorted.push_back(std::move(projects[key.second]));
        projects = std::move(sorted);
    }

    std::vector<StageSuggestion> categories;
    for (const Category& c : StageSuggester::categories) {
        std::vector<WindowId> members;
        // One window is enough for a category, unlike a project. The members follow the order in
        // which their ids first appeared.
        for (WindowId id : ids)
            if (!clustered.contains(id) && signals[id].category == c.kind)
                members.push_back(id);
        if (!members.empty())
            categories.push_back(StageSuggestion { "category:" + std::string(StageSuggestion::rawValue(c.kind)),
                std::string(c.name), c.kind, std::string(c.reason), std::move(members) });
    }

    // Categories keep their room; projects fill what is left.
    const auto limit = static_cast<std::size_t>(maxStages);
    // Compared before subtracting, because the unsigned difference would wrap. With a limit of 5
    // and 2 categories, 3 projects fit; with a limit of 2 and 3 categories, no project fits and
    // only the first 2 categories are kept.
    const std::size_t projectRoom = limit > categories.size() ? limit - categories.size() : 0;
    std::vector<StageSuggestion> result;
    for (std::size_t i = 0; i < projects.size() && i < projectRoom; ++i)
        result.push_back(std::move(projects[i]));
    for (std::size_t i = 0; i < categories.size() && i < limit; ++i)
        result.push_back(std::move(categories[i]));
    if (result.size() > limit)
        result.resize(limit);

    // Names are made distinct only after the cut, so a dropped suggestion uses up no name. The
    // comparison ignores case, and each try starts from the original name: "App", "app", "App"
    // become "App", "app 2", "App 3". The suggestion ids are left as they are.
    std::unordered_set<std::string> used;
    for (StageSuggestion& suggestion : result) {
        std::string name = suggestion.name;
        for (int n = 2; used.contains(text::nfc(text::lowercased(name))); ++n)
            name = suggestion.name + " " + std::to_string(n);
        used.insert(text::nfc(text::lowercased(name)));
        suggestion.name = std::move(name);
    }
    return result;
}

} // namespace velmor
