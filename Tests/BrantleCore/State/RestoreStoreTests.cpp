#include "BrantleCore/State/RestoreStore.h"

#include "Base/Json.h"
#include "Base/MemoryFiles.h"
#include "Base/PosixFiles.h"
#include "Base/ReadOnlyFiles.h"
#include "Support/BadFiles.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
namespace json = base::json;
using base::MemoryFiles;
using base::Rect;
using base::WindowId;
using brantle::OrganizeUndo;
using brantle::RestoreState;
using brantle::RestoreStore;
using velmor::DisplayMemory;
using velmor::WindowSignature;

namespace {

const std::string laptop = "B@0,0,1440x900";
const fs::path folder = "/home/u/.local/share/Brantle";
const fs::path stateURL = folder / "state.json";
const fs::path asideURL = folder / "state.unreadable.json";

RestoreState sampleState(bool withUndo)
{
    RestoreState state;
    DisplayMemory::LiveWindows live;
    live.emplace(WindowId { 1 }, DisplayMemory::Live(WindowSignature("com.a", "Inbox"), Rect { 10, 20, 800, 600 }));
    live.emplace(
        WindowId { 2 }, DisplayMemory::Live(WindowSignature("com.b", "Doc", "/tmp/doc.txt"), Rect { 0, 0, 700, 500 }));
    state.memory.record(live, laptop, base::Date(1000));
    if (withUndo)
        state.organizeUndo = OrganizeUndo(laptop, base::Date(1001),
            { { WindowId { 1 }, WindowSignature("com.a", "Inbox"), Rect { 10, 20, 800, 600 } } });
    return state;
}

// A store on an in-memory disk, with the disk at hand for setting up faults and
// looking at what is left.
class RestoreStoreTest : public ::testing::Test {
protected:
    RestoreStore store(const fs::path& url = stateURL, std::uint64_t sizeLimit = RestoreStore::maxFileSize) const
    {
        return RestoreStore(url, m_files, sizeLimit);
    }
    MemoryFiles& disk() { return *m_files; }
    std::vector<std::string> namesInFolder() const
    {
        auto names = m_files->list(folder).value();
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::shared_ptr<MemoryFiles> m_files = std::make_shared<MemoryFiles>();
};

} // namespace

TEST_F(RestoreStoreTest, MissingFileGivesTheDefaultStateAndCreatesNothing)
{
    const auto loaded = store().load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::missing);
    EXPECT_EQ(loaded.state, RestoreState {});
    EXPECT_EQ(loaded.state.version, 1);
    EXPECT_FALSE(loaded.state.organizeUndo);
    EXPECT_EQ(disk().stat(folder, base::Files::Links::follow)->kind, base::Files::Kind::none);
}

TEST_F(RestoreStoreTest, SaveAndLoadRoundTrip)
{
    for (bool withUndo : { false, true }) {
        SCOPED_TRACE(withUndo ? "with an organize undo record" : "without an organize undo record");
        const RestoreState state = sampleState(withUndo);
        ASSERT_TRUE(store().save(state).ok());
        const auto loaded = store().load();
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
        EXPECT_EQ(loaded.state, state);

        const std::string text = disk().contents(stateURL).value();
        EXPECT_EQ(text.find("\"organizeUndo\"") != std::string::npos, withUndo);
        // Sorted keys, one member per line.
        const auto memory = text.find("\n  \"memory\"");
        const auto version = text.find("\n  \"version\": 1");
        ASSERT_NE(memory, std::string::npos);
        ASSERT_NE(version, std::string::npos);
        EXPECT_LT(memory, version);
        if (withUndo) {
            const auto undo = text.find("\n  \"organizeUndo\"");
            EXPECT_LT(memory, undo);
            EXPECT_LT(undo, version);
        }
        EXPECT_EQ(namesInFolder(), std::vector<std::string> { "state.json" });
    }
}

TEST_F(RestoreStoreTest, AnyIntegerVersionLoads)
{
    auto stored = sampleState(false).toJson();
    stored["version"] = 7;
    disk().put(stateURL, stored.dump());
    const auto loaded = store().load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
    EXPECT_EQ(loaded.state.version, 7);
    EXPECT_EQ(loaded.state.memory, sampleState(false).memory);
}

