/*
 * Reads, writes, copies and moves files and folders, and reports failures as values instead of
 * throwing. Writes and copies share one path: temporaryBeside picks a name, the content is
 * produced there, and settle renames it over the target or removes it. The functions hold no state
 * between calls. Error messages mostly carry just the file name, followed by the system's reason
 * where there is one.
 */
#include "VelmorCore/Stages/StageDisk.h"

#include "VelmorCore/Stages/Uuid.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace velmor::stagedisk {

namespace fs = std::filesystem;

namespace {

base::Status failure(const std::string& what, const std::error_code& ec)
{
    return base::Error { what + ": " + ec.message() };
}

// A hidden name beside `url` that no other writer uses.
fs::path temporaryBeside(const fs::path& url)
{
    // For state.json this gives .state.json.ID.tmp with a fresh random ID. Staying in the target's
    // folder keeps the later rename within one directory.
    return url.parent_path() / ("." + url.filename().string() + "." + Uuid::random().text() + ".tmp");
}

// Uses remove_all because the leftover may be a half-copied folder. Its own error is dropped so
// that callers report the failure that led here.
void removeQuietly(const fs::path& url)
{
    std::error_code ignored;
    fs::remove_all(url, ignored);
}

// Renames the finished temporary item into place, or removes it.
base::Status settle(const fs::path& temporary, const fs::path& url)
{
    std::error_code ec;
    fs::rename(temporary, url, ec);
    if (ec) {
        removeQuietly(temporary);
        return failure("cannot replace " + url.filename().string(), ec);
    }
    return base::success();
}

} // namespace

Read readWhole(const fs::path& url)
{
    Read result;
    std::error_code ec;
    // Follows links, which is why a dangling link ends up as missing.
    const fs::file_status status = fs::status(url, ec);
    // Tested before `ec`, since a path that does not exist may set `ec` as well and must not be
    // reported as a failure.
    if (status.type() == fs::file_type::not_found)
        return result;
    // From here on each early return means failed; only the end of the function turns it into
    // read.
    result.outcome = Read::Outcome::failed;
    if (ec) {
        result.error = ec.message();
        return result;
    }
    if (status.type() == fs::file_type::directory) {
        result.error = std::make_error_code(std::errc::is_a_directory).message();
        return result;
    }
    std::ifstream in(url, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + url.filename().string();
        return result;
    }
    std::ostringstream bytes;
    // For an empty file this inserts nothing and sets failbit on `bytes`. The test below asks only
    // for bad(), so an empty file counts as read, with zero bytes.
    bytes << in.rdbuf();
    // A read that fails part way sets badbit; it must not pass for the end of the file.
    if (in.bad() || bytes.bad()) {
        result.error = "cannot read " + url.filename().string();
        return result;
    }
    result.outcome = Read::Outcome::read;
    result.bytes = std::move(bytes).str();
    return result;
}

base::Status writeAtomically(const fs::path& url, std::string_view bytes)
{
    const fs::path temporary = temporaryBeside(url);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows up in the test below, before the
        // rename. A failed open is caught there too.
        out.close();
        if (!out) {
            removeQuietly(temporary);
            return base::Error { "cannot write " + url.filename().string() };
        }
    }
    return settle(temporary, url);
}

base::Status copyFile(const fs::path& from, const fs::path& to)
{
    const fs::path temporary = temporaryBeside(to);
    std::error_code ec;
    fs::copy_file(from, temporary, ec);
    if (ec) {
        removeQuietly(temporary);
        return failure("cannot copy " + from.filename().string(), ec);
    }
    return settle(temporary, to);
}

base::Status copyFolder(const fs::path& from, const fs::path& to)
{
    // exists does not follow links, so even a dangling link at `to` stops the copy.
    if (stagedisk::exists(to))
        return failure("cannot copy to " + to.filename().string(), std::make_error_code(std::errc::file_exists));
    const fs::path temporary = temporaryBeside(to);
    std::error_code ec;
    fs::copy(from, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        removeQuietly(temporary);
        return failure("cannot copy " + from.filename().string(), ec);
    }
    return settle(temporary, to);
}

base::Status move(const fs::path& from, const fs::path& to)
{
    // Checked first because a plain rename may silently replace an existing file.
    if (stagedisk::exists(to))
        return failure("cannot move to " + to.filename().string(), std::make_error_code(std::errc::file_exists));
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        return failure("cannot move " + from.filename().string(), ec);
    return base::success();
}

base::Status createFolders(const fs::path& folder)
{
    std::error_code ec;
    // Returns false for a folder that already exists, so `ec` and not the return value tells
    // success from failure.
    fs::create_directories(folder, ec);
    if (ec)
        return failure("cannot create " + folder.string(), ec);
    return base::success();
}

bool exists(const fs::path& url)
{
    std::error_code ec;
    // Only a definite not_found counts as absent. If the status cannot be determined, for example
    // for lack of permission, the answer is true, and copyFolder and move refuse to go on.
    return fs::symlink_status(url, ec).type() != fs::file_type::not_found;
}

bool isFolder(const fs::path& url)
{
    std::error_code ec;
    // Follows links, so a link to a folder counts as one; an error gives false.
    return fs::is_directory(url, ec);
}

} // namespace velmor::stagedisk
