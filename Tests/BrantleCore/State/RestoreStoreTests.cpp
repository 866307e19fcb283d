#include "BrantleCore/State/RestoreStore.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using base::Rect;
using base::WindowId;
using brantle::OrganizeUndo;
using brantle::RestoreState;
using brantle::RestoreStore;
using velmor::DisplayMemory;
using velmor::WindowSignature;

namespace {

const std::string laptop = "B@0,0,1440x900";

// A fresh folder per test, removed afterwards.
class RestoreStoreTest : public ::testing::Test, protected TemporaryFolder {
protected:
    const fs::path& root() const { return path(); }
    fs::path stateURL() const { return root() / "Brantle" / "state.json"; }

    static RestoreState sampleState(bool withUndo)
    {
        RestoreState state;
        DisplayMemory::LiveWindows live;
        live.emplace(WindowId { 1 }, DisplayMemory::Live(WindowSignature("com.a", "Inbox"), Rect { 10, 20, 800, 600 }));
        live.emplace(WindowId { 2 },
            DisplayMemory::Live(WindowSignature("com.b", "Doc", "/tmp/doc.txt"), Rect { 0, 0, 700, 500 }));
        state.memory.record(live, laptop, base::Date(1000));
        if (withUndo)
            state.organizeUndo = OrganizeUndo(laptop, base::Date(1001),
                { { WindowId { 1 }, WindowSignature("com.a", "Inbox"), Rect { 10, 20, 800, 600 } } });
        return state;
    }
};

} // namespace

TEST_F(RestoreStoreTest, MissingFileGivesTheDefaultStateAndCreatesNothing)
{
    RestoreStore store(stateURL());
    const auto loaded = store.load();
    EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::missing);
    EXPECT_EQ(loaded.state, RestoreState {});
    EXPECT_EQ(loaded.state.version, 1);
    EXPECT_FALSE(loaded.state.organizeUndo);
    EXPECT_FALSE(fs::exists(stateURL().parent_path()));
}

TEST_F(RestoreStoreTest, SaveAndLoadRoundTrip)
{
    for (bool withUndo : { false, true }) {
        SCOPED_TRACE(withUndo ? "with an organize undo record" : "without an organize undo record");
        RestoreStore store(stateURL());
        const RestoreState state = sampleState(withUndo);
        ASSERT_TRUE(store.save(state).ok());
        const auto loaded = RestoreStore(stateURL()).load();
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
        EXPECT_EQ(loaded.state, state);

        const std::string text = read(stateURL());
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
    }
}

TEST_F(RestoreStoreTest, AnyIntegerVersionLoads)
{
    auto stored = sampleState(false).toJson();
    stored["version"] = 7;
    write(stateURL(), stored.dump());
    const auto loaded = RestoreStore(stateURL()).load();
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
        write(stateURL(), stored.dump());
        const auto loaded = RestoreStore(stateURL()).load();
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
        write(stateURL(), row.bytes);
        write(stateURL().parent_path() / "state.unreadable.json", "an older copy");
        const auto loaded = RestoreStore(stateURL()).load();
        EXPECT_EQ(loaded.outcome, RestoreStore::Outcome::undecodable);
        EXPECT_FALSE(loaded.error.empty());
        EXPECT_EQ(loaded.state, RestoreState {});
        EXPECT_EQ(read(stateURL().parent_path() / "state.unreadable.json"), row.bytes);
        EXPECT_EQ(read(stateURL()), row.bytes); // stays in place until the next save
    }
}

TEST_F(RestoreStoreTest, SaveCreatesTheFolderOrFailsWithoutWriting)
{
    RestoreStore store(root() / "a" / "b" / "Brantle" / "state.json");
    ASSERT_TRUE(store.save(sampleState(false)).ok());
    EXPECT_TRUE(fs::exists(store.url()));

    // A regular file where a folder should be: the folder cannot be created.
    write(root() / "blocker", "not a folder");
    RestoreStore blocked(root() / "blocker" / "Brantle" / "state.json");
    const auto saved = blocked.save(sampleState(false));
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.ok() ? false : saved.error().empty());
    EXPECT_EQ(read(root() / "blocker"), "not a folder");
}

TEST_F(RestoreStoreTest, FailedSaveLeavesThePreviousFileIntact)
{
    RestoreStore store(stateURL());
    ASSERT_TRUE(store.save(sampleState(false)).ok());
    const std::string before = read(stateURL());

    // A frame that JSON cannot hold must not turn the file into one that no longer reads.
    RestoreState broken = sampleState(true);
    broken.organizeUndo->entries[0].frame = Rect { NAN, 0, 800, 600 };
    EXPECT_FALSE(store.save(broken).ok());
    EXPECT_EQ(read(stateURL()), before);

    // The rename over the old file fails: no partial file, no temporary left behind.
    RestoreStore intoFolder(root() / "taken" / "state.json");
    fs::create_directories(intoFolder.url() / "keep");
    EXPECT_FALSE(intoFolder.save(sampleState(false)).ok());
    EXPECT_TRUE(fs::is_directory(intoFolder.url() / "keep"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / "taken"), fs::directory_iterator {}), 1);
}

TEST_F(RestoreStoreTest, ATitleThatIsNotUtf8DoesNotBlockSaving)
{
    // Regression: one Latin-1 title used to make every save fail.
    RestoreState state = sampleState(true);
    state.organizeUndo->entries[0].signature.title = "Inbox \xff";
    RestoreStore store(stateURL());
    ASSERT_TRUE(store.save(state).ok());
    const auto loaded = RestoreStore(stateURL()).load();
    ASSERT_EQ(loaded.outcome, RestoreStore::Outcome::loaded);
    EXPECT_EQ(loaded.state.organizeUndo->entries[0].signature.title, "Inbox \xEF\xBF\xBD");
    EXPECT_EQ(loaded.state.memory, state.memory);
}

TEST_F(RestoreStoreTest, UnreadableFileIsReportedAndNeverOverwrittenUnlessCopiedAside)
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

TEST_F(RestoreStoreTest, AReadThatFailsPartWayIsUnreadableNotUndecodable)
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

TEST_F(RestoreStoreTest, AFolderInPlaceOfTheFileIsUnreadable)
{
    fs::create_directories(stateURL());
    RestoreStore store(stateURL());
    EXPECT_EQ(store.load().outcome, RestoreStore::Outcome::unreadable);
    EXPECT_FALSE(store.save(sampleState(false)).ok());
    EXPECT_TRUE(fs::is_directory(stateURL()));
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
    }
}
