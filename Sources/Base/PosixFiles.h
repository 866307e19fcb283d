#pragma once
// `Files` on the real disk, through the POSIX calls. Holds no state: any number
// may exist, on any threads. `read` reads regular files only (a FIFO, a device
// or a folder is an error) and never waits to open one.

#include "Base/Files.h"

namespace base {

class PosixFiles final : public Files {
public:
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
};

} // namespace base
