// Learning window positions: debounced snapshots, commits, rollbacks, saving now.

#include "RestorerFixture.h"

#include <sys/stat.h>

#include <functional>

namespace restorer_test {
namespace {

using brantle::FreezeReason;

class LayoutLearningTest : public RestorerTest {
protected:
    void SetUp() override
    {
        mail = app(501, "com.example.mail");
        inbox = window(mail, "Inbox", { 100, 100, 800, 600 });
        drafts = window(mail, "Drafts", { 300, 200, 600, 400 });
    }

    ProcessId mail {};
    SimWindowId inbox {};
    SimWindowId drafts {};
};

TEST_F(LayoutLearningTest, TheStartLearnsTheWindowsAndWritesTheStateFile)
{
    startAndLearn();
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600));
    EXPECT_EQ(remembered(drafts), Rect(300, 200, 600, 400));

    brantle::RestoreStore store(statePath());
    const brantle::RestoreStore::Loaded loaded = store.load();
    EXPECT_EQ(loaded.outcome, brantle::RestoreStore::Outcome::loaded);
    EXPECT_EQ(loaded.state.memory.configurations(), std::vector<std::string> { builtInKey });
}

TEST_F(LayoutLearningTest, ABurstOfMovesCostsOneSnapshotScanTwoSecondsAfterTheLast)
{
    startAndLearn();
    const std::size_t before = scanCount();
    for (int second = 0; second < 10; ++second) {
        desktop.moveWindow(inbox, { 100.0 + 10 * second, 100, 800, 600 });
        desktop.advance(1);
    }
    // The last move came at 9 s: its snapshot is due at 11 s.
    desktop.advance(0.99);
    EXPECT_EQ(scanCount(), before);
    desktop.advance(0.02);
    EXPECT_EQ(scanCount(), before + 1);

    desktop.advance(3);
    EXPECT_EQ(scanCount(), before + 1);
    EXPECT_EQ(remembered(inbox), Rect(190, 100, 800, 600));
}

TEST_F(LayoutLearningTest, AMoveWhileFrozenIsNotLearned)
{
    startAndLearn();
    desktop.lock();
    desktop.runUntilIdle();
    const std::size_t scans = scanCount();
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.advance(10);
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600));
    EXPECT_EQ(scanCount(), scans) << "no snapshot is taken";
}

TEST_F(LayoutLearningTest, SleepSoonAfterASnapshotRollsTheMemoryBackWithItsUTCDate)
{
    // 12:00:00 UTC: learned at 12:00:02 (committed at 05).
    startAndLearn();
    desktop.moveWindow(inbox, { 500, 100, 800, 600 }); // at 10 s: a snapshot at 12 s, committed at 15 s
    desktop.advance(6);
    ASSERT_EQ(remembered(inbox), Rect(500, 100, 800, 600));
    markTrace();

    desktop.sleep(); // 16 s: the 12 s snapshot is under 5 s old
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> {
            "sleep: last few seconds of recording rolled back to the snapshot from 2026-03-01 12:00:02 +0000",
            "freeze: sleep" }));
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600));

    desktop.advance(2.1);
    brantle::RestoreStore store(statePath());
    const auto frames = store.load().state.memory.entries(builtInKey);
    ASSERT_FALSE(frames.empty());
    for (const auto& entry : frames) {
        if (entry.signature.title == "Inbox") {
            EXPECT_EQ(entry.frame, Rect(100, 100, 800, 600));
        }
    }
}

TEST_F(LayoutLearningTest, SleepAfterAQuietPeriodKeepsWhatWasLearned)
{
    startAndLearn();
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.advance(8); // the snapshot of 12 s is 6 s old at 18 s
    markTrace();
    desktop.sleep();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "freeze: sleep" });
    EXPECT_EQ(remembered(inbox), Rect(500, 100, 800, 600));
}

TEST_F(LayoutLearningTest, AFreezeDropsAPendingSnapshot)
{
    startAndLearn();
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.advance(2.5); // pending since 12 s
    markTrace();
    desktop.screensSleep();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "screensAsleep: pending snapshot dropped", "freeze: screensAsleep" }));
    desktop.advance(5);
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600));
}

TEST_F(LayoutLearningTest, SavingNowRecordsAtOnceUnlessTheSessionIsAway)
{
    startAndLearn();
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.runUntilIdle();
    markTrace();
    restorer->saveNow();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "saved layout now: 2 windows for " + builtInKey });
    EXPECT_EQ(remembered(inbox), Rect(500, 100, 800, 600));

    desktop.lock();
    desktop.sleep();
    desktop.runUntilIdle();
    for (const std::string& line : tracedSince())
        EXPECT_EQ(line.find("pending snapshot dropped"), std::string::npos)
            << "saved now, nothing is pending: " << line;
    restorer->saveNow();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(), std::vector<std::string> { R"(save now refused: ["locked", "sleep"])" });
}

