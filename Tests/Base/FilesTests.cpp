/*
 * Holds the file layer to its contract on the real disk and in memory. Each `TEST_P` body runs
 * twice, once over `PosixFiles` in a temporary folder and once over `MemoryFiles`, with the
 * fixture's path and link helpers hiding the difference. The plain tests cover what belongs to one
 * class or to the static helpers: the names of temporaries, writes cut short, what a power cut
 * loses, special files on disk, and a read-only wrapper around a memory disk.
 */
#include "Base/Files.h"
#include "Base/MemoryFiles.h"
#include "Base/PosixFiles.h"
#include "Base/ReadOnlyFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using base::Files;
using base::MemoryFiles;
using base::PosixFiles;

namespace {

// A folder's listing comes in no promised order, so lists of more than one name are sorted before
// they are compared. The copy leaves the caller's list alone.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The same steps on the real disk and on its in-memory twin: the twin must
// behave as the disk does.
class FilesContract : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (std::string_view(GetParam()) == "posix") {
            // The process id keeps test runs at the same time apart: process 4321 works in
            // "brantle-files-4321". An earlier process may have had the same id, hence the removal
            // before the folder is made.
            m_root = fs::temp_directory_path() / ("brantle-files-" + std::to_string(::getpid()));
            fs::remove_all(m_root);
            fs::create_directories(m_root);
            m_files = std::make_unique<PosixFiles>();
        } else {
            m_root = "/root";
            m_files = std::make_unique<MemoryFiles>();
            // The memory disk starts without the root folder, and the tests make their own folders
            // beneath it.
            m_files->createFolders(m_root);
        }
    }
    // Also runs after an `ASSERT` has ended the body early, so the folder on disk goes then too.
    // The memory twin disappears with the fixture.
    void TearDown() override
    {
        if (std::string_view(GetParam()) == "posix")
            fs::remove_all(m_root);
    }

    Files& files() { return *m_files; }
    fs::path at(const std::string& relative) const { return m_root / relative; }
    // A symbolic link at `path` holding `holds`; one starting with "/" names a
    // path under the test's root.
    void makeLink(const fs::path& path, const std::string& holds)
    {
        // The leading "/" has to be cut off: appending an absolute path with `/` would discard
        // `m_root`, and the link would point outside the test's folder.
        const fs::path target = holds.starts_with("/") ? m_root / holds.substr(1) : fs::path(holds);
        // `Files` is used here without a call for making links, so each side goes its own way. The
        // cast in the other branch holds because `SetUp` makes a `MemoryFiles` for any parameter
        // but "posix".
        if (std::string_view(GetParam()) == "posix")
            fs::create_symlink(target, path);
        else
            static_cast<MemoryFiles&>(*m_files).link(path, target);
    }
    // The text `readLink` should give back for a link made from `holds`: "../dots/link" stays as
    // it is, "/r1/x" becomes the path below the test's root.
    fs::path held(const std::string& holds) const
    {
        return holds.starts_with("/") ? m_root / holds.substr(1) : fs::path(holds);
    }
    // A missing path is an answer, `Kind::none`, and not an error, so the result is read without
    // asking `ok()` first.
    Files::Kind kind(const char* relative) const { return m_files->stat(at(relative), Files::Links::follow)->kind; }

private:
    fs::path m_root;
    std::unique_ptr<Files> m_files;
};

} // namespace

