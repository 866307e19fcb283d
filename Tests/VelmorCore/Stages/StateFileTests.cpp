/*
 * Exercises saving, loading and carrying over the stage state with real files in a temporary
 * folder. The fixture supplies the paths and a sample state; the load and save tests then compare
 * the outcome, the state returned and the bytes left on disk. A load that finds nothing usable
 * still returns the starter state, and its outcome says why. The later tests call `standardIn`,
 * which moves or copies state from older folders into `Mirelle` as part of finding the file, so
 * the older files must be laid out before that call.
 */
#include "Support/TemporaryFolder.h"
#include "VelmorCore/Stages/StageDisk.h"
#include "VelmorCore/Stages/StateFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace fs = std::filesystem;
namespace json = base::json;
using velmor::AppRule;
using velmor::PersistedState;
using velmor::SavedWindow;
using velmor::Stage;
using velmor::StageColor;
using velmor::StateFile;
using velmor::Uuid;
using velmor::WindowSignature;
using Outcome = StateFile::Outcome;

namespace {

// A fresh base folder per test, standing for the user's data folder.
class StateFileTest : public ::testing::Test, protected TemporaryFolder {
protected:
    const fs::path& base() const { return path(); }
    fs::path current() const { return path() / "Mirelle" / "state.json"; }

    // Two stages, the second active, a rule and a window; `wallpaper` on the first.
    static PersistedState sample(std::optional<std::string> wallpaper = std::nullopt)
    {
        // The stage IDs are random, so two calls give unequal states. A test that compares whole
        // states must keep the object it saved.
        PersistedState state;
        state.stages.emplace_back(Uuid::random(), "Mail", std::nullopt,
            std::vector<SavedWindow> { SavedWindow(WindowSignature("com.a", "Inbox"), base::Rect { 0, 0, 800, 600 }) },
            StageColor::teal, std::nullopt, std::move(wallpaper));
        state.stages.emplace_back(Uuid::random(), "Code", "grid-2x2", std::vector<SavedWindow> {}, StageColor::red);
        // The active stage and the rule refer to stages by ID, so they can be set only once both
        // stages are in the list.
        state.activeStageID = state.stages[1].id;
        state.rules.push_back(AppRule { "com.a", state.stages[0].id });
        return state;
    }
    // Encodes without going through `StateFile`, so that a test can damage the bytes or place them
    // in another folder first.
    static std::string text(const PersistedState& state) { return json::write(state.toJson()); }
};

// Names tell the sample state from the starter state without depending on the random stage IDs.
std::vector<std::string> stageNames(const PersistedState& state)
{
    std::vector<std::string> names;
    for (const Stage& stage : state.stages)
        names.push_back(stage.name);
    return names;
}

} // namespace

TEST(PersistedState, StarterHasThreeStagesWithFocusActive)
{
    const PersistedState starter = PersistedState::starter();
    ASSERT_EQ(starter.stages.size(), 3u);
    const std::pair<const char*, StageColor> expected[]
        = { { "Focus", StageColor::blue }, { "Comms", StageColor::purple }, { "Browse", StageColor::pink } };
    const char* symbols[] = { "bolt", "message", "globe" };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(starter.stages[i].name, expected[i].first);
        EXPECT_EQ(starter.stages[i].color, expected[i].second);
        EXPECT_EQ(starter.stages[i].symbol, symbols[i]);
        EXPECT_TRUE(starter.stages[i].savedWindows.empty());
    }
    EXPECT_EQ(starter.activeStageID, starter.stages[0].id);
    // The active stage is found by its ID. If the first two stages shared one, the check above
    // would hold for either of them.
    EXPECT_NE(starter.stages[0].id, starter.stages[1].id);
    EXPECT_EQ(starter.version, 2);
    EXPECT_TRUE(starter.rules.empty());
    EXPECT_TRUE(starter.displayMemory.configurations().empty());
}

TEST_F(StateFileTest, SavesSortedAndLoadsBack)
{
    StateFile file(current());
    const PersistedState state = sample("/pictures/sea.png");
    ASSERT_TRUE(file.save(state).ok());
    const std::string bytes = read(current());
    // The keys are written in sorted order. If `activeStageID` were absent, `find` would give
    // `npos`, the largest value, and this check would fail.
    EXPECT_LT(bytes.find("\"activeStageID\""), bytes.find("\"displayMemory\""));
    EXPECT_NE(bytes.find(state.activeStageID.text()), std::string::npos); // upper case

    const auto loaded = file.load();
    EXPECT_EQ(loaded.outcome, Outcome::loaded);
    // Compares the whole state, so a wallpaper, window or rule lost on the way is noticed even
    // though the outcome says `loaded`.
    EXPECT_EQ(loaded.state, state);
}

