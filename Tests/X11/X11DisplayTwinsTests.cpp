/*
 * Checks a small JSON record of display ids: how it is read, when it is written, and what becomes
 * of whatever already stands in its place. A DisplayTwins reads its file when built; remember adds
 * ids, writes the file if needed and returns whether that worked, while edids keeps the ids for
 * this run even if it did not. Building a second DisplayTwins over the same files plays the next
 * run. Two tests use the real disk; the others with a file use one in memory, where renames can be
 * made to fail.
 */
#include "Platform/X11/X11DisplayTwins.h"

#include "Base/MemoryFiles.h"
#include "Support/BadFiles.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using platform::x11::DisplayTwins;

namespace {

// Exists only in base::MemoryFiles; the tests on the real disk make paths of their own.
const std::filesystem::path file = "/home/u/.local/share/Brantle/display-twins.json";

// A valid file of `size` bytes.
std::string padded(std::uint64_t size)
{
    // JSON allows white space after the closing brace, so the added spaces change the size and not
    // the meaning. `size` must not be below the length of this text, or resize would cut into it.
    std::string text = R"({"twins": ["edid:DEL:A0B1:1001"], "version": 1})";
    text.resize(size, ' ');
    return text;
}

TEST(X11DisplayTwins, ReadsWhatAnEarlierRunRemembered)
{
    struct Row {
        const char* name;
        std::optional<std::string> text; // none: no file
        std::set<std::string> edids;
    };
    // A file counts as a whole or not at all: the number 7 beside a valid id drops that id too. A
    // higher version or an unknown key is no reason to refuse it. The last two rows stand on
    // either side of the size limit, which itself is still allowed.
    const Row rows[] = {
        { "no file yet", std::nullopt, {} },
        { "two twins", R"({"twins": ["edid:DEL:A0B1:1001", "edid:GSM:5B7F:SN-42"], "version": 1})",
            { "edid:DEL:A0B1:1001", "edid:GSM:5B7F:SN-42" } },
        { "a later version's file, with more keys", R"({"twins": ["edid:DEL:A0B1:1001"], "version": 2, "more": 1})",
            { "edid:DEL:A0B1:1001" } },
        { "not JSON", "twins", {} },
        { "no twins", R"({"version": 1})", {} },
        { "a twin that is not a text", R"({"twins": ["edid:DEL:A0B1:1001", 7], "version": 1})", {} },
        // Regression: the parser kept the last of two "twins" without a word.
        { "a key twice", R"({"twins": [], "twins": ["edid:DEL:A0B1:1001"], "version": 1})", {} },
        { "nested deeper than the file ever is", R"({"twins": [["edid:DEL:A0B1:1001"]], "version": 1})", {} },
        { "as large as a file is read", padded(DisplayTwins::maxFileSize), { "edid:DEL:A0B1:1001" } },
        { "a byte larger", padded(DisplayTwins::maxFileSize + 1), {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New files for each row, so that no row reads the record of the one before.
        auto files = std::make_shared<base::MemoryFiles>();
        if (row.text)
            files->put(file, *row.text);
        EXPECT_EQ(DisplayTwins(file, files).edids(), row.edids);
    }
}

TEST(X11DisplayTwins, WhatACrashedWriteLeftIsRemoved)
{
    auto files = std::make_shared<base::MemoryFiles>();
    const std::filesystem::path folder = file.parent_path();
    // The name an interrupted write leaves behind: a prefix made from the target's own name, then
    // an ending that varies. The prefix is what tells the leftovers of two files in one folder
    // apart.
    const std::filesystem::path cutOff = folder / (base::Files::temporaryPrefix(file) + "a1b2c3");
    const std::filesystem::path stateFiles = folder / (base::Files::temporaryPrefix(folder / "state.json") + "a1b2c3");
    files->put(cutOff, R"({"twins": [)");
    files->put(stateFiles, "{");
    // Building the object does the clean-up; nothing has to be remembered or written for it.
    const DisplayTwins twins(file, files);
    EXPECT_FALSE(files->contents(cutOff));
    EXPECT_TRUE(files->contents(stateFiles)) << "another file's are not ours to remove";
}

TEST(X11DisplayTwins, AFolderWhereTheFileShouldBeRemembersNothing)
{
    auto files = std::make_shared<base::MemoryFiles>();
    // Makes a folder at the record's own path, not only the ones above it.
    ASSERT_TRUE(files->createFolders(file));
    EXPECT_TRUE(DisplayTwins(file, files).edids().empty());
}

TEST(X11DisplayTwins, NewTwinsAreWrittenAndReadByTheNextRun)
{
    auto files = std::make_shared<base::MemoryFiles>();
    DisplayTwins twins(file, files);
    ASSERT_TRUE(twins.remember({ "edid:DEL:A0B1:1001" }));
    // Compared to the byte: one id a line, two spaces for each level, and a line break at the end.
    // The test on the record's size counts on this form.
    EXPECT_EQ(files->contents(file), "{\n  \"twins\": [\n    \"edid:DEL:A0B1:1001\"\n  ],\n  \"version\": 1\n}\n");
    // Only the new id is passed; remember adds it to those it has and does not replace them.
    ASSERT_TRUE(twins.remember({ "edid:GSM:5B7F:SN-42" }));
    EXPECT_EQ(twins.edids(), (std::set<std::string> { "edid:DEL:A0B1:1001", "edid:GSM:5B7F:SN-42" }));

    EXPECT_EQ(DisplayTwins(file, files).edids(), twins.edids()) << "the next run";
}

TEST(X11DisplayTwins, TheFileIsWrittenOnlyWhenATwinJoins)
{
    auto files = std::make_shared<base::MemoryFiles>();
    const std::string earlier = R"({"twins": ["edid:DEL:A0B1:1001"], "version": 1})";
    files->put(file, earlier);
    DisplayTwins twins(file, files);
    ASSERT_TRUE(twins.remember({}));
    ASSERT_TRUE(twins.remember({ "edid:DEL:A0B1:1001" }));
    // The earlier text is on one line, while a write would lay it out over several. The same text
    // therefore shows that neither call wrote, which comparing the ids could not.
    EXPECT_EQ(files->contents(file), earlier);
}

TEST(X11DisplayTwins, AFailedWriteKeepsThemForThisRunAndIsTriedAgain)
{
    auto files = std::make_shared<base::MemoryFiles>();
    DisplayTwins twins(file, files);
    // The write goes to a temporary file that is then renamed into place. Refusing the rename
    // fails it at that last step, so nothing appears at the record's path.
    files->refuseRenames(1);
    EXPECT_FALSE(twins.remember({ "edid:DEL:A0B1:1001" }));
    EXPECT_EQ(twins.edids(), (std::set<std::string> { "edid:DEL:A0B1:1001" }));
    EXPECT_FALSE(files->contents(file));

    // Nothing new is passed, yet this call writes: the id from the failed write is still missing
    // from the file. After a write that worked, the same call would leave the file alone.
    ASSERT_TRUE(twins.remember({}));
    EXPECT_EQ(DisplayTwins(file, files).edids(), twins.edids());
}

// Regression: the record was written through any link in its place and over
// anything there, without a copy: a link to the state file replaced every
// remembered layout with it, one to the settings file every setting, one to a
// user's file that file; and, run as root, links to device nodes replaced them.
TEST(X11DisplayTwins, TheRecordLandsOnlyWhereNothingOrARecordIs)
{
    const std::filesystem::path folder = file.parent_path();
    const std::string state = R"({"memory": {"configurations": []}, "version": 1})";
    const std::string settings = R"({"mode": "ask", "onboardingDone": true})";
    const std::string earlier = R"({"twins": ["edid:GSM:5B7F:SN-42"], "version": 1})";
    enum class Then {
        written, // at `where`, links left as they are
        setAsideAndWritten, // what was there copied aside first
        leftAlone, // nothing written, said once
    };
    struct Row {
        const char* name;
        std::function<void(base::MemoryFiles&)> make;
        std::filesystem::path where; // where the record lands, or what stays as it was
        Then then;
    };
    const Row rows[] = {
        { "nothing there yet", [](base::MemoryFiles&) {}, file, Then::written },
        { "an earlier record", [&](base::MemoryFiles& files) { files.put(file, earlier); }, file, Then::written },
        { "a link to a record elsewhere",
            [&](base::MemoryFiles& files) {
                files.put("/home/u/dotfiles/twins.json", earlier);
                // A relative link counts from the folder that holds it, not from the working
                // folder: three steps up from /home/u/.local/share/Brantle is /home/u, so it leads
                // to /home/u/dotfiles/twins.json.
                files.link(file, "../../../dotfiles/twins.json");
            },
            "/home/u/dotfiles/twins.json", Then::written },
        { "a link to nothing yet",
            [](base::MemoryFiles& files) {
                // The folder is there but the file is not: the write has to create the link's
                // target, and not put a file in place of the link.
                ASSERT_TRUE(files.createFolders("/home/u/dotfiles"));
                files.link(file, "/home/u/dotfiles/twins.json");
            },
            "/home/u/dotfiles/twins.json", Then::written },
        { "a file of its own that holds something else",
            [](base::MemoryFiles& files) { files.put(file, "twins: DEL A0B1"); }, file, Then::setAsideAndWritten },
        { "a file of its own that repeats a key",
            [](base::MemoryFiles& files) {
                // The second `twins` is empty. A parser that keeps the last of two keys would take
                // this for a valid record without ids and write over the id in the first; refused
                // as unreadable, the text is copied aside.
                files.put(file, R"({"twins": ["edid:GSM:5B7F:SN-42"], "twins": [], "version": 1})");
            },
            file, Then::setAsideAndWritten },
        { "a link to the state file",
            [&](base::MemoryFiles& files) {
                // Valid JSON, and with a version, but without twins: being readable is not enough
                // to pass for a record.
                files.put(folder / "state.json", state);
                files.link(file, "state.json");
            },
            folder / "state.json", Then::leftAlone },
        { "a link to the settings file",
            [&](base::MemoryFiles& files) {
                files.put("/home/u/.config/Brantle/Brantle.json", settings);
                files.link(file, "/home/u/.config/Brantle/Brantle.json");
            },
            "/home/u/.config/Brantle/Brantle.json", Then::leftAlone },
        { "a link to a user's file",
            [](base::MemoryFiles& files) {
                files.put("/home/u/notes.txt", "remember the milk");
                files.link(file, "/home/u/notes.txt");
            },
            "/home/u/notes.txt", Then::leftAlone },
        { "a link to a folder",
            [](base::MemoryFiles& files) {
                ASSERT_TRUE(files.createFolders("/home/u/Documents"));
                files.link(file, "/home/u/Documents");
            },
            "/home/u/Documents", Then::leftAlone },
        { "a folder in its place", [](base::MemoryFiles& files) { ASSERT_TRUE(files.createFolders(file)); }, file,
            Then::leftAlone },
        { "a loop of links", [](base::MemoryFiles& files) { files.link(file, file); }, file, Then::leftAlone },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto files = std::make_shared<base::MemoryFiles>();
        row.make(*files);
        // Taken before the DisplayTwins is built, because building it can already remove files;
        // what it does then cannot slip into the comparison.
        const auto linkBefore = files->readLink(file);
        const auto before = files->contents(row.where);
        DisplayTwins twins(file, files);
        std::vector<std::string> said;
        twins.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });

        // True if exactly one message contains `part`. Where `said` also has a size of 1, two
        // parts that both pass stand in the same message.
        const auto saidOnce = [&said](const std::string& part) {
            return std::count_if(said.begin(), said.end(), [&part](const std::string& line) {
                return line.find(part) != std::string::npos;
            }) == 1;
        };

        const base::Status first = twins.remember({ "edid:DEL:A0B1:1001" });
        // A second new id gives the object something to write again. After a copy aside it finds
        // its own record and must not make another copy; where nothing can be written it fails
        // again, but without a second message.
        const base::Status second = twins.remember({ "edid:DEL:A0B1:1002" });
        EXPECT_TRUE(twins.edids().contains("edid:DEL:A0B1:1002")) << "remembered for this run in every case";
        EXPECT_EQ(files->readLink(file).value(), linkBefore.value()) << "a link stays a link";
        switch (row.then) {
        case Then::written:
        case Then::setAsideAndWritten:
            EXPECT_TRUE(first) << first.error();
            EXPECT_TRUE(second) << second.error();
            EXPECT_EQ(DisplayTwins(file, files).edids(), twins.edids());
            EXPECT_TRUE(files->contents(row.where)) << "the record is at " << row.where;
            if (row.then == Then::setAsideAndWritten) {
                // The copy holds the text from before the first write. Had the second write made a
                // copy as well, the record would stand here and the user's text would be lost.
                EXPECT_EQ(files->contents(folder / DisplayTwins::unreadableFileName), before);
                EXPECT_EQ(said.size(), 1u);
                EXPECT_TRUE(saidOnce("copied aside as display-twins.unreadable.json"));
            } else {
                EXPECT_TRUE(said.empty()) << said.front();
            }
            break;
        case Then::leftAlone:
            EXPECT_FALSE(first);
            EXPECT_FALSE(second);
            EXPECT_EQ(files->contents(row.where), before);
            // Nothing is replaced, so there is nothing to copy aside either.
            EXPECT_FALSE(files->contents(folder / DisplayTwins::unreadableFileName));
            EXPECT_EQ(said.size(), 1u) << "said once";
            EXPECT_TRUE(saidOnce("cannot be kept there"));
            EXPECT_TRUE(saidOnce("for this run only"));
            break;
        }
    }
}

// On the real disk: a link to something that is not a regular file (a device
// node when run as root; here a FIFO, which a test may make) is left as it is.
TEST(X11DisplayTwins, ALinkToAFifoIsLeftAsItIs)
{
    TemporaryFolder folder;
    const std::filesystem::path fifo = folder.path() / "pipe";
    // A plain open of a FIFO for reading waits until someone opens it for writing, which nobody
    // does here. What the link leads to has to be found out before it is opened, or the test would
    // hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path at = folder.path() / "Brantle" / DisplayTwins::fileName;
    std::filesystem::create_directories(at.parent_path());
    std::filesystem::create_symlink(fifo, at);
    DisplayTwins twins(at);
    std::vector<std::string> said;
    twins.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
    EXPECT_FALSE(twins.remember({ "edid:DEL:A0B1:1001" }));
    // status follows links and is_symlink does not, so the two lines look at the pipe and at the
    // link itself. A rename over either would have left a regular file there.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(at));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("not a regular file"), std::string::npos) << said[0];
}

// The rule the program's three files share, on the real disk: a link in the
// record's place is written through only to a record or nothing; whatever else
// it leads to is left as it is, and said once.
TEST(X11DisplayTwins, ALinkIsWrittenThroughOnlyToARecordOrNothing)
{
    for (const testsupport::LinkInPlace& row : testsupport::linksInPlace(testsupport::Record::twins)) {
        SCOPED_TRACE(row.name);
        // Sets up the row's link on the disk and notes the link and its target as they were, for
        // the comparisons below.
        const testsupport::MadeLink made(row, std::filesystem::path("Brantle") / DisplayTwins::fileName);
        const auto& at = made.at;

        DisplayTwins twins(at);
        std::vector<std::string> said;
        twins.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
        const base::Status first = twins.remember({ "edid:DEL:A0B1:1001" });
        const base::Status second = twins.remember({ "edid:DEL:A0B1:1002" });
        EXPECT_TRUE(twins.edids().contains("edid:DEL:A0B1:1002")) << "remembered for this run in every case";
        EXPECT_EQ(testsupport::whatIsAt(at), made.link) << "a link stays a link";
        // Holds for the refused rows too: what a link leads to is neither replaced nor copied.
        EXPECT_EQ(testsupport::copiesAside(at.parent_path()), std::vector<std::string> {});
        if (row.writtenThrough) {
            EXPECT_TRUE(first.ok()) << first.error();
            EXPECT_TRUE(second.ok()) << second.error();
            EXPECT_TRUE(said.empty()) << said.front();
            EXPECT_EQ(DisplayTwins(at).edids(), twins.edids());
        } else {
            EXPECT_FALSE(first.ok());
            EXPECT_FALSE(second.ok());
            EXPECT_EQ(testsupport::whatIsAt(made.target), made.before) << "what it leads to keeps what it held";
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("cannot be kept there"), std::string::npos) << said[0];
        }
    }
}

