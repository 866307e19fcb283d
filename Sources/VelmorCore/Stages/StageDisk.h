#pragma once
// The few file operations of the stage state file, over std::filesystem, with
// results as values. A stand-in until Base offers its files interface: keep
// every disk access of the stage core behind these functions so that the swap
// touches this file alone. Synchronous, on the caller's thread.
//
// Writes and copies are all or nothing: the bytes go to a hidden temporary
// item beside the target, which is then renamed into place.

#include "Base/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velmor::stagedisk {

struct Read {
    enum class Outcome {
        read, // `bytes` holds the whole file
        missing, // nothing at the path (a dangling link counts as nothing)
        failed, // something is there but could not be read; see `error`
    };
    Outcome outcome = Outcome::missing;
    std::string bytes;
    std::string error;
};

Read readWhole(const std::filesystem::path& url);
// Replaces the file with `bytes`, or leaves it as it was.
base::Status writeAtomically(const std::filesystem::path& url, std::string_view bytes);
// Copies a file to `to`, replacing whatever is there.
base::Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies a folder with its content (links stay links) to `to`, which must not exist.
base::Status copyFolder(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames a file or folder; fails when `to` exists or lies on another file system.
base::Status move(const std::filesystem::path& from, const std::filesystem::path& to);
// Creates the folder and the folders above it; success when it exists.
base::Status createFolders(const std::filesystem::path& folder);
// True when anything (a dangling link too) is at the path.
bool exists(const std::filesystem::path& url);
bool isFolder(const std::filesystem::path& url);

} // namespace velmor::stagedisk
