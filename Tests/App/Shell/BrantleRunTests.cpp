// The test support that runs the built program: reading what the program left
// must never change it.

#include "BrantleRun.h"
#include "Support/TemporaryFolder.h"

#include "BrantleCore/State/RestoreStore.h"

#include <gtest/gtest.h>

#include <fstream>

using testsupport::BrantleRun;

namespace {

// Regression: reading the state file through the store's load removed what it
// took for stale temporaries, among them the one a save of the program had
// open: that save failed ("cannot replace ... No such file or directory").
TEST(BrantleRun, ReadingTheStateFileLeavesTheProgramsSaveInFlightAlone)
{
    TemporaryFolder folder;
    // Any process stands in for the program: only the files count here.
    auto started = BrantleRun::start({ "/bin/sleep", "", folder.path(), false, {} }, { { "30" } });
    ASSERT_TRUE(started.ok()) << started.error();
    const BrantleRun& run = *started.value();
    std::filesystem::create_directories(run.stateFile().parent_path());
    ASSERT_TRUE(brantle::RestoreStore(run.stateFile()).save(brantle::RestoreState {}).ok());
    const std::filesystem::path inFlight = run.stateFile().parent_path() / ".state.json.a1B2c3";
    std::ofstream(inFlight) << "{";

    EXPECT_TRUE(run.state().has_value());
    EXPECT_EQ(run.rememberedWindows(), 0u);
    EXPECT_TRUE(std::filesystem::exists(inFlight)) << "a save of the program in flight lost its file";
}

} // namespace