TEST(X11DisplayTwins, AFailedWriteIsSaidOnceUntilOneWorks)
{
    auto files = std::make_shared<base::MemoryFiles>();
    DisplayTwins twins(file, files);
    std::vector<std::string> said;
    // Two refusals, for the first two calls: the first fails before a handler is set, so its
    // message has to be held for one; the second tries the same write again and says nothing new.
    // The third call works, which makes the next failure worth a message again.
    files->refuseRenames(2);
    EXPECT_FALSE(twins.remember({ "edid:DEL:A0B1:1001" }));
    twins.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
    ASSERT_EQ(said.size(), 1u) << "said to a handler set later";
    EXPECT_NE(said[0].find("cannot be written"), std::string::npos) << said[0];
    EXPECT_FALSE(twins.remember({}));
    EXPECT_EQ(said.size(), 1u);
    ASSERT_TRUE(twins.remember({}));
    // By now the file holds everything, so an empty set would write nothing and never meet the
    // refused rename; it takes a new id.
    files->refuseRenames(1);
    EXPECT_FALSE(twins.remember({ "edid:DEL:A0B1:1002" }));
    EXPECT_EQ(said.size(), 2u) << "failing again after a write that worked";
}

// A record the next run would not read is not written: the file keeps what it held.
TEST(X11DisplayTwins, ARecordLargerThanARunReadsIsNotWritten)
{
    auto files = std::make_shared<base::MemoryFiles>();
    DisplayTwins twins(file, files);
    std::vector<std::string> said;
    twins.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
    std::set<std::string> many;
    // Counting from 100000 gives every number six digits, so all ids are equally long and the
    // record grows evenly with their count.
    for (int i = 0; many.size() < 1000; ++i)
        many.insert("edid:DEL:A0B1:" + std::to_string(100000 + i));
    ASSERT_TRUE(twins.remember(many));
    const auto written = files->contents(file);
    ASSERT_TRUE(written);
    ASSERT_LE(written->size(), DisplayTwins::maxFileSize);

    // The other prefix keeps these 3000 ids apart from the first 1000. Each id takes a line of 28
    // bytes (20 for the id, 8 for indentation, quotes, comma and line break), so 1000 need about
    // 28 000 bytes and 4000 about 112 000; maxFileSize has to lie between the two for this test to
    // hold.
    for (int i = 0; many.size() < 4000; ++i)
        many.insert("edid:GSM:5B7F:" + std::to_string(100000 + i));
    EXPECT_FALSE(twins.remember(many));
    // The size is judged before the file is touched; a record cut off at the limit would be
    // unreadable and lose the first 1000 as well.
    EXPECT_EQ(files->contents(file), written);
    EXPECT_EQ(twins.edids().size(), 4000u) << "remembered for this run";
    EXPECT_EQ(DisplayTwins(file, files).edids().size(), 1000u) << "what the next run reads";
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("bytes"), std::string::npos) << said[0];
}

TEST(X11DisplayTwins, WithoutAFileTheyAreRememberedForThisRunOnly)
{
    DisplayTwins twins;
    // Without a path there is no write that could fail, so this is a success although the ids end
    // with the object.
    ASSERT_TRUE(twins.remember({ "edid:DEL:A0B1:1001" }));
    EXPECT_EQ(twins.edids(), (std::set<std::string> { "edid:DEL:A0B1:1001" }));
}

} // namespace
