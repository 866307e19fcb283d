#pragma once
// The stage product's state file "Mirelle/state.json" under the user's data
// folder: every stage, the active stage, the application rules and the display
// memory, as one JSON record (`PersistedState`). `StateFile` is a handle on one
// such file: it carries older state into the current folder, loads (never
// failing: whatever goes wrong gives the starter state and says why) and saves
// atomically. Synchronous, on the caller's thread; one process writes the file.

#include "Base/Json.h"
#include "Base/Result.h"
#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Stages/Stage.h"
#include "VelmorCore/Stages/Uuid.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct PersistedState {
    static constexpr std::int64_t currentVersion = 2;

    // Any integer is accepted on reading and kept; nothing compares it.
    std::int64_t version = currentVersion;
    std::vector<Stage> stages;
    Uuid activeStageID;
    std::vector<AppRule> rules;
    DisplayMemory displayMemory;

    // A first launch: "Focus" (blue, active), "Comms" (purple) and "Browse"
    // (pink), each with a new id and its suggested symbol; no rules, no memory.
    static PersistedState starter();

    // {"version", "stages", "activeStageID", "rules", "displayMemory"}.
    base::json::Value toJson() const;
    // Strict about every key but "displayMemory": a missing, null or unreadable
    // memory is an empty one and the rest still loads. Stage i is read at
    // position i, which picks its colour when it has none.
    static base::Result<PersistedState> fromJson(const base::json::Value& value);

    friend bool operator==(const PersistedState&, const PersistedState&) = default;
};

class StateFile {
public:
    static constexpr std::string_view folderName = "Mirelle";
    static constexpr std::string_view fileName = "state.json";
    // Replaces the file's extension for the copy of a file that could not be used.
    static constexpr std::string_view unreadableExtension = "unreadable.json";
    // The product's older folder, carried over once into the current one.
    static constexpr std::string_view olderFolderName = "Dunmere";
    // State files of older builds, tried in this order when there is no current file.
    static constexpr std::array<std::string_view, 2> legacyFiles { "Dravik/state.json", "Velmor/state.json" };

    enum class Outcome {
        loaded, // the file's record
        missing, // no file: the starter state
        unreadable, // the file could not be read: the starter state; a copy was set aside if possible
        undecodable, // the file is no record: the starter state; its bytes were copied aside
        noStages, // the record has no stages: the starter state; the file is left alone
    };

    struct Loaded {
        PersistedState state;
        Outcome outcome = Outcome::missing;
        // Why the file could not be read or decoded; empty otherwise.
        std::string error;
    };

    // Making a handle touches no file.
    explicit StateFile(std::filesystem::path url)
        : m_url(std::move(url))
    {
    }

    // The current file under the user's data folder (`base::dataHome`); touches
    // no file. None when there is no data folder.
    static std::optional<StateFile> standard(
        std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home);
    static std::optional<StateFile> standard();
    // `standardIn` the user's data folder.
    static std::optional<StateFile> migrateOlderFolders();
    // Carries older state into base/"Mirelle" and returns the file there: the
    // older folder is moved (or copied) when the current folder does not exist
    // yet, its stages' wallpapers repointed; then, when there is still no
    // current file, the first legacy file found is copied in. Never fails:
    // file errors on the way are ignored.
    static StateFile standardIn(const std::filesystem::path& base);

    const std::filesystem::path& url() const { return m_url; }
    // "state.unreadable.json" beside the file.
    std::filesystem::path unreadableURL() const;

    // Rewrites the stored wallpaper paths that lie inside `from` to lie at the
    // same place inside `to`; writes the file only when one changed. Errors are
    // ignored.
    void repointWallpapers(const std::filesystem::path& from, const std::filesystem::path& to);

    // Reads and decodes the file. A file that exists but cannot be read is
    // copied aside too when possible, and until it has been, `save` refuses to
    // replace it.
    Loaded load();
    // Creates the folder and replaces the file atomically with the
    // pretty-printed record (sorted keys); on failure the old file stays.
    base::Status save(const PersistedState& state);

private:
    base::Status setAside() const;

    std::filesystem::path m_url;
    // A file that exists but could not be read and is not yet copied aside.
    bool m_unreadFilePending = false;
};

void PrintTo(StateFile::Outcome outcome, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const PersistedState& state);

} // namespace velmor