// One continuous story: each step starts from the files the step before it left behind.
TEST_P(FilesContract, ReplacesReadsListsAndRemoves)
{
    // Nothing exists yet. `stat` reports that as a kind, while `read` and `list` fail.
    EXPECT_EQ(kind("a/state.json"), Files::Kind::none);
    EXPECT_FALSE(files().read(at("a/state.json")).ok());
    EXPECT_FALSE(files().list(at("a")).ok());

    ASSERT_TRUE(files().createFolders(at("a")).ok());
    EXPECT_EQ(kind("a"), Files::Kind::folder);
    ASSERT_TRUE(files().replace(at("a/state.json"), "first").ok());
    ASSERT_TRUE(files().replace(at("a/state.json"), "second, longer").ok());
    EXPECT_EQ(files().read(at("a/state.json")).value(), "second, longer");
    // "second, longer" has 14 bytes; a size of 5 would be that of "first".
    EXPECT_EQ(files().stat(at("a/state.json"), Files::Links::own)->size, 14u);
    // The single name also shows that two replaces left no temporary behind.
    EXPECT_EQ(files().list(at("a")).value(), std::vector<std::string> { "state.json" });
    // A file where a folder should be: nothing is there, and no folder can be made.
    EXPECT_EQ(kind("a/state.json/x"), Files::Kind::none);
    EXPECT_FALSE(files().createFolders(at("a/state.json/x")).ok());

    // The steps of a save done by hand: a uniquely named file beside the target, written, closed,
    // and renamed over it.
    auto created = files().createUnique(at("a"), Files::temporaryPrefix(at("a/state.json")));
    ASSERT_TRUE(created.ok());
    EXPECT_TRUE(Files::isTemporaryOf(created->path.filename().string(), at("a/state.json")));
    ASSERT_TRUE(Files::writeAll(*created->output, "third").ok());
    ASSERT_TRUE(created->output->close().ok());
    // The old file and the finished temporary stand side by side until the rename.
    EXPECT_EQ(sorted(files().list(at("a")).value()).size(), 2u);
    ASSERT_TRUE(files().rename(created->path, at("a/state.json")).ok());
    EXPECT_EQ(files().read(at("a/state.json")).value(), "third");
    EXPECT_FALSE(files().rename(created->path, at("a/state.json")).ok()); // gone by now

    ASSERT_TRUE(files().createFolders(at("a/sub")).ok());
    // A file cannot take the place of a folder, and `removeFile` refuses folders. Both refusals
    // must leave state.json where it is, as the next removal needs it.
    EXPECT_FALSE(files().rename(at("a/state.json"), at("a/sub")).ok());
    EXPECT_FALSE(files().removeFile(at("a/sub")).ok());
    ASSERT_TRUE(files().removeFile(at("a/state.json")).ok());
    EXPECT_FALSE(files().removeFile(at("a/state.json")).ok());
    EXPECT_EQ(files().list(at("a")).value(), std::vector<std::string> { "sub" });
    EXPECT_TRUE(files().syncFolder(at("a")).ok());
    EXPECT_FALSE(files().syncFolder(at("none")).ok());
}