TEST_F(StateFileTest, LoadFallsBackToTheStarterStateAndSaysWhy)
{
    const std::string valid = text(sample());
    json::Value noStages = sample().toJson();
    // An empty list still decodes, so this case has an outcome of its own: the starter state is
    // returned, but no copy is set aside.
    noStages["stages"] = json::Value::array();
    json::Value badMemory = sample().toJson();
    // A string stands where the configurations belong. Only the display memory is dropped for it,
    // and the stages still load.
    badMemory["displayMemory"] = { { "configurations", "nonsense" } };
    json::Value versionOne = sample().toJson();
    versionOne["version"] = 1;
    json::Value badRule = sample().toJson();
    // Unlike the display memory, a rule is not dropped on its own: one rule without its stage
    // makes the whole file undecodable.
    badRule["rules"][0].erase("stageID");
    json::Value noMemory = sample().toJson();
    noMemory.erase("displayMemory");

    struct Row {
        const char* name;
        // Without a value, no file is written for the row.
        std::optional<std::string> bytes;
        Outcome outcome;
        std::vector<std::string> stages;
        // True where `load` must leave a copy of the bytes at `unreadableURL`.
        bool setAside = false;
    };
    const std::vector<std::string> sampleNames { "Mail", "Code" }, starterNames { "Focus", "Comms", "Browse" };
    const Row rows[] = {
        { "no file", std::nullopt, Outcome::missing, starterNames },
        { "valid", valid, Outcome::loaded, sampleNames },
        { "no stages", json::write(noStages), Outcome::noStages, starterNames },
        { "malformed memory costs only the memory", json::write(badMemory), Outcome::loaded, sampleNames },
        { "no memory", json::write(noMemory), Outcome::loaded, sampleNames },
        { "older version", json::write(versionOne), Outcome::loaded, sampleNames },
        { "not JSON", "{\"stages\": [", Outcome::undecodable, starterNames, true },
        { "a rule without stage", json::write(badRule), Outcome::undecodable, starterNames, true },
        { "a JSON array", "[]", Outcome::undecodable, starterNames, true },
        // Nothing walks the value recursively: far deeper than any stack allows is merely undecodable.
        { "nested 300,000 levels deep", "{\"stages\": " + std::string(300'000, '[') + std::string(300'000, ']') + "}",
            Outcome::undecodable, starterNames, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the copy set aside by an earlier row as well as the state file. Otherwise the
        // check on `unreadableURL` could pass or fail because of the row before.
        fs::remove_all(base() / "Mirelle");
        if (row.bytes)
            write(current(), *row.bytes);
        StateFile file(current());
        const auto loaded = file.load();
        EXPECT_EQ(loaded.outcome, row.outcome) << loaded.error;
        EXPECT_EQ(stageNames(loaded.state), row.stages);
        // Checked for both answers: a copy must exist after undecodable bytes, and must not appear
        // after a missing, valid or merely empty state.
        EXPECT_EQ(fs::exists(file.unreadableURL()), row.setAside);
        if (row.bytes) { // the file itself is never rewritten by a load
            EXPECT_EQ(read(current()), *row.bytes);
        }
    }

    // Loading keeps the version number found in the file, so 1 stays 1 although the starter state
    // carries 2.
    write(current(), json::write(versionOne));
    EXPECT_EQ(StateFile(current()).load().state.version, 1);
    write(current(), json::write(badMemory));
    EXPECT_TRUE(StateFile(current()).load().state.displayMemory.configurations().empty());
}

TEST_F(StateFileTest, OnlyTheLatestUndecodableFileIsKeptAside)
{
    StateFile file(current());
    write(current(), "first bad");
    file.load();
    write(current(), "second bad");
    file.load();
    // The second load overwrites the copy made by the first, so repeated failures do not pile up
    // files.
    EXPECT_EQ(read(file.unreadableURL()), "second bad");
    EXPECT_EQ(file.unreadableURL(), base() / "Mirelle" / "state.unreadable.json");
    std::size_t items = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(base() / "Mirelle"))
        ++items;
    // The two entries are `state.json` and `state.unreadable.json`; a numbered second copy or a
    // leftover temporary would raise the count.
    EXPECT_EQ(items, 2u);
}

// A file that could not be read and could not be copied aside either used to be
// replaced by the next save, losing every stage in it.
TEST_F(StateFileTest, AFileThatCannotBeReadIsNotReplacedUntilCopiedAside)
{
    fs::create_directories(current()); // a folder where the file should be: neither readable nor copyable
    StateFile file(current());
    const auto loaded = file.load();
    EXPECT_EQ(loaded.outcome, Outcome::unreadable);
    EXPECT_EQ(stageNames(loaded.state), (std::vector<std::string> { "Focus", "Comms", "Browse" }));
    // The same `StateFile` that failed to load must refuse to save. Success here would mean that
    // the unread content had been replaced by the sample.
    EXPECT_FALSE(file.save(sample()).ok());
    EXPECT_TRUE(fs::is_directory(current()));
}

TEST_F(StateFileTest, ANumberThatIsNotFiniteFailsTheSaveAndKeepsTheOldFile)
{
    StateFile file(current());
    ASSERT_TRUE(file.save(sample()).ok());
    const std::string before = read(current());
    PersistedState broken = sample();
    // JSON has no form for NaN, so this frame cannot be written. The failure has to come before
    // the old file is touched, which the byte comparison below confirms.
    broken.stages[0].savedWindows[0].frame = base::Rect { NAN, 0, 10, 10 };
    EXPECT_FALSE(file.save(broken).ok());
    EXPECT_EQ(read(current()), before);
}

TEST_F(StateFileTest, MutatedFilesNeverBreakTheLoad)
{
    const std::string valid = text(sample("/p/w.png"));
    // The fixed seed gives the same sequence of random numbers on each run, although the stage IDs
    // inside `valid` still differ.
    std::mt19937 random(29);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = valid;
        // Between one and four edits: round 6 gives 1 + 6 % 4 = 3.
        const int edits = 1 + round % 4;
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random() % 256);
                break; // any byte, invalid UTF-8 included
            case 1:
                bytes.erase(at, 1 + random() % 8);
                break;
            case 2:
                // Inserts fragments that are well formed by themselves, to reach wrong types and
                // misplaced values as well as broken syntax. `1e999` follows the number grammar
                // but exceeds the range of a double.
                bytes.insert(at, std::vector<const char*> { "null", "[]", "{}", "1e999", "\"x\"", "-1" }[random() % 6]);
                break;
            case 3:
                // Cuts the text off at a random place, like a file that was only partly written.
                bytes.resize(at);
                break;
            }
            // Cutting at position 0 leaves nothing, and the next edit would then take a remainder
            // by zero. The refill has to happen after each edit, not once per round.
            if (bytes.empty())
                bytes = "{";
        }
        // Decoding is where outside bytes could do harm; every tenth round goes through the disk too.
        const auto parsed = json::parse(bytes);
        if (parsed) {
            const auto decoded = PersistedState::fromJson(*parsed);
            if (decoded) {
                // Whatever was accepted must survive encoding and decoding unchanged, so a damaged
                // file cannot yield a state that the next save would alter.
                EXPECT_EQ(PersistedState::fromJson(decoded->toJson()).asOptional(), decoded.asOptional());
            }
        }
        // Rounds 0, 10 and so on up to 290, which makes 30 passes through the disk.
        if (round % 10 == 0) {
            write(current(), bytes);
            const auto loaded = StateFile(current()).load();
            // The file was just written, so it is neither missing nor unreadable. Any other
            // outcome is acceptable, as long as there are stages to show.
            ASSERT_NE(loaded.outcome, Outcome::missing);
            ASSERT_NE(loaded.outcome, Outcome::unreadable);
            ASSERT_FALSE(loaded.state.stages.empty());
        }
    }
}