TEST_F(RestoreStoreTest, AMissingOrNullUndoRecordIsAbsentAndUnknownKeysAreIgnored)
{
    for (const bool present : { false, true }) {
        SCOPED_TRACE(present ? "null" : "missing");
        auto stored = sampleState(false).toJson();
        if (present)
            stored["organizeUndo"] = nullptr;
        stored["later"] = { { "anything", 1 } };
        disk().put(stateURL, stored.dump());
        const auto loaded = store().load();
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
        EXPECT_EQ(loaded.state, sampleState(false));
    }
}

TEST_F(RestoreStoreTest, UndecodableFileIsCopiedAsideAndGivesTheDefaultState)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    auto versionAsText = sampleState(false).toJson();
    versionAsText["version"] = "1";
    auto noMemory = sampleState(false).toJson();
    noMemory.erase("memory");
    auto undoWithoutFrame = sampleState(true).toJson();
    undoWithoutFrame["organizeUndo"]["entries"][0].erase("frame");
    const Row rows[] = {
        { "version as a string", versionAsText.dump(2) },
        { "no memory", noMemory.dump() },
        { "undo entry without a frame", undoWithoutFrame.dump() },
        { "not JSON", "{\"version\": 1, \"memory\": " },
        { "empty file", "" },
        { "a list", "[1, 2]" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto files = std::make_shared<MemoryFiles>();
        files->put(stateURL, row.bytes);
        const auto loaded = RestoreStore(stateURL, files).load();
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
        EXPECT_FALSE(loaded.error.empty());
        EXPECT_EQ(loaded.state, RestoreState {});
        EXPECT_EQ(loaded.setAsideAs, asideURL);
        EXPECT_EQ(files->contents(asideURL), row.bytes);
        EXPECT_EQ(files->contents(stateURL), row.bytes); // stays in place until the next save
    }
}