// Links as the state and settings files meet them (a dotfiles folder linked
// into place): `replace` keeps every link and replaces the file they lead to;
// reads and `stat` look through them; `readLink`, `removeFile` and `stat` with
// `own` see the link itself.
TEST_P(FilesContract, LinksAreKeptAndWrittenThrough)
{
    // `at` is where the link stands within the row's own folder, `holds` the text inside it.
    struct Link {
        std::string at;
        std::string holds;
    };
    struct Row {
        const char* name;
        std::vector<Link> links;
        std::vector<std::string> files; // made beforehand, holding "old"
        std::optional<std::string> lands; // where the new bytes land; none: the replace fails
        // Not normalised and not resolved through linked folders. With a/state.json holding
        // "../dots/link" and that holding "deeper/saved.json", each text is joined to the folder
        // of its link, giving "a/../dots/deeper/saved.json". Rows whose replace fails leave it
        // empty, as it is not looked at there.
        std::string target = {}; // the path `linkTarget` gives, as the links spell it
    };
    // The order matters: the absolute link spells out "/r1/", the folder of the second row,
    // because numbering starts at 0. A row put in before it means changing that text.
    const Row rows[] = {
        { "a relative link to a file in another folder", { { "a/state.json", "../dots/state.json" } },
            { "dots/state.json" }, "dots/state.json", "a/../dots/state.json" },
        { "an absolute link", { { "a/state.json", "/r1/dots/state.json" } }, { "dots/state.json" }, "dots/state.json",
            "/r1/dots/state.json" },
        { "a link to a link", { { "a/state.json", "../dots/link" }, { "dots/link", "deeper/saved.json" } },
            { "dots/deeper/saved.json" }, "dots/deeper/saved.json", "a/../dots/deeper/saved.json" },
        { "a link through a linked folder", { { "a/state.json", "../linked/state.json" }, { "linked", "dots" } },
            { "dots/state.json" }, "dots/state.json", "a/../linked/state.json" },
        { "a link to no file yet, in a folder that exists", { { "a/state.json", "../dots/state.json" } }, {},
            "dots/state.json", "a/../dots/state.json" },
        { "a link into a folder that does not exist", { { "a/state.json", "../gone/state.json" } }, {}, std::nullopt },
        { "a link to itself", { { "a/state.json", "state.json" } }, {}, std::nullopt },
        { "a loop of two links", { { "a/state.json", "other.json" }, { "a/other.json", "state.json" } }, {},
            std::nullopt },
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder for each row, r0/, r1/ and so on, so that links and files of one row cannot
        // meet those of another.
        const std::string base = "r" + std::to_string(number++) + "/";
        // "a" and "dots" exist in each row, "gone" in none; that is what makes the link into it
        // fail.
        ASSERT_TRUE(files().createFolders(at(base + "a")).ok());
        ASSERT_TRUE(files().createFolders(at(base + "dots")).ok());
        for (const std::string& file : row.files) {
            // The parent comes first because a row may name a deeper file:
            // "dots/deeper/saved.json" needs "dots/deeper".
            ASSERT_TRUE(files().createFolders(at(base + file).parent_path()).ok());
            ASSERT_TRUE(files().replace(at(base + file), "old").ok());
        }
        for (const Link& link : row.links)
            makeLink(at(base + link.at), link.holds);
        const fs::path path = at(base + "a/state.json");
        // Rows without files start with a link that leads nowhere or round in a circle, so there
        // is nothing to read yet.
        if (!row.files.empty()) {
            EXPECT_EQ(files().read(path).value(), "old");
            EXPECT_EQ(files().stat(path, Files::Links::follow)->kind, Files::Kind::file);
        }

        const base::Status replaced = files().replace(path, "new");
        EXPECT_EQ(replaced.ok(), row.lands.has_value());
        // Checked before failed rows are left: a replace that fails must keep the links as well.
        for (const Link& link : row.links)
            EXPECT_EQ(files().readLink(at(base + link.at)).value(), held(link.holds)) << link.at;
        // Seen by itself a link is neither file nor folder. `Kind::file` here would mean the
        // replace had put a regular file in the link's place.
        EXPECT_EQ(files().stat(path, Files::Links::own)->kind, Files::Kind::other);
        // The link's folder and the folder beside it are both searched, after failed replaces too,
        // since a temporary may be made next to either the link or its target.
        for (const char* folder : { "a", "dots" }) {
            const std::vector<std::string> names = files().list(at(base + folder)).value();
            for (const std::string& name : names)
                EXPECT_EQ(name.find("brantle-saving"), std::string::npos) << folder << "/" << name;
        }
        if (!row.lands) {
            EXPECT_FALSE(files().read(path).ok());
            continue;
        }
        // A rooted spelling already contains the row's folder; the others are placed under `base`.
        EXPECT_EQ(
            files().linkTarget(path).value(), row.target.starts_with("/") ? held(row.target) : at(base + row.target));
        EXPECT_EQ(files().read(at(base + *row.lands)).value(), "new");
        EXPECT_EQ(files().read(path).value(), "new");
        // The three bytes of "new", so the size is the target's and not that of the link's own
        // text.
        EXPECT_EQ(files().stat(path, Files::Links::follow)->size, 3u);

        // Removing the link leaves what it led to.
        ASSERT_TRUE(files().removeFile(path).ok());
        // Asked with `own`, since following would also report `none` for a link that is still
        // there but leads nowhere.
        EXPECT_EQ(files().stat(path, Files::Links::own)->kind, Files::Kind::none);
        EXPECT_EQ(files().read(at(base + *row.lands)).value(), "new");
    }
}

// A crash during a save through a link leaves its temporary beside the file
// the link leads to; the clean-up looks there too, and takes nothing else.
TEST_P(FilesContract, TemporariesAreRemovedBesideTheLinkAndItsTarget)
{
    ASSERT_TRUE(files().createFolders(at("a")).ok());
    ASSERT_TRUE(files().createFolders(at("dots")).ok());
    // The link and its target have different file names, so the temporaries of the two have
    // different prefixes and the clean-up has to know both.
    makeLink(at("a/state.json"), "../dots/saved.json");
    std::vector<fs::path> temporaries;
    // Closed but never renamed, which is the state a crash between those two steps leaves.
    for (const fs::path& path : { at("a/state.json"), at("dots/saved.json") }) {
        auto created = files().createUnique(path.parent_path(), Files::temporaryPrefix(path));
        ASSERT_TRUE(created.ok());
        ASSERT_TRUE(created->output->close().ok());
        temporaries.push_back(created->path);
    }
    // Near misses. Three are names a user could give a copy, a dot, a file's name and a further
    // part, but without the temporaries' own prefix; the last is the target itself.
    const std::vector<fs::path> kept { at("dots/.saved.json.backup"), at("dots/.state.json.a1B2c3"),
        at("a/.saved.json.a1B2c3"), at("dots/saved.json") };
    for (const fs::path& path : kept)
        ASSERT_TRUE(files().replace(path, "kept").ok());

    // Given the link's path alone, it has to find the target's folder by following the link.
    files().removeTemporaries(at("a/state.json"));
    for (const fs::path& path : temporaries)
        EXPECT_EQ(files().stat(path, Files::Links::own)->kind, Files::Kind::none) << path;
    for (const fs::path& path : kept)
        EXPECT_EQ(files().read(path).value(), "kept") << path;
    // The link survives with its relative text unchanged, not rewritten to a full path.
    EXPECT_EQ(files().readLink(at("a/state.json")).value(), fs::path("../dots/saved.json"));
}

