#pragma once
// `Files` in memory: folders and files under "/", and on request the faults of
// a real disk (a read that fails part way, a refused rename, a full disk,
// short and interrupted writes, a folder that cannot be synced) and a power
// cut, which loses what was never made durable: the bytes written to a file
// since its last sync, and the entries of a folder (new, renamed, removed
// files) since its last sync. Folders themselves, and what a test puts in
// place, count as durable at once. Symbolic links behave as on a real disk:
// every call follows them but those that say they see the link itself, a
// relative link counts from its folder, and more than `maxLinks` in a row are
// a loop. For tests; one thread.

#include "Base/Files.h"

#include <map>
#include <memory>

namespace base {

class MemoryFiles final : public Files {
public:
    MemoryFiles();
    ~MemoryFiles() override;

    // Setting up and looking: a file with its folders, durable at once.
    void put(const std::filesystem::path& path, std::string bytes);
    // A symbolic link at `path` that holds `target`, with its folders, durable at once.
    void link(const std::filesystem::path& path, std::filesystem::path target);
    // The file's bytes; none when there is no file at `path`.
    std::optional<std::string> contents(const std::filesystem::path& path) const;
    void setEnvironment(std::string name, std::optional<std::string> value);

    // Faults. Reads of the file at `path` fail after `bytes` bytes.
    void failReadsAfter(const std::filesystem::path& path, std::size_t bytes);
    // The next `count` renames fail.
    void refuseRenames(int count);
    // Writes may add `bytes` more bytes in all, then the disk is full (the
    // write that reaches the limit ends short); none: no limit.
    void setSpaceLeft(std::optional<std::uint64_t> bytes);
    // Every write stops after at most `maxBytes`, and every `interruptEvery`-th
    // write call is interrupted before its first byte (0: never).
    void limitWrites(std::size_t maxBytes, int interruptEvery);
    // Folder syncs fail from now on.
    void failFolderSyncs();
    // Loses everything that was not durable.
    void powerCut();

    Result<Entry> stat(const std::filesystem::path& path, Links links) const override;
    Result<std::string> read(const std::filesystem::path& path) const override;
    Result<std::optional<std::filesystem::path>> readLink(const std::filesystem::path& path) const override;
    Result<std::vector<std::string>> list(const std::filesystem::path& folder) const override;
    Status createFolders(const std::filesystem::path& folder) override;
    Result<Created> createUnique(const std::filesystem::path& folder, std::string_view prefix) override;
    Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    Status removeFile(const std::filesystem::path& path) override;
    Status syncFolder(const std::filesystem::path& folder) override;
    std::optional<std::string> environment(std::string_view name) const override;

    struct Node;
    struct Disk;

private:
    void place(const std::filesystem::path& path, std::shared_ptr<Node> node);

    std::shared_ptr<Disk> m_disk;
};

} // namespace base