// Regression: the state reader checked only the size, and a file of sixteen
// million "[" took 20 s and 1.3 GB before it was set aside; under a memory limit
// every start was killed and the file stayed. A file nested deeper than any save
// is set aside unparsed.
TEST_F(RestoreStoreTest, AStateNestedDeeperThanAnySaveIsSetAsideUnparsed)
{
    // As deep as a save goes: a window's frame in a configuration.
    const json::Value deepest = sampleState(false).toJson();
    ASSERT_EQ(json::nestingDepth(deepest.dump()), RestoreStore::maxNesting);
    auto deeper = deepest;
    deeper["later"] = json::Value::parse("[[[[[[[[1]]]]]]]]"); // a key no reader looks at, one level deeper
    struct Row {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Row rows[] = {
        { "as deep as a save", deepest.dump(), true },
        { "an unknown key a level deeper", deeper.dump(), false },
        { "nothing but brackets", std::string(100'000, '['), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto files = std::make_shared<MemoryFiles>();
        files->put(stateURL, row.bytes);
        const auto loaded = RestoreStore(stateURL, files).load();
        if (row.loads) {
            EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded) << loaded.error;
            continue;
        }
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
        EXPECT_EQ(loaded.error, "it nests deeper than 8 levels");
        EXPECT_EQ(files->contents(asideURL), row.bytes);
    }
}

// The dry run reads the file through files that only read: a state of brackets
// as large as a state may be is refused at once, and nothing is copied.
TEST_F(RestoreStoreTest, TheDryRunRefusesAStateOfBracketsWithoutCopyingIt)
{
    const std::string brackets(RestoreStore::maxFileSize, '[');
    const auto files = std::make_shared<MemoryFiles>();
    files->put(stateURL, brackets);
    const auto loaded = RestoreStore(stateURL, std::make_shared<base::ReadOnlyFiles>(files)).load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
    EXPECT_EQ(loaded.error, "it nests deeper than 8 levels");
    EXPECT_FALSE(loaded.setAsideAs);
    EXPECT_EQ(files->list(folder).value(), std::vector<std::string> { "state.json" });
    EXPECT_EQ(files->contents(stateURL), brackets);
}

// Regression: with a second, empty "memory" after the real one the reader kept
// the last: the start remembered no configuration, nothing was copied aside,
// and the next save wrote the empty memory over every remembered window.
TEST_F(RestoreStoreTest, AStateThatRepeatsAKeyIsSetAside)
{
    const std::string real = sampleState(true).toJson().dump();
    const auto repeating = [&real](const std::string& what) { return real.substr(0, real.size() - 1) + what + "}"; };
    std::string titleTwice = real;
    titleTwice.replace(titleTwice.find("\"title\":\"Inbox\""), 0, "\"title\":\"Outbox\",");
    struct Row {
        const char* name;
        std::string bytes;
        std::string key;
    };
    const Row rows[] = {
        { "a second, empty memory after the real one", repeating(",\"memory\":{}"), "/memory" },
        { "a second version", repeating(",\"version\":1"), "/version" },
        { "a window's title twice", titleTwice, "/memory/configurations/0/windows/0/signature/title" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto files = std::make_shared<MemoryFiles>();
        files->put(stateURL, row.bytes);
        RestoreStore keeper(stateURL, files);
        const auto loaded = keeper.load();
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
        EXPECT_EQ(loaded.error, "it repeats the key \"" + row.key + "\"");
        EXPECT_EQ(loaded.setAsideAs, asideURL);
        EXPECT_EQ(files->contents(asideURL), row.bytes);
        ASSERT_TRUE(keeper.save(RestoreState {}).ok());
        EXPECT_EQ(files->contents(asideURL), row.bytes) << "the copy outlives the next save";
    }
}

// Regression: the copy of a second unusable file replaced the copy of the first.
TEST_F(RestoreStoreTest, EarlierCopiesAsideAreNeverReplaced)
{
    disk().put(asideURL, "the first");
    disk().put(folder / "state.unreadable.2.json", "the second");
    disk().createFolders(folder / "state.unreadable.3.json"); // a name taken by something else
    disk().put(stateURL, "the fourth");
    const auto loaded = store().load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
    EXPECT_EQ(loaded.setAsideAs, folder / "state.unreadable.4.json");
    EXPECT_EQ(disk().contents(folder / "state.unreadable.4.json"), "the fourth");
    EXPECT_EQ(disk().contents(asideURL), "the first");
    EXPECT_EQ(disk().contents(folder / "state.unreadable.2.json"), "the second");

    // The same file again (no save came between): its copy is already kept.
    EXPECT_EQ(store().load().setAsideAs, folder / "state.unreadable.4.json");
    EXPECT_FALSE(disk().contents(folder / "state.unreadable.5.json"));

    // A save of a store that set its file aside replaces the file, not a copy.
    RestoreStore keeper = store();
    keeper.load();
    ASSERT_TRUE(keeper.save(sampleState(false)).ok());
    EXPECT_EQ(store().load().state, sampleState(false));
    EXPECT_EQ(disk().contents(folder / "state.unreadable.4.json"), "the fourth");
}

// Regression: a 200 MB state file was decoded for 26 s in 1.4 GB of memory.
TEST_F(RestoreStoreTest, AFileLargerThanAnyStateIsSetAsideUndecoded)
{
    // A small limit keeps the test quick; the program's is `maxFileSize`.
    const std::string huge = "[" + std::string(1000, ' ') + "]";
    disk().put(stateURL, huge);
    RestoreStore keeper = store(stateURL, 1001);
    const auto loaded = keeper.load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
    EXPECT_NE(loaded.error.find("larger than"), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.setAsideAs, asideURL);
    EXPECT_EQ(disk().contents(asideURL), huge);
    ASSERT_TRUE(keeper.save(sampleState(false)).ok());
    EXPECT_EQ(store().load().state, sampleState(false));
}

// Regression: a state file just under the limit was saved with a few more
// windows, over the limit, and the next start began with no remembered windows.
// A state is written so the next start reads it: laid out compactly when the
// usual layout would not fit, and not at all when that does not fit either.
TEST_F(RestoreStoreTest, ASaveOverTheLimitIsRefusedAndTheFileStaysReadable)
{
    constexpr std::uint64_t limit = 2000;
    enum class Written { pretty, compact, refused };
    struct Row {
        const char* name;
        json::Layout sizedAs; // the layout whose text `size` is about
        std::uint64_t size;
        Written written;
    };
    const Row rows[] = {
        { "the usual layout exactly at the limit", json::Layout::pretty, limit, Written::pretty },
        { "the usual layout a byte over: compact", json::Layout::pretty, limit + 1, Written::compact },
        { "the compact layout exactly at the limit", json::Layout::compact, limit, Written::compact },
        { "the compact layout a byte over: refused", json::Layout::compact, limit + 1, Written::refused },
    };
    // The sample state with its first window's title padded so its text in `layout` takes `size` bytes.
    const auto sized = [](json::Layout layout, std::uint64_t size) {
        const auto titled = [](std::size_t length) {
            RestoreState state = sampleState(true);
            DisplayMemory::LiveWindows live;
            live.emplace(WindowId { 3 },
                DisplayMemory::Live(WindowSignature("com.c", std::string(length, 'x')), Rect { 0, 0, 400, 300 }));
            state.memory.record(live, "C@0,0,800x600", base::Date(1002));
            return state;
        };
        return titled(size - json::write(titled(0).toJson(), layout).size());
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        disk().put(stateURL, json::write(sampleState(false).toJson()));
        const RestoreState state = sized(row.sizedAs, row.size);
        RestoreStore keeper = store(stateURL, limit);
        ASSERT_EQ(keeper.load().outcome, RestoreStore::Outcome::loaded);
        const base::Status saved = keeper.save(state);
        switch (row.written) {
        case Written::pretty:
            ASSERT_TRUE(saved.ok()) << saved.error();
            EXPECT_EQ(disk().contents(stateURL), json::write(state.toJson()));
            break;
        case Written::compact:
            ASSERT_TRUE(saved.ok()) << saved.error();
            EXPECT_EQ(disk().contents(stateURL), json::write(state.toJson(), json::Layout::compact));
            break;
        case Written::refused:
            ASSERT_FALSE(saved.ok());
            EXPECT_NE(saved.error().find("2000 bytes"), std::string::npos) << saved.error();
            EXPECT_EQ(disk().contents(stateURL), json::write(sampleState(false).toJson()));
            EXPECT_EQ(namesInFolder(), std::vector<std::string> { "state.json" });
            break;
        }
        // The next start reads what is there.
        const auto next = store(stateURL, limit).load();
        EXPECT_EQ(next.outcome, RestoreStore::Outcome::loaded) << next.error;
        EXPECT_EQ(next.state, row.written == Written::refused ? sampleState(false) : state);
    }
}

TEST_F(RestoreStoreTest, SaveCreatesTheFolderOrFailsWithoutWriting)
{
    const RestoreStore deep = store("/a/b/Brantle/state.json");
    ASSERT_TRUE(RestoreStore(deep).save(sampleState(false)).ok());
    EXPECT_TRUE(disk().contents(deep.url()));

    // A regular file where a folder should be: the folder cannot be created.
    disk().put("/blocker", "not a folder");
    const auto saved = store("/blocker/Brantle/state.json").save(sampleState(false));
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().empty());
    EXPECT_EQ(disk().contents("/blocker"), "not a folder");
}

TEST_F(RestoreStoreTest, FailedSaveLeavesThePreviousFileIntact)
{
    ASSERT_TRUE(store().save(sampleState(false)).ok());
    const std::string before = disk().contents(stateURL).value();

    struct Row {
        const char* name;
        std::function<void(MemoryFiles&)> fault;
        RestoreState state;
    };
    RestoreState notFinite = sampleState(true);
    notFinite.organizeUndo->entries[0].frame = Rect { NAN, 0, 800, 600 };
    const Row rows[] = {
        // A frame that JSON cannot hold must not turn the file into one that no longer reads.
        { "a number that is not finite", [](MemoryFiles&) {}, notFinite },
        { "the rename is refused", [](MemoryFiles& files) { files.refuseRenames(1); }, sampleState(true) },
        { "the disk fills up part way", [](MemoryFiles& files) { files.setSpaceLeft(100); }, sampleState(true) },
        { "the disk is full", [](MemoryFiles& files) { files.setSpaceLeft(0); }, sampleState(true) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.fault(disk());
        const auto saved = store().save(row.state);
        EXPECT_FALSE(saved.ok());
        EXPECT_EQ(disk().contents(stateURL), before);
        // No partial file, no temporary left behind.
        EXPECT_EQ(namesInFolder(), std::vector<std::string> { "state.json" });
        disk().setSpaceLeft(std::nullopt);
    }
}

TEST_F(RestoreStoreTest, ARenameOntoAFolderFailsAndLeavesIt)
{
    disk().createFolders(stateURL / "keep");
    EXPECT_FALSE(store().save(sampleState(false)).ok());
    EXPECT_EQ(disk().stat(stateURL / "keep", base::Files::Links::follow)->kind, base::Files::Kind::folder);
    EXPECT_EQ(namesInFolder(), std::vector<std::string> { "state.json" });
}

TEST_F(RestoreStoreTest, ATitleThatIsNotUtf8DoesNotBlockSaving)
{
    // Regression: one Latin-1 title used to make every save fail.
    RestoreState state = sampleState(true);
    state.organizeUndo->entries[0].signature.title = "Inbox \xff";
    ASSERT_TRUE(store().save(state).ok());
    const auto loaded = store().load();
    ASSERT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
    EXPECT_EQ(loaded.state.organizeUndo->entries[0].signature.title, "Inbox \xEF\xBF\xBD");
    EXPECT_EQ(loaded.state.memory, state.memory);
}

TEST_F(RestoreStoreTest, AReadThatFailsPartWayIsUnreadableAndTheFileIsKept)
{
    const std::string bytes = json::write(sampleState(false).toJson());
    disk().put(stateURL, bytes);
    disk().failReadsAfter(stateURL, 10);
    RestoreStore keeper = store();
    const auto loaded = keeper.load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::unreadable);
    EXPECT_FALSE(loaded.error.empty());
    EXPECT_EQ(loaded.state, RestoreState {});

    // It cannot be copied aside either, so it is never replaced...
    EXPECT_FALSE(keeper.save(sampleState(true)).ok());
    EXPECT_EQ(disk().contents(stateURL), bytes);
    EXPECT_FALSE(disk().contents(asideURL));

    // ...until it reads again, and is copied aside first.
    disk().failReadsAfter(stateURL, bytes.size());
    ASSERT_TRUE(keeper.save(sampleState(true)).ok());
    EXPECT_EQ(disk().contents(asideURL), bytes);
    EXPECT_EQ(store().load().state, sampleState(true));
}

TEST_F(RestoreStoreTest, AFolderInPlaceOfTheFileIsUnreadable)
{
    disk().createFolders(stateURL);
    RestoreStore keeper = store();
    EXPECT_EQ(keeper.load().outcome, RestoreStore::Outcome::unreadable);
    EXPECT_FALSE(keeper.save(sampleState(false)).ok());
    EXPECT_EQ(disk().stat(stateURL, base::Files::Links::follow)->kind, base::Files::Kind::folder);
}

TEST_F(RestoreStoreTest, TemporariesOfSavesCutOffByACrashAreRemoved)
{
    // Regression: every kill during a save left a temporary file the size of
    // the state, and nothing removed them.
    const std::string prefix = base::Files::temporaryPrefix(stateURL);
    const std::vector<std::string> stale { prefix + "a1B2c3", prefix + "zzzzzz" };
    const std::vector<std::string> others { ".state.json.tmp", ".state.json.abcdefg", "notes.state.json.a1B2c3",
        "state.json.a1B2c3", "trace.log", prefix + "abcdefg", prefix + "ab-cde" };
    for (const auto& [name, operation] : { std::pair("load", 0), std::pair("save", 1) }) {
        SCOPED_TRACE(name);
        for (const std::string& file : stale)
            disk().put(folder / file, "a cut-off save");
        for (const std::string& file : others)
            disk().put(folder / file, "not ours");
        if (operation == 0)
            store().load();
        else
            ASSERT_TRUE(store().save(sampleState(false)).ok());
        for (const std::string& file : stale)
            EXPECT_FALSE(disk().contents(folder / file)) << file;
        for (const std::string& file : others)
            EXPECT_EQ(disk().contents(folder / file), "not ours") << file;
    }
}

// Regression: the clean-up took any "." + "state.json." with six letters or
// digits after it for a temporary of a save cut off by a crash, so a copy the
// user named ".state.json.backup" went at the next start.
TEST_F(RestoreStoreTest, FilesAUserKeepsBesideTheStateFileStay)
{
    const char* const names[] = { ".state.json.backup", ".state.json.Backup", ".state.json.bak001",
        ".state.json.OLD123", ".state.json.2025v1", ".state.unreadable.json.backup", ".state.unreadable.json.Q9q9Q9",
        "state.json.bak001", "state.json.OLD123", "state.json.backup", "state.json~", ".state.json.a1B2c3" };
    for (const char* name : names)
        disk().put(folder / name, name);
    RestoreStore keeper = store();
    keeper.load();
    ASSERT_TRUE(keeper.save(sampleState(false)).ok());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(disk().contents(folder / name), name);
    }
}

TEST_F(RestoreStoreTest, InterruptedAndShortWritesStillMakeWholeFiles)
{
    // Regression: a signal during the copy aside could end it short, and the
    // next save then replaced the only intact copy.
    disk().put(stateURL, "{\"version\": \"not a state\"}");
    disk().limitWrites(7, 3);
    RestoreStore keeper = store();
    EXPECT_EQ(keeper.load().outcome, RestoreStore::Outcome::undecodable);
    EXPECT_EQ(disk().contents(asideURL), "{\"version\": \"not a state\"}");
    ASSERT_TRUE(keeper.save(sampleState(true)).ok());
    EXPECT_EQ(store().load().state, sampleState(true));
}

TEST_F(RestoreStoreTest, AFileThatCouldNotBeCopiedAsideWhollyIsNeverReplaced)
{
    const std::string undecodable = "{\"version\": 1, \"memory\": [\"cut\"]}";
    disk().put(stateURL, undecodable);
    disk().put(asideURL, "an older copy");
    disk().setSpaceLeft(10); // the copy aside runs out of space part way
    RestoreStore keeper = store();
    EXPECT_EQ(keeper.load().outcome, RestoreStore::Outcome::undecodable);
    EXPECT_EQ(disk().contents(asideURL), "an older copy");

    disk().setSpaceLeft(std::nullopt);
    disk().refuseRenames(1); // the copy fails again when the save tries it
    const auto refused = keeper.save(sampleState(false));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("copied aside"), std::string::npos);
    EXPECT_EQ(disk().contents(stateURL), undecodable);

    ASSERT_TRUE(keeper.save(sampleState(false)).ok());
    EXPECT_EQ(disk().contents(asideURL), "an older copy");
    EXPECT_EQ(disk().contents(folder / "state.unreadable.2.json"), undecodable);
    EXPECT_EQ(store().load().state, sampleState(false));
}

TEST_F(RestoreStoreTest, ASaveSurvivesAPowerCutRightAfterIt)
{
    // Regression: the rename that completes a save was not followed by a sync
    // of the folder, so a power cut could take the new file back.
    ASSERT_TRUE(store().save(sampleState(false)).ok());
    disk().powerCut();
    EXPECT_EQ(store().load().state, sampleState(false));

    ASSERT_TRUE(store().save(sampleState(true)).ok());
    disk().powerCut();
    EXPECT_EQ(store().load().state, sampleState(true));
    EXPECT_EQ(namesInFolder(), std::vector<std::string> { "state.json" });
}

TEST_F(RestoreStoreTest, AFolderThatCannotBeSyncedIsASaveError)
{
    disk().failFolderSyncs();
    const auto saved = store().save(sampleState(false));
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("was written"), std::string::npos);
    EXPECT_EQ(store().load().state, sampleState(false));
}