TEST_F(StateFileTest, StandardFileLiesInTheSharedDataFolder)
{
    // A given data folder wins over the home folder; without one, `.local/share` under the home
    // folder is used.
    EXPECT_EQ(StateFile::standard("/data", "/home/u")->url(), fs::path("/data/Mirelle/state.json"));
    EXPECT_EQ(StateFile::standard(std::nullopt, "/home/u")->url(), fs::path("/home/u/.local/share/Mirelle/state.json"));
    // With both paths relative there is no absolute base to build on, and the result is empty.
    EXPECT_FALSE(StateFile::standard("relative", "relative"));
}

TEST_F(StateFileTest, OlderStateIsCarriedIntoTheCurrentFolderOnce)
{
    // The two short texts are valid JSON but hold no stages. They are expected back byte for byte,
    // so carrying a legacy file over does not depend on decoding it as a state.
    const std::string older = text(sample()), dravik = "{\"dravik\": 1}", velmor = "{\"velmor\": 1}";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // relative path, content
        bool currentFolder; // "Mirelle" exists beforehand, empty
        std::optional<std::string> expected; // content of the current file afterwards
        bool olderStays = false;
    };
    // The last row shows that the two steps are separate: an empty `Mirelle` stops the move of
    // `Dunmere`, yet the legacy file is still copied because `state.json` is missing.
    const Row rows[] = {
        { "nothing to carry", {}, false, std::nullopt, false },
        { "older folder with a state file wins over a legacy file",
            { { "Dunmere/state.json", older }, { "Dravik/state.json", dravik } }, false, older, false },
        { "older folder without a state file, then the legacy file",
            { { "Dunmere/notes.txt", "n" }, { "Dravik/state.json", dravik } }, false, dravik, false },
        { "first legacy candidate first", { { "Dravik/state.json", dravik }, { "Velmor/state.json", velmor } }, false,
            dravik },
        { "second legacy candidate", { { "Velmor/state.json", velmor } }, false, velmor },
        { "an existing current folder leaves the older one alone",
            { { "Dunmere/state.json", older }, { "Velmor/state.json", velmor } }, true, velmor, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs all four folders gone, including the late `Velmor` file that the end of
        // the loop writes.
        for (const char* folder : { "Mirelle", "Dunmere", "Dravik", "Velmor" })
            fs::remove_all(base() / folder);
        for (const auto& [path, content] : row.files)
            write(base() / path, content);
        if (row.currentFolder)
            fs::create_directories(base() / "Mirelle");

        // This call does the carrying; the checks below look at what it left on disk.
        const StateFile file = StateFile::standardIn(base());
        EXPECT_EQ(file.url(), current());
        ASSERT_EQ(fs::exists(current()), row.expected.has_value());
        if (row.expected) {
            EXPECT_EQ(read(current()), *row.expected);
        }
        // `Dunmere` is moved rather than copied, so it is gone afterwards, even in the row where
        // it held no state file.
        EXPECT_EQ(fs::exists(base() / "Dunmere"), row.olderStays);
        for (const auto& [path, content] : row.files) {
            const bool older = path.starts_with("Dunmere/");
            if (!older) { // legacy files stay where they were
                EXPECT_EQ(read(base() / path), content);
            } else if (!row.olderStays && path != "Dunmere/state.json") { // the rest of the folder moved with it
                // Drops the eight characters of `Dunmere/`, so `Dunmere/notes.txt` is looked for
                // as `Mirelle/notes.txt`.
                EXPECT_EQ(read(base() / "Mirelle" / path.substr(8)), content);
            }
        }

        // Once carried over, a second call changes nothing.
        write(base() / "Velmor/state.json", "{\"late\": 1}");
        StateFile::standardIn(base());
        // Where nothing was carried, there is no current file to protect, so nothing is claimed
        // about the late file.
        if (row.expected) {
            EXPECT_EQ(read(current()), *row.expected);
        }
    }
}

