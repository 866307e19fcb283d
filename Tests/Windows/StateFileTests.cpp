/*
 * Checks how StateFile joins two things in one file: the display memory the caller passes to each
 * save, and the undo record it holds between saves. Setting the record announces it at once, but
 * the file changes at the next save. The stores made here share one in-memory file system, so a
 * fresh store reads what was last written.
 */
#include "Brantle/Windows/StateFile.h"

#include "Base/MemoryFiles.h"

#include <gtest/gtest.h>

#include <memory>

using base::Rect;
using base::WindowId;
using brantle::OrganizeUndo;
using brantle::RestoreState;
using brantle::RestoreStore;
using brantle::StateFile;

namespace {

const std::string laptop = "B@0,0,1440x900";

RestoreStore storeOn(const std::shared_ptr<base::MemoryFiles>& files)
{
    return RestoreStore("/data/Brantle/state.json", files);
}

// The date is what tells one record from another here.
OrganizeUndo record(double at)
{
    return OrganizeUndo(laptop, base::Date(at),
        { { WindowId { 7 }, velmor::WindowSignature("com.example.mail", "Inbox"), Rect(100, 100, 500, 400) } });
}

velmor::DisplayMemory memoryWithInbox(double seen)
{
    velmor::DisplayMemory memory;
    memory.record({ { WindowId { 7 },
                      velmor::DisplayMemory::Live(
                          velmor::WindowSignature("com.example.mail", "Inbox"), Rect(8, 33, 712, 859)) } },
        laptop, base::Date(seen));
    return memory;
}

} // namespace

TEST(StateFile, EveryWriteCarriesTheMemoryItIsGivenAndTheUndoRecordHandedIn)
{
    const auto files = std::make_shared<base::MemoryFiles>();
    ASSERT_TRUE(storeOn(files).save(RestoreState { 1, memoryWithInbox(10), record(20) }).ok());

    StateFile file(storeOn(files));
    EXPECT_EQ(file.loaded().outcome, RestoreStore::Outcome::loaded);
    EXPECT_EQ(file.loaded().state.memory, memoryWithInbox(10));
    EXPECT_EQ(file.organizeUndo(), record(20)) << "the loaded record until another is handed in";

    int announced = 0;
    const platform::Connection heard = file.organizeUndoChanged.connect([&] { ++announced; });
    file.setOrganizeUndo(record(30));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(storeOn(files).load().state.organizeUndo, record(20)) << "handed in, not yet written";

    ASSERT_TRUE(file.save(memoryWithInbox(40)).ok());
    // Both halves are new: memory 40 came with the save, record 30 was handed in before it.
    EXPECT_EQ(storeOn(files).load().state, (RestoreState { 1, memoryWithInbox(40), record(30) }));

    file.setOrganizeUndo(std::nullopt);
    ASSERT_TRUE(file.save(memoryWithInbox(40)).ok());
    EXPECT_FALSE(storeOn(files).load().state.organizeUndo);
    // Clearing the record is announced like setting one; the two saves are not announced.
    EXPECT_EQ(announced, 2);
}