TEST(RestoreStoreLocation, StandardFolderFollowsTheDataHome)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> xdg, home;
        std::optional<fs::path> expected;
    };
    const Row rows[] = {
        { "data home set", "/data", "/home/u", fs::path("/data/Brantle/state.json") },
        { "data home unset", std::nullopt, "/home/u", fs::path("/home/u/.local/share/Brantle/state.json") },
        { "data home empty", "", "/home/u", fs::path("/home/u/.local/share/Brantle/state.json") },
        { "relative data home is ignored", "data", "/home/u", fs::path("/home/u/.local/share/Brantle/state.json") },
        { "nothing usable", std::nullopt, "relative", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto store = RestoreStore::standard(row.xdg, row.home);
        ASSERT_EQ(store.has_value(), row.expected.has_value());
        if (store) {
            EXPECT_EQ(store->url(), *row.expected);
            EXPECT_EQ(store->folder(), row.expected->parent_path());
            EXPECT_EQ(store->unreadableURL(), row.expected->parent_path() / "state.unreadable.json");
        }

        auto files = std::make_shared<MemoryFiles>();
        if (row.xdg)
            files->setEnvironment("XDG_DATA_HOME", std::string(*row.xdg));
        if (row.home)
            files->setEnvironment("HOME", std::string(*row.home));
        const auto fromEnvironment = RestoreStore::standard(files);
        ASSERT_EQ(fromEnvironment.has_value(), row.expected.has_value());
        if (fromEnvironment) {
            EXPECT_EQ(fromEnvironment->url(), *row.expected);
        }
    }
}

