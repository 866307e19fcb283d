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

// The program's three files, by the record each holds.
enum class Record { state, settings, twins };

// A small record of each kind, as the program writes it.
inline std::string recordText(Record record)
{
    switch (record) {
    case Record::state:
        return R"({"memory": {"configurations": []}, "version": 1})";
    case Record::settings:
        return R"({"mode": "ask", "onboardingDone": true})";
    case Record::twins:
        return R"({"twins": ["edid:GSM:5B7F:SN-42"], "version": 1})";
    }
    return {};
}

// A symbolic link in the place of one of the program's files, on a real disk,
// and what the writer of that file must do with what the link leads to: write
// its record there (the link stays), or leave it as it is, copy nothing and say
// so once. The three writers run the same rows, each for its own record.
struct LinkInPlace {
    const char* name;
    // Makes the link at `at` and what it leads to under `root`; where the links end.
    std::function<std::filesystem::path(const std::filesystem::path& root, const std::filesystem::path& at)> make;
    bool writtenThrough;
};

inline std::vector<LinkInPlace> linksInPlace(Record own)
{
    namespace fs = std::filesystem;
    // A link at `at` to a file under `root` holding `text`.
    const auto toFile = [](std::string name, std::string text) {
        return [name, text](const fs::path& root, const fs::path& at) {
            TemporaryFolder::write(root / name, text);
            fs::create_symlink(root / name, at);
            return root / name;
        };
    };
    const std::string ownText = recordText(own);
    return {
        { "a link to a state file", toFile("dotfiles/state.json", recordText(Record::state)), own == Record::state },
        { "a link to a settings file", toFile("dotfiles/Brantle.json", recordText(Record::settings)),
            own == Record::settings },
        { "a link to a twins record", toFile("dotfiles/display-twins.json", recordText(Record::twins)),
            own == Record::twins },
        { "a link to a user's notes.txt", toFile("notes.txt", "remember the milk\n"), false },
        { "a link to a file of its kind cut short", toFile("dotfiles/cut.json", ownText.substr(0, ownText.size() / 2)),
            false },
        { "a link to an empty file", toFile("dotfiles/empty.json", ""), true },
        { "a link to nothing yet",
            [](const fs::path& root, const fs::path& at) {
                fs::create_directories(root / "dotfiles");
                fs::create_symlink(root / "dotfiles" / "new.json", at);
                return root / "dotfiles" / "new.json";
            },
            true },
        { "a link to a folder",
            [](const fs::path& root, const fs::path& at) {
                fs::create_directories(root / "Documents" / "inside");
                fs::create_symlink(root / "Documents", at);
                return root / "Documents";
            },
            false },
        { "a link to a FIFO",
            [](const fs::path& root, const fs::path& at) {
                EXPECT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
                fs::create_symlink(root / "pipe", at);
                return root / "pipe";
            },
            false },
        { "a loop of links",
            [](const fs::path& root, const fs::path& at) {
                fs::create_symlink(at, root / "loop.json");
                fs::create_symlink(root / "loop.json", at);
                return root / "loop.json";
            },
            false },
    };
}

// What is at `path` without following a link: its bytes when it is a regular
// file, else its kind, so that a test can tell that it stayed as it was.
inline std::string whatIsAt(const std::filesystem::path& path)
{
    const auto type = std::filesystem::symlink_status(path).type();
    if (type == std::filesystem::file_type::regular)
        return TemporaryFolder::read(path);
    if (type == std::filesystem::file_type::symlink)
        return "a link to " + std::filesystem::read_symlink(path).string();
    return "a file of type " + std::to_string(static_cast<int>(type));
}

// A row made on the disk: in a fresh folder, the link at `file` (a path
// inside it) and what it leads to, with what both held before the writer ran.
struct MadeLink {
    MadeLink(const LinkInPlace& row, const std::filesystem::path& file)
        : at(root.path() / file)
    {
        std::filesystem::create_directories(at.parent_path());
        target = row.make(root.path(), at);
        link = whatIsAt(at);
        before = whatIsAt(target);
    }

    TemporaryFolder root;
    std::filesystem::path at;
    std::filesystem::path target;
    std::string link;
    std::string before;
};

// The copies set aside in `folder` ("*.unreadable*.json").
inline std::vector<std::string> copiesAside(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".unreadable") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

} // namespace testsupport