TEST_F(StateFileTest, WallpapersInsideTheOlderFolderFollowIt)
{
    // The picture is not created: the path is adjusted as text inside the state, whether or not a
    // file lies there.
    const std::string inside = (base() / "Dunmere" / "walls" / "sea.png").string();
    PersistedState state = sample(inside);
    // Contains a folder named `Dunmere`, but under another parent. Only paths below the folder
    // that moved may change, so matching the name alone would break this one.
    state.stages[1].wallpaper = "/elsewhere/Dunmere/hill.png";
    write(base() / "Dunmere" / "state.json", text(state));

    const StateFile file = StateFile::standardIn(base());
    const PersistedState moved = StateFile(file.url()).load().state;
    EXPECT_EQ(moved.stages[0].wallpaper, (base() / "Mirelle" / "walls" / "sea.png").string());
    EXPECT_EQ(moved.stages[1].wallpaper, "/elsewhere/Dunmere/hill.png");
}

TEST_F(StateFileTest, AFileWithoutSuchWallpapersIsNotRewritten)
{
    const std::string compact = sample("/elsewhere/sea.png").toJson().dump(); // not the form `save` writes
    write(base() / "Dunmere" / "state.json", compact);
    const StateFile file = StateFile::standardIn(base());
    // Equal bytes prove that the file was moved as it stood. Decoding and saving it again would
    // have changed its layout.
    EXPECT_EQ(read(file.url()), compact);
}

TEST_F(StateFileTest, FolderCopiesAreAllOrNothing)
{
    namespace disk = velmor::stagedisk;
    write(base() / "from" / "a" / "b.txt", "b");
    ASSERT_TRUE(disk::copyFolder(base() / "from", base() / "to").ok());
    EXPECT_EQ(read(base() / "to" / "a" / "b.txt"), "b");
    EXPECT_FALSE(disk::copyFolder(base() / "from", base() / "to").ok()); // never replaces a folder
    // A missing source must fail without leaving an empty destination, since a later copy would
    // then be refused because the folder exists.
    EXPECT_FALSE(disk::copyFolder(base() / "missing", base() / "other").ok());
    EXPECT_FALSE(fs::exists(base() / "other"));
    // Looks for names with a leading dot directly in the base folder, after one successful copy
    // and two refused ones.
    for (const auto& entry : fs::directory_iterator(base())) // no temporary left behind
        EXPECT_NE(entry.path().filename().string().front(), '.');
}