// The real disk, for what only it has: links, the kernel's files.
class RestoreStoreOnDisk : public ::testing::Test, protected TemporaryFolder {
protected:
    fs::path stateURL() const { return path() / "Brantle" / "state.json"; }
};

TEST_F(RestoreStoreOnDisk, SavesLoadsAndCleansUp)
{
    RestoreStore store(stateURL());
    fs::create_directories(stateURL().parent_path());
    std::ofstream(stateURL().parent_path() / (base::Files::temporaryPrefix(stateURL()) + "Ab12Cd")) << "a cut-off save";
    ASSERT_TRUE(store.save(sampleState(true)).ok());
    const auto loaded = RestoreStore(stateURL()).load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
    EXPECT_EQ(loaded.state, sampleState(true));
    EXPECT_EQ(read(stateURL()), json::write(sampleState(true).toJson()));
    EXPECT_EQ(std::distance(fs::directory_iterator(stateURL().parent_path()), fs::directory_iterator {}), 1);

    std::ofstream(stateURL(), std::ios::trunc) << "[1]";
    EXPECT_EQ(RestoreStore(stateURL()).load().outcome, RestoreStore::Outcome::undecodable);
    EXPECT_EQ(read(stateURL().parent_path() / "state.unreadable.json"), "[1]");
}