TEST_F(LayoutLearningTest, SavingNowDuringADisplayChangeIsAccepted)
{
    startAndLearn();
    desktop.setDisplays({ builtIn(), dell() });
    desktop.runUntilIdle();
    ASSERT_TRUE(contains(traced(), "freeze: displayChange"));
    markTrace();
    restorer->saveNow();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "saved layout now: 2 windows for " + builtInKey });
}

TEST_F(LayoutLearningTest, TheSweepWatchesAndSnapshots)
{
    startAndLearn();
    const std::size_t before = scanCount();
    desktop.advance(51.9); // the sweep at 60 s, its snapshot scan at 62 s
    EXPECT_EQ(scanCount(), before);
    desktop.advance(0.2);
    EXPECT_EQ(scanCount(), before + 1);
}

TEST_F(LayoutLearningTest, ALoopThatFiresTimersEarlyStillLearnsTheLayout)
{
    // A timer that ran a fraction of a millisecond before its date found the
    // snapshot or its commit not yet due, and nothing tried again: no memory,
    // no state file, and an unplug later piled windows nothing could bring back.
    desktop.loop().fireEarly(0.001);
    startAndLearn();
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600));
    EXPECT_EQ(remembered(drafts), Rect(300, 200, 600, 400));
    EXPECT_TRUE(std::filesystem::exists(statePath()));

    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.advance(10);
    EXPECT_EQ(remembered(inbox), Rect(500, 100, 800, 600));
}

TEST_F(LayoutLearningTest, ACommitRefusedBeforeItsDelayIsTriedAgain)
{
    startAndLearn();
    const std::size_t scans = scanCount();
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.advance(1.999);
    // The snapshot runs on time; its commit timer runs a millisecond early.
    desktop.loop().fireEarly(0.001);
    desktop.advance(0.002);
    ASSERT_EQ(scanCount(), scans + 1) << "the snapshot is taken";
    desktop.advance(2.998); // 1 ms before the commit is due: refused
    EXPECT_EQ(scanCount(), scans + 1) << "the snapshot waits for its commit, no other is taken";
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600));
    desktop.advance(0.001);
    EXPECT_EQ(scanCount(), scans + 1) << "committed from the snapshot that waited";
    EXPECT_EQ(remembered(inbox), Rect(500, 100, 800, 600));
}

TEST_F(LayoutLearningTest, TheSweepCommitsAPendingSnapshotItFindsUnchanged)
{
    startAndLearn();
    // A move at 57.5 s: its snapshot, taken at 59.5 s, is pending when the sweep comes.
    desktop.advance(47.5);
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    desktop.advance(2.1);
    const std::size_t scans = scanCount();

    desktop.advance(2.3); // the sweep at 60 s, its snapshot at 62 s (unchanged), the commit at 65 s
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600)) << "still pending";
    desktop.advance(5.2);
    EXPECT_EQ(remembered(inbox), Rect(500, 100, 800, 600)) << "committed";
    EXPECT_EQ(scanCount(), scans + 1) << "from the sweep's unchanged snapshot";
}

// Regression: with a state file that could not be replaced, Save Layout Now
// traced "save failed" once and then "saved layout now" at every press, while
// the file stayed as it was.
TEST(LayoutLearningSaveNow, ASaveThatWritesNothingIsReportedAsNotSavedAtEveryPress)
{
    namespace fs = std::filesystem;
    enum class Then { saved, notSaved };
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        Then then;
    };
    const Row rows[] = {
        { "a state file that can be replaced", [](const fs::path&) {}, Then::saved },
        { "a folder", [](const fs::path& at) { fs::create_directories(at / "inside"); }, Then::notSaved },
        { "a loop of links", [](const fs::path& at) { fs::create_symlink(at, at); }, Then::notSaved },
        { "a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, Then::notSaved },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        world.window(world.app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
        row.make(world.statePath());
        world.startAndLearn();
        const fs::file_type before = fs::symlink_status(world.statePath()).type();
        world.markTrace();
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE("press " + std::to_string(press));
            world.desktop.advance(60);
            world.restorer->saveNow();
            world.desktop.runUntilIdle();
            const std::vector<std::string> lines = world.tracedSince();
            const bool saved = contains(lines, "saved layout now: 1 windows for " + builtInKey);
            const bool notSaved = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.starts_with("save now failed: 1 windows for " + builtInKey + " not written (");
            });
            EXPECT_EQ(saved, row.then == Then::saved);
            EXPECT_EQ(notSaved, row.then == Then::notSaved);
        }
        EXPECT_EQ(fs::symlink_status(world.statePath()).type(), before);
    }
}

} // namespace
} // namespace restorer_test