// `SetUp`, `TearDown` and `makeLink` compare against "posix" alone; any other name would run on
// the memory twin.
INSTANTIATE_TEST_SUITE_P(Files, FilesContract, ::testing::Values("posix", "memory"));

// Regression: a temporary was "." + the file's name + "." and six letters or
// digits, a name a user gives a copy too (".state.json.backup"), so the
// clean-up after a crash could not tell them apart.
TEST(Files, TemporaryNamesOfAFileAreNoNameAUserGives)
{
    // Built by the code under test, so the rows follow the prefix if its wording changes.
    const std::string prefix = Files::temporaryPrefix("/d/state.json");
    struct Row {
        std::string name;
        bool temporary;
    };
    // Exactly six letters or digits must follow the prefix: "a1B2c3" passes, while five, seven, a
    // hyphen among them or nothing at all do not. The prefix must be whole, with its first
    // character, and belong to this very file.
    const Row rows[] = {
        { prefix + "a1B2c3", true },
        { prefix + "zzzzzz", true },
        { prefix + "abcde", false },
        { prefix + "abcdefg", false },
        { prefix + "ab-cde", false },
        { prefix, false },
        { prefix.substr(1) + "a1B2c3", false },
        { Files::temporaryPrefix("/d/other.json") + "a1B2c3", false },
        { ".state.json.a1B2c3", false },
        { ".state.json.backup", false },
        { ".state.json.Backup", false },
        { ".state.json.OLD123", false },
        { "state.json.a1B2c3", false },
        { ".state.json.", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Files::isTemporaryOf(row.name, "/d/state.json"), row.temporary);
    }
}

TEST(Files, WriteAllGoesOnAfterShortAndInterruptedWrites)
{
    MemoryFiles files;
    files.createFolders("/d");
    // Ten bytes at no more than three a call need four calls that succeed, 3 + 3 + 3 + 1, with
    // interrupted ones in between. The content read back shows that no piece was lost or written
    // twice.
    files.limitWrites(3, 2);
    auto created = files.createUnique("/d", "x.");
    ASSERT_TRUE(Files::writeAll(*created->output, "0123456789").ok());
    EXPECT_EQ(files.contents(created->path), "0123456789");

    // Every call interrupted: the write gives up instead of spinning.
    files.limitWrites(3, 1);
    EXPECT_FALSE(Files::writeAll(*created->output, "more").ok());
}

TEST(MemoryFiles, APowerCutLosesWhatWasNotMadeDurable)
{
    MemoryFiles files;
    // `put` sets up content that already counts as durable: it is what comes back after the power
    // cut.
    files.put("/d/kept", "old");
    auto created = files.createUnique("/d", "t.");
    ASSERT_TRUE(Files::writeAll(*created->output, "synced").ok());
    // Covers the six bytes written so far. " and not" follows after it and is never synced.
    ASSERT_TRUE(created->output->sync().ok());
    ASSERT_TRUE(Files::writeAll(*created->output, " and not").ok());
    ASSERT_TRUE(files.rename(created->path, "/d/kept").ok());
    // Before the cut, readers see the unsynced bytes and the rename at once; durability makes no
    // difference to them.
    EXPECT_EQ(files.contents("/d/kept"), "synced and not");

    files.powerCut();
    EXPECT_EQ(files.contents("/d/kept"), "old"); // the rename was never made durable
    // The temporary's name is gone as well, since its entry in the folder was not synced either.
    EXPECT_EQ(files.list("/d").value(), std::vector<std::string> { "kept" });

    // Synced data in a synced folder stays.
    created = files.createUnique("/d", "t.");
    ASSERT_TRUE(Files::writeAll(*created->output, "new").ok());
    ASSERT_TRUE(created->output->sync().ok());
    ASSERT_TRUE(files.rename(created->path, "/d/moved").ok());
    // Syncing the file keeps its bytes, syncing the folder keeps its new name. The first half of
    // the test did without this step and lost the rename.
    ASSERT_TRUE(files.syncFolder("/d").ok());
    files.powerCut();
    EXPECT_EQ(files.contents("/d/moved"), "new");
    EXPECT_EQ(files.contents("/d/kept"), "old");
}

