#include "Base/Files.h"

#include <algorithm>

namespace base {

namespace fs = std::filesystem;

namespace {

// Interruptions in a row after which a write counts as stuck.
constexpr int maxInterruptions = 1000;

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

Status Files::writeAll(Output& output, std::string_view bytes)
{
    int interruptions = 0;
    while (!bytes.empty()) {
        const Result<std::size_t> written = output.writeSome(bytes);
        if (!written)
            return Error { written.error() };
        if (*written == 0) {
            if (++interruptions == maxInterruptions)
                return Error { "the write makes no progress" };
            continue;
        }
        interruptions = 0;
        bytes.remove_prefix(std::min(*written, bytes.size()));
    }
    return success();
}

Status Files::replace(const fs::path& path, std::string_view bytes)
{
    const fs::path folder = path.parent_path();
    Result<Created> created = createUnique(folder, temporaryPrefix(path));
    if (!created)
        return Error { created.error() };
    const fs::path temporary = created->path;
    const auto abandon = [&](const std::string& error) -> Status {
        removeFile(temporary); // a failure here leaves a temporary for the next clean-up
        return Error { error };
    };
    {
        const std::unique_ptr<Output> output = std::move(created).value().output;
        if (const Status written = writeAll(*output, bytes); !written)
            return abandon(written.error());
        if (const Status synced = output->sync(); !synced)
            return abandon(synced.error());
        if (const Status closed = output->close(); !closed)
            return abandon(closed.error());
    }
    if (const Status renamed = rename(temporary, path); !renamed)
        return abandon(renamed.error());
    // Without this a power cut soon after can lose the rename on some file systems.
    if (const Status synced = syncFolder(folder); !synced)
        return Error { path.filename().string() + " was written, but " + synced.error() };
    return success();
}

std::string Files::temporaryPrefix(const fs::path& path)
{
    return "." + path.filename().string() + ".";
}

bool Files::isTemporaryOf(std::string_view name, const fs::path& path)
{
    const std::string prefix = temporaryPrefix(path);
    return name.size() == prefix.size() + 6 && name.starts_with(prefix)
        && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isLetterOrDigit);
}

void PrintTo(Files::Kind kind, std::ostream* os)
{
    switch (kind) {
    case Files::Kind::none:
        *os << "none";
        return;
    case Files::Kind::file:
        *os << "file";
        return;
    case Files::Kind::folder:
        *os << "folder";
        return;
    case Files::Kind::other:
        *os << "other";
        return;
    }
}

} // namespace base
