#pragma once
// The state file "state.json": the display memory and the record of the last
// organize run, kept across launches. `RestoreStore` is a handle on one such
// file, reached through a `base::Files` (the real disk unless a test passes its
// own); it is the only core code that touches the file system. Loading never
// fails (a missing, unreadable or undecodable file gives the default state, and
// says why); saving writes the whole file atomically and durably or leaves the
// old one as it was. A file that nests deeper than any save or names a key
// twice in one object is undecodable. A symbolic link in the file's place stays
// a link: the file it leads to is read, and replaced only when it holds a state
// or nothing (`base::Files::placeOfRecord`, as the program's other files);
// whatever else it leads to is neither copied nor replaced, and each save says
// so. A file of its own that could not be used is kept: it is copied aside
// first, and never replaced until that copy is complete. Copies aside are never
// replaced either: a later one takes the next free numbered name. Only a
// regular file is read, and none larger than `maxFileSize`. Synchronous, on the
// caller's thread; one process writes the file, through one store object.

#include "Base/Files.h"
#include "Base/JsonValue.h"
#include "Base/Result.h"
#include "BrantleCore/Organize/OrganizeUndo.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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
    // A larger file is not decoded (it is set aside like an undecodable one).
    // Eight configurations of 150 windows with an organize-undo record take
    // about half a megabyte; this leaves room for thirty times that.
    static constexpr std::uint64_t maxFileSize = 16 * 1024 * 1024;
    // A file nested deeper is not parsed (it is set aside like an undecodable
    // one): no save nests deeper (the state, its memory, the configurations, a
    // configuration, its windows, a window, its frame, a point), and a file of
    // nothing but brackets within the size limit would take seconds and more
    // than a gigabyte to parse.
    static constexpr std::size_t maxNesting = 8;

    // How a load went.
    enum class Outcome {
        loaded, // the file's state
        missing, // no file: the default state
        unreadable, // the file exists but could not be read: the default state; see `error`
        undecodable, // the file is not a state, or is too large: the default state; see `error`
    };

    struct Loaded {
        RestoreState state;
        Outcome outcome = Outcome::missing;
        // Why the file could not be read or decoded; empty otherwise.
        std::string error;
        // For a file that could not be used: where it was copied aside, or why
        // it could not be (then it is left as it is and saves are refused
        // until it can be copied or is gone; through a link, until the link
        // leads to a state or nothing).
        std::optional<std::filesystem::path> setAsideAs;
        std::string notSetAside;
    };

    // Making a store touches no file. Without `files`, the real disk. A test
    // may lower the size limit, so that a file beyond it stays small.
    explicit RestoreStore(std::filesystem::path url);
    RestoreStore(std::filesystem::path url, std::shared_ptr<base::Files> files, std::uint64_t sizeLimit = maxFileSize);

    // The standard store: "Brantle/state.json" under the user's data folder
    // (`base::dataHome`); none when there is no such folder.
    static std::optional<RestoreStore> standard(
        std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home);
    // The same, from this process's environment.
    static std::optional<RestoreStore> standard();
    // The same, with the environment and the files of `files`.
    static std::optional<RestoreStore> standard(std::shared_ptr<base::Files> files);

    const std::filesystem::path& url() const { return m_url; }
    // The program's folder: where the state file and the trace log live.
    std::filesystem::path folder() const { return m_url.parent_path(); }
    // Where an unusable state file is first copied aside: "state.unreadable.json"
    // (later copies are "state.unreadable.2.json" and so on).
    std::filesystem::path unreadableURL() const;

    // Reads and decodes the file. A file that exists but cannot be read or
    // decoded is copied aside and stays in place; until the copy is complete,
    // `save` refuses to replace it. Removes temporary files that saves cut off
    // by a crash left behind.
    Loaded load();

    // Creates the folder if needed and replaces the file atomically with the
    // pretty-printed state (sorted keys), then syncs the folder so that the
    // save survives a power cut. A state whose text would pass the size limit
    // is written without indents, and when even that is too large the save
    // fails: `load` would set the file aside. On failure the previous file is
    // left as it was and the error says why.
    base::Status save(const RestoreState& state);

private:
    // Copies the state file (or `bytes`, what was read of it) aside: the copy's
    // path once it is whole.
    base::Result<std::filesystem::path> setAside(std::optional<std::string_view> bytes = std::nullopt) const;
    // Temporary files of this store's earlier saves, left by a crash (beside
    // the file and beside the file a link leads to): its own name pattern only.
    void removeStaleTemporaries() const;

    std::filesystem::path m_url;
    std::shared_ptr<base::Files> m_files;
    std::uint64_t m_sizeLimit;
    // A file that exists but could not be used, and is not yet safely copied aside.
    bool m_unusableFilePending = false;
};

void PrintTo(RestoreStore::Outcome outcome, std::ostream* os);

} // namespace brantle
