/*
 * Wraps another Files so that looking works and changing does not: stat, read, readLink, list and
 * environment go straight through, while calls that would alter the disk return an Error without
 * reaching it. The wrapped object is held as const, so forwarding one of those by mistake would
 * not compile.
 */
#include "Base/ReadOnlyFiles.h"

namespace base {

namespace fs = std::filesystem;

namespace {

Error refused(const std::string& what, const fs::path& path)
{
    return Error { "cannot " + what + " " + path.string() + ": this run only reads" };
}

} // namespace

// Shares ownership, so the wrapped object lives as long as this one. It must not be null: the
// forwarding calls use it unchecked.
ReadOnlyFiles::ReadOnlyFiles(std::shared_ptr<const Files> files)
    : m_files(std::move(files))
{
}

Result<Files::Entry> ReadOnlyFiles::stat(const fs::path& path, Links links) const
{
    return m_files->stat(path, links);
}

Result<std::string> ReadOnlyFiles::read(const fs::path& path) const
{
    return m_files->read(path);
}

Result<std::optional<fs::path>> ReadOnlyFiles::readLink(const fs::path& path) const
{
    return m_files->readLink(path);
}

Result<std::vector<std::string>> ReadOnlyFiles::list(const fs::path& folder) const
{
    return m_files->list(folder);
}

Status ReadOnlyFiles::createFolders(const fs::path& folder)
{
    return refused("create", folder);
}

Result<Files::Created> ReadOnlyFiles::createUnique(const fs::path& folder, std::string_view)
{
    return refused("create a temporary file in", folder);
}

Status ReadOnlyFiles::rename(const fs::path&, const fs::path& to)
{
    return refused("replace", to);
}

Status ReadOnlyFiles::removeFile(const fs::path& path)
{
    return refused("remove", path);
}

Status ReadOnlyFiles::syncFolder(const fs::path& folder)
{
    return refused("sync", folder);
}

std::optional<std::string> ReadOnlyFiles::environment(std::string_view name) const
{
    return m_files->environment(name);
}

} // namespace base
