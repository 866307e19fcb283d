#pragma once
// The file operations of the state and settings files, as a seam: `PosixFiles`
// works on the real disk, `MemoryFiles` in memory, with a real disk's faults on
// request, for tests. Paths are absolute. Symbolic links are followed, except
// where a call says it sees the link itself. Failures are values whose message
// says what failed and why. An object is used from one thread at a time.

#include "Base/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Files {
public:
    enum class Kind : std::uint8_t { none, file, folder, other };
    // Whether `stat` looks through a symbolic link or at the link itself.
    enum class Links : std::uint8_t { follow, own };

    struct Entry {
        Kind kind = Kind::none;
        std::uint64_t size = 0; // bytes, for a file
    };

    // A new file open for writing; closed, without a sync, when destroyed.
    class Output {
    public:
        virtual ~Output() = default;
        // Writes from the front of `bytes` and says how many were written: fewer
        // than asked when the write ended short, 0 when a signal interrupted it
        // before the first byte. `writeAll` goes on after both.
        virtual Result<std::size_t> writeSome(std::string_view bytes) = 0;
        virtual Status sync() = 0;
        virtual Status close() = 0;
    };

    struct Created {
        std::filesystem::path path;
        std::unique_ptr<Output> output;
    };

    virtual ~Files() = default;

    // What is at `path`; `none` when nothing is (with `follow`, a link to
    // nothing too; with `own`, a link is `other`). An error when it cannot be
    // told (a loop of links, no access).
    virtual Result<Entry> stat(const std::filesystem::path& path, Links links) const = 0;
    // The whole regular file (anything else at `path` is an error; the read never
    // waits for a writer). A read that fails part way is an error, never a shorter text.
    virtual Result<std::string> read(const std::filesystem::path& path) const = 0;
    // What the symbolic link at `path` holds, as it holds it (a relative path
    // counts from the link's folder); none when `path` is no link or nothing is
    // there. Sees the link itself.
    virtual Result<std::optional<std::filesystem::path>> readLink(const std::filesystem::path& path) const = 0;
    // The names of the entries of `folder`, in no particular order.
    virtual Result<std::vector<std::string>> list(const std::filesystem::path& folder) const = 0;
    // The folder and any missing folders above it.
    virtual Status createFolders(const std::filesystem::path& folder) = 0;
    // A new empty file in `folder` named `prefix` and six letters or digits,
    // never one that exists.
    virtual Result<Created> createUnique(const std::filesystem::path& folder, std::string_view prefix) = 0;
    // Puts the file `from` in place of `to` in one step (`to` may exist). Sees
    // links themselves: a link at `from` moves, one at `to` is replaced.
    virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removes the file, or the link itself, at `path`.
    virtual Status removeFile(const std::filesystem::path& path) = 0;
    // Makes the folder's entries durable: files created, renamed or removed in it.
    virtual Status syncFolder(const std::filesystem::path& folder) = 0;
    // This process's environment variable; none when it is not set.
    virtual std::optional<std::string> environment(std::string_view name) const = 0;

    // Writes every byte, going on after short and interrupted writes.
    static Status writeAll(Output& output, std::string_view bytes);

    // Linux's limit on the links followed in a row: beyond it they count as a loop.
    static constexpr int maxLinks = 40;
    // Where the symbolic links from `path` end: `path` itself when it is no
    // link; the path (which need not exist) that the last link names when it
    // is. An error for a loop of links, or a link that cannot be read.
    Result<std::filesystem::path> linkTarget(const std::filesystem::path& path) const;

    // Where a writer's record goes when it replaces the file at `path`.
    enum class Place : std::uint8_t {
        own, // no link is there: the file is the writer's, under its own rules
        throughLink, // a link leads to nothing or to a record of the writer's kind: the record goes there
    };
    // The rule the program's files share for a symbolic link in their place (a
    // dotfiles folder linked into place): the record is written through it only
    // to a regular file that holds nothing (none yet, or an empty one) or a
    // record of the writer's kind (`isRecord` says so of a text of at most
    // `maxSize` bytes). Whatever else it leads to (a user's notes, another of
    // the program's files, a record of the right kind that does not decode, a
    // folder, a device, a loop of links) is someone's to keep: it is neither
    // replaced nor copied aside, and the error says why in words that follow
    // "it": "is a link to /home/u/notes.txt, which holds no state" (`what`
    // names the record).
    Result<Place> placeOfRecord(const std::filesystem::path& path, std::uint64_t maxSize,
        const std::function<bool(std::string_view)>& isRecord, std::string_view what) const;

    // Replaces the file at `path` with `bytes` so that a crash or power cut
    // leaves either the old file or the new one: a temporary file beside it is
    // written and synced, renamed over `path`, and the folder synced. On
    // failure the old file is left as it was and the temporary removed. A
    // link at `path` stays a link (a dotfiles folder linked into place keeps
    // its file): the file at its `linkTarget` is replaced that way instead.
    Status replace(const std::filesystem::path& path, std::string_view bytes);

    // Keeps `bytes`, what was read of a file that could not be used, in a copy
    // that no later copy replaces: at `first` when nothing is there, else at the
    // first free numbered name beside it ("state.unreadable.json", then
    // "state.unreadable.2.json", "state.unreadable.3.json", ...). A copy that
    // already holds the same bytes is kept as the copy. Written like `replace`,
    // with the temporary files of `original` (so the clean-up of a crashed save
    // of `original` removes a crashed copy too). The copy's path once it is whole;
    // an error when it could not be made whole, or all `maxCopies` names are taken.
    static constexpr int maxCopies = 1000;
    Result<std::filesystem::path> keepCopy(
        const std::filesystem::path& original, const std::filesystem::path& first, std::string_view bytes);
    // The `number`-th name of the copies of `keepCopy` (1 is `first` itself).
    static std::filesystem::path copyName(const std::filesystem::path& first, int number);

    // The temporary files of `replace` for `path`: "." + its name + ".brantle-saving-"
    // and six letters or digits, a name nobody gives a file by hand, so that
    // removing what a crash left behind never takes a copy the user made
    // (".state.json.backup").
    static std::string temporaryPrefix(const std::filesystem::path& path);
    static bool isTemporaryOf(std::string_view name, const std::filesystem::path& path);
    // Removes the temporaries of `replace` that a crash left behind, beside
    // `path` and beside its `linkTarget`; one that cannot go stays for the next call.
    void removeTemporaries(const std::filesystem::path& path);

private:
    Status writeThenRename(const std::filesystem::path& path, std::string_view bytes, std::string_view prefix);
};

void PrintTo(Files::Kind kind, std::ostream* os);

} // namespace base
