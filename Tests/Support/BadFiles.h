#pragma once
// What can sit on a real disk at the place of a file the program keeps (the
// settings file, the state file), one row each, and what a store of that file
// must do with it. The stores' tests run the same rows, each with its own
// usable file. Tests run as root in CI, and root reads a file of mode 000 and
// writes into a read-only folder: there those rows read and write as usual,
// elsewhere the file must be kept and said so.

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct BadFile {
    enum class Then {
        setAside, // copied aside, the store starts afresh, and the next write replaces it
        leftAsItIs, // cannot be read nor copied: kept as it is, and never written
        readAndWritten, // as usual
        writeRefused, // read as usual; the write fails and leaves it as it was
    };

    // The size limit the store is made with, so that the large file stays small.
    static constexpr std::uint64_t sizeLimit = 1000;

    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    Then then;
};

// The rows over `usable`, the text of a file the store reads (smaller than `sizeLimit`).
inline std::vector<BadFile> badFilesOnTheDisk(const std::string& usable)
{
    namespace fs = std::filesystem;
    using Then = BadFile::Then;
    const bool root = ::geteuid() == 0;
    return {
        { "a folder", [](const fs::path& at) { fs::create_directories(at / "inside"); }, Then::leftAsItIs },
        { "a loop of links", [](const fs::path& at) { fs::create_symlink(at, at); }, Then::leftAsItIs },
        { "a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, Then::leftAsItIs },
        { "a file of mode 000",
            [usable](const fs::path& at) {
                TemporaryFolder::write(at, usable);
                fs::permissions(at, fs::perms::none);
            },
            root ? Then::readAndWritten : Then::leftAsItIs },
        { "a read-only folder",
            [usable](const fs::path& at) {
                TemporaryFolder::write(at, usable);
                fs::permissions(at.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            },
            root ? Then::readAndWritten : Then::writeRefused },
        { "a truncated file",
            [usable](const fs::path& at) { TemporaryFolder::write(at, usable.substr(0, usable.size() / 2)); },
            Then::setAside },
        // Nothing may walk a value recursively: a nesting far deeper than any
        // stack allows is merely a file that cannot be used.
        { "deep nesting",
            [](const fs::path& at) {
                TemporaryFolder::write(
                    at, "{\"version\": 1, \"memory\": " + std::string(300'000, '[') + std::string(300'000, ']') + "}");
            },
            Then::setAside },
        { "a file larger than the limit",
            [](const fs::path& at) { TemporaryFolder::write(at, "[" + std::string(BadFile::sizeLimit, '\n') + "]"); },
            Then::setAside },
    };
}

} // namespace testsupport
