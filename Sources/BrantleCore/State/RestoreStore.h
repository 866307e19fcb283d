#pragma once
// The state file "state.json": the display memory and the record of the last
// organize run, kept across launches. `RestoreStore` is a handle on one such
// file; it is the only core code that touches the file system. Loading never
// fails (a missing, unreadable or undecodable file gives the default state, and
// says why); saving writes the whole file atomically or leaves the old one as it
// was. Synchronous, on the caller's thread; one process writes the file.

#include "Base/Json.h"
#include "Base/Result.h"
#include "BrantleCore/Organize/OrganizeUndo.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace brantle {

struct RestoreState {
    static constexpr std::int64_t currentVersion = 1;

    // Written as 1; any integer is accepted on reading and not examined.
    std::int64_t version = currentVersion;
    velmor::DisplayMemory memory;
    std::optional<OrganizeUndo> organizeUndo;

    base::json::Value toJson() const;
    static base::Result<RestoreState> fromJson(const base::json::Value& value);

    friend bool operator==(const RestoreState&, const RestoreState&) = default;
};

class RestoreStore {
public:
    static constexpr std::string_view folderName = "Brantle";
    static constexpr std::string_view fileName = "state.json";
    // Replaces the extension of the state file for the copy set aside when the
    // file cannot be used.
    static constexpr std::string_view unreadableExtension = "unreadable.json";

    // How a load went.
    enum class Outcome {
        loaded, // the file's state
        missing, // no file: the default state
        unreadable, // the file exists but could not be read: the default state; see `error`
        undecodable, // the file is not a state: the default state; its bytes were copied aside
    };

    struct Loaded {
        RestoreState state;
        Outcome outcome = Outcome::missing;
        // Why the file could not be read or decoded; empty otherwise.
        std::string error;
    };

    // Making a store touches no file.
    explicit RestoreStore(std::filesystem::path url)
        : m_url(std::move(url))
    {
    }

    // The standard store: "Brantle/state.json" under the user's data folder
    // (`base::dataHome`); none when there is no such folder.
    static std::optional<RestoreStore> standard(
        std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home);
    // The same, from this process's environment.
    static std::optional<RestoreStore> standard();

    const std::filesystem::path& url() const { return m_url; }
    // The program's folder: where the state file and the trace log live.
    std::filesystem::path folder() const { return m_url.parent_path(); }
    // Where an unusable state file is copied aside: "state.unreadable.json".
    std::filesystem::path unreadableURL() const;

    // Reads and decodes the file. An undecodable file is copied aside and stays
    // in place; a file that exists but cannot be read is copied aside too when
    // possible, and until it has been, `save` refuses to replace it.
    Loaded load();

    // Creates the folder if needed and replaces the file atomically with the
    // pretty-printed state (sorted keys). On failure the previous file is left
    // as it was and the error says why.
    base::Status save(const RestoreState& state);

private:
    // Copies the state file aside; false when that failed.
    bool setAside(std::string* error) const;

    std::filesystem::path m_url;
    // A file that exists but could not be read, and is not yet safely copied aside.
    bool m_unreadFilePending = false;
};

void PrintTo(RestoreStore::Outcome outcome, std::ostream* os);

} // namespace brantle