// Regression: a state file kept in a dotfiles folder and linked into place (by
// stow or the like) became a regular file at the first save, and the dotfiles
// silently stopped following.
TEST_F(RestoreStoreOnDisk, ALinkInPlaceOfTheFileIsWrittenThroughAndKept)
{
    struct Row {
        const char* name;
        fs::path linkTo; // what the link at the state file's place holds
        fs::path target; // where the links end, in the temporary folder
        std::optional<std::pair<fs::path, fs::path>> between; // a link on the way: its place, what it holds
    };
    const Row rows[] = {
        { "a relative link to a file elsewhere", "../dotfiles/brantle/state.json", "dotfiles/brantle/state.json",
            std::nullopt },
        { "a link to a file of another name", "../dotfiles/brantle-state.json", "dotfiles/brantle-state.json",
            std::nullopt },
        { "a link to a link", "../dotfiles/link.json", "dotfiles/brantle/state.json",
            std::pair(fs::path("dotfiles/link.json"), fs::path("brantle/state.json")) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const fs::path at = folder.path() / "Brantle" / "state.json";
        const fs::path target = folder.path() / row.target;
        write(target, json::write(sampleState(false).toJson()));
        fs::create_directories(at.parent_path());
        if (row.between)
            fs::create_symlink(row.between->second, folder.path() / row.between->first);
        fs::create_symlink(row.linkTo, at);

        RestoreStore store(at);
        EXPECT_EQ(store.load().state, sampleState(false));
        ASSERT_TRUE(store.save(sampleState(true)).ok());
        ASSERT_TRUE(fs::is_symlink(at));
        EXPECT_EQ(fs::read_symlink(at), row.linkTo);
        EXPECT_EQ(read(target), json::write(sampleState(true).toJson()));
        EXPECT_EQ(RestoreStore(at).load().state, sampleState(true));
        // No temporary left on either side.
        EXPECT_EQ(std::distance(fs::directory_iterator(at.parent_path()), fs::directory_iterator {}), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator {}), 1);
    }
}

