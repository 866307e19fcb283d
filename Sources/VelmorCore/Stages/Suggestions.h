#pragma once
// Stage suggestions: proposed stages (named groups of windows that belong
// together) made from the open windows' signatures alone: one per project found
// by a shared folder or a shared name, then build, browse and comms categories
// for the windows left over. Everything is pure and safe to call from any
// thread; tables are built once on first use. Paths are the owner's
// '/'-separated strings; the home-folder and volume rules are shaped for a
// desktop whose homes live under "/Users" and volumes under "/Volumes".

#include "Base/Ids.h"
#include "VelmorCore/Identity/WindowSignature.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmor {

struct SuggestionWindow {
    base::WindowId id {};
    WindowSignature signature;

    friend bool operator==(const SuggestionWindow&, const SuggestionWindow&) = default;
};

struct StageSuggestion {
    enum class Kind { project, build, browse, comms };
    static constexpr std::array<Kind, 4> allKinds { Kind::project, Kind::build, Kind::browse, Kind::comms };
    static std::string_view rawValue(Kind kind);
    // Exactly a raw value; any other text gives none.
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    std::string id; // "project:" and a cluster key, or "category:" and a kind
    std::string name; // unique within one result, compared case-insensitively
    Kind kind = Kind::project;
    std::string reason; // one line for the user
    std::vector<base::WindowId> windowIDs; // in the order of the input windows

    friend bool operator==(const StageSuggestion&, const StageSuggestion&) = default;
};

void PrintTo(StageSuggestion::Kind kind, std::ostream* os);
void PrintTo(const StageSuggestion& suggestion, std::ostream* os);
std::size_t hashValue(const SuggestionWindow& window);
std::size_t hashValue(const StageSuggestion& suggestion);

struct StageSuggester {
    using Names = std::unordered_set<std::string>;

    // Bundle identifiers (exact, case-sensitive).
    static const Names& commsApps();
    static const Names& terminalApps();
    static const Names& editorApps();
    static const Names& buildApps();
    static const Names& browserApps();
    // Bundle-identifier prefixes that count as editors besides `editorApps`.
    static constexpr std::array<std::string_view, 2> editorPrefixes { "com.jetbrains.", "com.google.android.studio" };

    // Lower-case names: folders that hold projects, folders inside a project
    // that do not name it, title words that name no project, chat and mail sites.
    static const Names& containerNames();
    static const Names& genericLeaves();
    static const Names& shellAndNoiseNames();
    static const Names& commsSites();

    // Name clusters are keyed by this prefix and a normalised name; folder
    // clusters by "path:" and the folder.
    static constexpr std::string_view nameClusterPrefix = "name:";
    static constexpr std::string_view pathClusterPrefix = "path:";

    struct Category {
        StageSuggestion::Kind kind;
        std::string_view name;
        std::string_view reason;
    };
    // The category suggestions, in the order they are made.
    static constexpr std::array<Category, 3> categories { {
        { StageSuggestion::Kind::build, "Build", "Code editors, Xcode and terminals" },
        { StageSuggestion::Kind::browse, "Browse", "Web browsers" },
        { StageSuggestion::Kind::comms, "Comms", "Chat, mail and calls" },
    } };

    struct TerminalSignals {
        std::vector<std::string> paths;
        std::vector<std::string> names;
    };
    struct BrowserSignals {
        std::vector<std::string> names;
        bool isComms = false;
    };

    // Lower-cased, letters and numbers only ("My-App 2" gives "myapp2").
    static std::string normalize(std::string_view text);
    static std::optional<StageSuggestion::Kind> category(std::string_view bundleID);
    static bool isEditor(std::string_view bundleID);
    // The title cut at " — ", " – ", " - ", " | ", " · " and ": ", pieces trimmed, empty ones dropped.
    static std::vector<std::string> segments(std::string_view title);
    // Absolute paths written in a title ("~/" read as `home`), standardised, in title order.
    static std::vector<std::string> pathTokens(std::string_view title, std::string_view home);
    static TerminalSignals terminalSignals(std::string_view title, std::string_view home, std::string_view username);
    static BrowserSignals browserSignals(std::string_view title);
    static std::vector<std::string> editorNames(std::string_view title, std::string_view bundleID);
    // Whether a folder can stand for a project: not the home folder or above it,
    // not a container, system, library, bare volume or trash folder.
    static bool isMeaningful(std::string_view path, std::string_view home);
    // Whether a name says nothing about a project.
    static bool isGenericName(std::string_view name, std::string_view username);

    // Whether a folder is the root of a project; asked only with meaningful
    // folders, deepest first, on the calling thread.
    using ProjectRootTest = std::function<bool(const std::string& folder)>;

    // At most `maxStages` suggestions (none for zero or less): projects of two
    // or more windows, most windows first, then the categories, which keep
    // their room when the list is cut. Windows are named once each, by id; a
    // later window with an id already seen replaces the earlier one.
    static std::vector<StageSuggestion> suggest(const std::vector<SuggestionWindow>& windows, std::string_view home,
        int maxStages, const ProjectRootTest& isProjectRoot);

    // The path and each of its parents, deepest first, without "/".
    static std::vector<std::string> ancestors(std::string_view path);
    // The path with generic trailing folders ("src", "docs", ...) climbed past;
    // none once it is no longer meaningful.
    static std::optional<std::string> degeneric(std::string_view path, std::string_view home);
    // A cleaned name of at most 28 characters; the name itself when cleaning leaves nothing.
    static std::string displayName(std::string_view name);
    // The path with a leading home folder written "~".
    static std::string abbreviate(std::string_view path, std::string_view home);
    // The ids of `windows`, in window order and each once, that occur in `ids`.
    static std::vector<base::WindowId> order(
        const std::vector<base::WindowId>& ids, const std::vector<SuggestionWindow>& windows);

    static constexpr std::size_t displayNameLength = 28;
};

} // namespace velmor

template <> struct std::hash<velmor::SuggestionWindow> {
    std::size_t operator()(const velmor::SuggestionWindow& w) const noexcept { return velmor::hashValue(w); }
};

template <> struct std::hash<velmor::StageSuggestion> {
    std::size_t operator()(const velmor::StageSuggestion& s) const noexcept { return velmor::hashValue(s); }
};
