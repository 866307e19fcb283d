/*
 * Builds link following, crash-proof replacement and the keeping of copies on the virtual calls of
 * `Files`, so a disk and a memory implementation share one logic. `replace` and `keepCopy` both
 * end in `writeThenRename`, which fills a temporary through `writeAll` and then syncs, closes,
 * renames and syncs the folder, in that order. `replace`, `placeOfRecord` and `removeTemporaries`
 * first resolve links with `linkTarget`. Leftover temporaries are known by name alone, so
 * `temporaryPrefix` and `isTemporaryOf` must change together.
 */
#include "Base/Files.h"

#include <algorithm>

namespace base {

namespace fs = std::filesystem;

namespace {

// Interruptions in a row after which a write counts as stuck.
constexpr int maxInterruptions = 1000;

// Spelled out as ASCII ranges: the locale has no say, and a negative `char` gives false, where
// passing it to `std::isalnum` would be undefined.
bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

Status Files::writeAll(Output& output, std::string_view bytes)
{
    // Counts empty writes in a row. A write of one byte or more resets it, so a long text broken
    // up by many signals still gets through.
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
        // The minimum keeps to the precondition of `remove_prefix`: removing more than is left
        // would be undefined.
        bytes.remove_prefix(std::min(*written, bytes.size()));
    }
    return success();
}

Result<fs::path> Files::linkTarget(const fs::path& path) const
{
    fs::path at = path;
    // The `<=` allows 41 looks for 40 links: after the fortieth link one more look has to show
    // that its target is no link itself.
    for (int followed = 0; followed <= maxLinks; ++followed) {
        const Result<std::optional<fs::path>> held = readLink(at);
        if (!held)
            return Error { held.error() };
        if (!*held)
            return at;
        // Not normalized: a ".." after a linked folder is the kernel's to resolve.
        at = (*held)->is_absolute() ? **held : at.parent_path() / **held;
    }
    return Error { "cannot follow " + path.string() + ": too many levels of symbolic links" };
}

Result<Files::Place> Files::placeOfRecord(const fs::path& path, std::uint64_t maxSize,
    const std::function<bool(std::string_view)>& isRecord, std::string_view what) const
{
    const Result<fs::path> target = linkTarget(path);
    if (!target)
        return Error { "is a link that cannot be followed (" + target.error() + ")" };
    // Equal paths mean that no link was followed. A link that leads back to itself does not get
    // this far: `linkTarget` has already failed on it as a loop.
    if (*target == path)
        return Place::own;
    const std::string link = "is a link to " + target->string() + ", which ";
    // The chain ends here, so the entry is looked at without following. A link put there in the
    // meantime shows as `other` and is refused.
    const Result<Entry> entry = stat(*target, Links::own);
    if (!entry)
        return Error { link + "cannot be looked at (" + entry.error() + ")" };
    switch (entry->kind) {
    case Kind::none:
        return Place::throughLink;
    case Kind::folder:
        return Error { link + "is a folder" };
    case Kind::other:
        return Error { link + "is not a regular file" };
    case Kind::file:
        break;
    }
    const std::string holdsNone = link + "holds no " + std::string(what);
    // The size is tested before the read, so an oversized file is not loaded just to be refused. A
    // file of exactly `maxSize` bytes is still read.
    if (entry->size > maxSize)
        return Error { holdsNone };
    const Result<std::string> text = read(*target);
    if (!text)
        return Error { link + "cannot be read (" + text.error() + ")" };
    // Emptiness is tested first, so `isRecord` is not asked about an empty text.
    if (text->empty() || isRecord(*text))
        return Place::throughLink;
    return Error { holdsNone };
}

Status Files::replace(const fs::path& path, std::string_view bytes)
{
    const Result<fs::path> target = linkTarget(path);
    if (!target)
        return Error { target.error() };
    // The prefix comes from the target, not from `path`: the temporary then lies in the target's
    // folder under the target's name, where the rename stays within one folder and
    // `removeTemporaries` looks for it.
    return writeThenRename(*target, bytes, temporaryPrefix(*target));
}

Status Files::writeThenRename(const fs::path& path, std::string_view bytes, std::string_view prefix)
{
    const fs::path folder = path.parent_path();
    Result<Created> created = createUnique(folder, prefix);
    if (!created)
        return Error { created.error() };
    // Copied out because `created` is moved from below, while the rename and `abandon` still need
    // the path.
    const fs::path temporary = created->path;
    const auto abandon = [&](const std::string& error) -> Status {
        removeFile(temporary); // a failure here leaves a temporary for the next clean-up
        return Error { error };
    };
    {
        const std::unique_ptr<Output> output = std::move(created).value().output;
        if (const Status written = writeAll(*output, bytes); !written)
            return abandon(written.error());
        // Synced before the rename: otherwise the new name could reach the disk before the bytes,
        // and a power cut would leave an empty or partial file in place of the old one.
        if (const Status synced = output->sync(); !synced)
            return abandon(synced.error());
        if (const Status closed = output->close(); !closed)
            return abandon(closed.error());
    }
    // After a successful rename the temporary's name is gone, so a failed folder sync is returned
    // without `abandon`; the new bytes are then already in place despite the error.
    if (const Status renamed = rename(temporary, path); !renamed)
        return abandon(renamed.error());
    // Without this a power cut soon after can lose the rename on some file systems.
    if (const Status synced = syncFolder(folder); !synced)
        return Error { path.filename().string() + " was written, but " + synced.error() };
    return success();
}

fs::path Files::copyName(const fs::path& first, int number)
{
    if (number <= 1)
        return first;
    fs::path name = first;
    // `replace_extension` puts in the dot before the number itself: for number 2, ".json" gives
    // way to "2.json", which is added as ".2.json".
    name.replace_extension(std::to_string(number) + first.extension().string());
    return name;
}

Result<fs::path> Files::keepCopy(const fs::path& original, const fs::path& first, std::string_view bytes)
{
    for (int number = 1; number <= maxCopies; ++number) {
        const fs::path copy = copyName(first, number);
        const Result<Entry> entry = stat(copy, Links::own);
        if (!entry)
            continue; // cannot be told: not a free name
        // Comparing sizes first saves reading files that cannot match. One of equal size that
        // differs or cannot be read counts as taken, and the next number is tried.
        if (entry->kind == Kind::file && entry->size == bytes.size()) {
            if (const Result<std::string> kept = read(copy); kept && *kept == bytes)
                return copy;
            continue;
        }
        if (entry->kind != Kind::none)
            continue;
        // A failed write ends the search; further numbers are not tried.
        if (const Status written = writeThenRename(copy, bytes, temporaryPrefix(original)); !written)
            return Error { written.error() };
        // Counted as kept only when the copy is whole.
        const Result<Entry> made = stat(copy, Links::own);
        if (!made || made->kind != Kind::file || made->size != bytes.size())
            return Error { "the copy " + copy.filename().string() + " is incomplete" };
        return copy;
    }
    return Error { "there are already " + std::to_string(maxCopies) + " copies beside it" };
}

std::string Files::temporaryPrefix(const fs::path& path)
{
    return "." + path.filename().string() + ".brantle-saving-";
}

bool Files::isTemporaryOf(std::string_view name, const fs::path& path)
{
    const std::string prefix = temporaryPrefix(path);
    // The exact length is required, so a name that goes on after the six characters is not taken.
    // The 6 must match the suffix `createUnique` adds.
    return name.size() == prefix.size() + 6 && name.starts_with(prefix)
        && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isLetterOrDigit);
}

void Files::removeTemporaries(const fs::path& path)
{
    // `path` itself stays in the list even when it is a link: a save from before the link was put
    // there left its temporaries under this name. It is also cleaned when the links cannot be
    // resolved.
    std::vector<fs::path> places { path };
    if (const Result<fs::path> target = linkTarget(path); target && *target != path)
        places.push_back(*target);
    for (const fs::path& place : places) {
        const Result<std::vector<std::string>> names = list(place.parent_path());
        if (!names)
            continue; // no folder, or none to read: nothing to remove
        for (const std::string& name : *names) {
            if (isTemporaryOf(name, place))
                removeFile(place.parent_path() / name);
        }
    }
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