// Regression: a link in the state file's place was written through over any
// regular file it led to, after a copy aside in the program's folder: a user's
// notes became the state, a link to the settings file reset six settings, one
// to the twins record set that aside at every start. A link is written through
// only to a state or nothing; whatever else it leads to is left as it is, and
// every save fails with the same words, which the trace says once.
TEST_F(RestoreStoreOnDisk, ALinkIsWrittenThroughOnlyToAStateOrNothing)
{
    for (const testsupport::LinkInPlace& row : testsupport::linksInPlace(testsupport::Record::state)) {
        SCOPED_TRACE(row.name);
        const testsupport::MadeLink made(row, "Brantle/state.json");
        const auto& at = made.at;

        RestoreStore store(at);
        const auto loaded = store.load();
        const base::Status first = store.save(sampleState(false));
        const base::Status second = store.save(sampleState(true));
        EXPECT_EQ(testsupport::whatIsAt(at), made.link) << "a link stays a link";
        EXPECT_EQ(testsupport::copiesAside(at.parent_path()), std::vector<std::string> {});
        EXPECT_FALSE(loaded.setAsideAs);
        if (row.writtenThrough) {
            EXPECT_TRUE(loaded.notSetAside.empty()) << loaded.notSetAside;
            EXPECT_TRUE(first.ok()) << first.error();
            EXPECT_TRUE(second.ok()) << second.error();
            EXPECT_EQ(read(made.target), json::write(sampleState(true).toJson()));
            EXPECT_EQ(RestoreStore(at).load().state, sampleState(true));
        } else {
            EXPECT_EQ(testsupport::whatIsAt(made.target), made.before) << "what it leads to keeps what it held";
            EXPECT_EQ(loaded.state, RestoreState {});
            ASSERT_FALSE(first.ok());
            ASSERT_FALSE(second.ok());
            EXPECT_EQ(second.error(), first.error());
            EXPECT_NE(first.error().find("left as it is"), std::string::npos) << first.error();
        }
    }
}

