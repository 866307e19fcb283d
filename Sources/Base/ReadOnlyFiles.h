#pragma once
// `Files` that only read: reads go through to the files it wraps, and every
// change (a folder made, a file created, renamed or removed, a folder synced)
// fails without touching anything. A run that must leave the disk as it found
// it (a dry run beside the copy that runs) sees its files through one.

#include "Base/Files.h"

#include <memory>

namespace base {

class ReadOnlyFiles final : public Files {
public:
    explicit ReadOnlyFiles(std::shared_ptr<const Files> files);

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

private:
    std::shared_ptr<const Files> m_files;
};

} // namespace base