// Regression: reading a FIFO in place of the state file blocked in open(2)
// until a writer came, which at start-up was never.
TEST(PosixFiles, ReadsOnlyRegularFilesAndNeverWaits)
{
    const fs::path root = fs::temp_directory_path() / ("brantle-special-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "folder");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    // The kind must be judged by what the link leads to; looking at the link itself would not show
    // the FIFO.
    fs::create_symlink(root / "fifo", root / "link to fifo");
    struct Row {
        const char* name;
        fs::path path;
    };
    // Each would go wrong if read like a file: the FIFO has no writer to wait for, and /dev/zero
    // never comes to an end.
    const Row rows[] = {
        { "a FIFO", root / "fifo" },
        { "a link to a FIFO", root / "link to fifo" },
        { "a folder", root / "folder" },
        { "a character device", "/dev/zero" },
    };
    const PosixFiles files;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = files.read(row.path);
        // Stops here on success, since the next line reads the error, which only a failed result
        // has.
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().find("not a regular file"), std::string::npos) << read.error();
    }
    fs::remove_all(root);
}

// A run that only reads sees every file as it is and changes none: no
// temporary removed, no copy aside, no file replaced, no folder made.
TEST(ReadOnlyFiles, ReadsThroughAndChangesNothing)
{
    // Shared, so the test keeps its own hold on the disk and can look at it behind the wrapper.
    auto disk = std::make_shared<MemoryFiles>();
    const fs::path file = "/home/u/.local/share/Brantle/state.json";
    // A genuine temporary name, the prefix and six characters, so that `removeTemporaries` would
    // have something to delete if it were passed on.
    const fs::path temporary = file.parent_path() / (Files::temporaryPrefix(file) + "Ab12Cd");
    disk->put(file, "the state");
    disk->put(temporary, "a save in flight");
    disk->link("/home/u/state-link.json", file);
    disk->setEnvironment("HOME", "/home/u");
    base::ReadOnlyFiles files(disk);

    EXPECT_EQ(files.read(file).value(), "the state");
    EXPECT_EQ(files.read("/home/u/state-link.json").value(), "the state");
    EXPECT_EQ(files.stat(file, Files::Links::own).value().kind, Files::Kind::file);
    EXPECT_EQ(files.linkTarget("/home/u/state-link.json").value(), file);
    // The temporary is listed too: the wrapper shows the folder as it is and hides nothing.
    EXPECT_EQ(sorted(files.list(file.parent_path()).value()), sorted({ "state.json", temporary.filename() }));
    EXPECT_EQ(files.environment("HOME"), "/home/u");

    struct Row {
        const char* name;
        // A refused change must answer false, not pretend to have worked.
        std::function<bool(Files&)> change; // whether it said it worked
    };
    const Row rows[] = {
        { "replacing the file", [&](Files& f) { return f.replace(file, "another state").ok(); } },
        { "replacing it through the link", [&](Files& f) { return f.replace("/home/u/state-link.json", "x").ok(); } },
        { "copying it aside", [&](Files& f) { return f.keepCopy(file, file.parent_path() / "aside.json", "x").ok(); } },
        { "removing the temporaries",
            [&](Files& f) {
                f.removeTemporaries(file);
                // `removeTemporaries` is called here for its effect alone, so the row answers
                // false itself; what counts for it are the checks of the disk below.
                return false;
            } },
        { "removing the file", [&](Files& f) { return f.removeFile(file).ok(); } },
        { "renaming over it", [&](Files& f) { return f.rename(temporary, file).ok(); } },
        { "making a folder", [&](Files& f) { return f.createFolders("/home/u/new").ok(); } },
        { "making a file", [&](Files& f) { return f.createUnique(file.parent_path(), ".new-").ok(); } },
        { "syncing the folder", [&](Files& f) { return f.syncFolder(file.parent_path()).ok(); } },
    };
    // The rows share one disk without resetting it, which works because none of them may change
    // anything.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.change(files));
        // Asked of the disk, not of the wrapper, so a change that did get through cannot be hidden
        // by the wrapper's own answers.
        EXPECT_EQ(disk->contents(file), "the state");
        EXPECT_EQ(disk->contents(temporary), "a save in flight");
        // The exact list also catches files that were added, such as aside.json or one starting
        // with ".new-".
        EXPECT_EQ(sorted(disk->list(file.parent_path()).value()), sorted({ "state.json", temporary.filename() }));
        // The new folder would lie outside the folder just listed, so it needs a look of its own.
        EXPECT_EQ(disk->stat("/home/u/new", Files::Links::own).value().kind, Files::Kind::none);
    }
}