TEST_F(RestoreStoreOnDisk, UnreadableFileIsReportedAndNeverOverwrittenUnlessCopiedAside)
{
    // A link that points at itself exists but cannot be read, nor copied.
    fs::create_directories(stateURL().parent_path());
    fs::create_symlink(stateURL(), stateURL());
    RestoreStore store(stateURL());
    const auto loaded = store.load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::unreadable);
    EXPECT_FALSE(loaded.error.empty());
    EXPECT_EQ(loaded.state, RestoreState {});

    EXPECT_FALSE(store.save(sampleState(false)).ok());
    EXPECT_TRUE(fs::is_symlink(stateURL()));

    // Once it is gone there is nothing to lose.
    fs::remove(stateURL());
    EXPECT_TRUE(store.save(sampleState(false)).ok());
    EXPECT_EQ(RestoreStore(stateURL()).load().state, sampleState(false));
}

TEST_F(RestoreStoreOnDisk, AReadThatFailsPartWayIsUnreadableNotUndecodable)
{
    // This process's memory file opens but fails to read at offset 0 (EIO).
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc";
    fs::create_directories(stateURL().parent_path());
    fs::create_symlink("/proc/self/mem", stateURL());
    const auto loaded = RestoreStore(stateURL()).load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::unreadable);
    EXPECT_FALSE(loaded.error.empty());
    EXPECT_EQ(loaded.state, RestoreState {});
}

// What is at the state file's place on a real disk, and what the store does
// with it (the rows are the settings file's too; the in-memory disk covers
// unreadable files for every user).
TEST_F(RestoreStoreOnDisk, BadFilesOnTheDisk)
{
    using Then = testsupport::BadFile::Then;
    const std::string usable = json::write(sampleState(false).toJson());
    for (const testsupport::BadFile& row : testsupport::badFilesOnTheDisk(usable)) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const fs::path at = folder.path() / "Brantle" / "state.json";
        fs::create_directories(at.parent_path());
        row.make(at);
        const auto before = fs::symlink_status(at).type();
        const std::string bytes = before == fs::file_type::regular ? read(at) : "";

        RestoreStore store(at, std::make_shared<base::PosixFiles>(), testsupport::BadFile::sizeLimit);
        const auto loaded = store.load();
        const base::Status saved = store.save(sampleState(true));
        switch (row.then) {
        case Then::setAside:
            EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
            EXPECT_EQ(loaded.setAsideAs, store.unreadableURL());
            EXPECT_EQ(read(store.unreadableURL()), bytes);
            EXPECT_TRUE(saved.ok()) << saved.error();
            EXPECT_EQ(RestoreStore(at).load().state, sampleState(true));
            break;
        case Then::leftAsItIs:
            EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::unreadable);
            EXPECT_FALSE(loaded.setAsideAs);
            EXPECT_FALSE(loaded.notSetAside.empty());
            EXPECT_FALSE(saved.ok());
            EXPECT_EQ(fs::symlink_status(at).type(), before);
            if (before == fs::file_type::regular) {
                EXPECT_EQ(read(at), bytes);
            }
            break;
        case Then::readAndWritten:
            EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
            EXPECT_EQ(loaded.state, sampleState(false));
            EXPECT_TRUE(saved.ok()) << saved.error();
            EXPECT_EQ(RestoreStore(at).load().state, sampleState(true));
            break;
        case Then::writeRefused:
            EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
            EXPECT_FALSE(saved.ok());
            EXPECT_EQ(read(at), bytes);
            break;
        }
        fs::permissions(at.parent_path(), fs::perms::owner_all);
    }
}
