#include "Platform/X11/X11DisplayTwins.h"

#include "Base/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

using platform::x11::DisplayTwins;

namespace {

const std::filesystem::path file = "/home/u/.local/share/Brantle/display-twins.json";

// A valid file of `size` bytes.
std::string padded(std::uint64_t size)
{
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
    const Row rows[] = {
        { "no file yet", std::nullopt, {} },
        { "two twins", R"({"twins": ["edid:DEL:A0B1:1001", "edid:GSM:5B7F:SN-42"], "version": 1})",
            { "edid:DEL:A0B1:1001", "edid:GSM:5B7F:SN-42" } },
        { "a later version's file, with more keys", R"({"twins": ["edid:DEL:A0B1:1001"], "version": 2, "more": 1})",
            { "edid:DEL:A0B1:1001" } },
        { "not JSON", "twins", {} },
        { "no twins", R"({"version": 1})", {} },
        { "a twin that is not a text", R"({"twins": ["edid:DEL:A0B1:1001", 7], "version": 1})", {} },
        { "nested deeper than the file ever is", R"({"twins": [["edid:DEL:A0B1:1001"]], "version": 1})", {} },
        { "as large as a file is read", padded(DisplayTwins::maxFileSize), { "edid:DEL:A0B1:1001" } },
        { "a byte larger", padded(DisplayTwins::maxFileSize + 1), {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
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
    const std::filesystem::path cutOff = folder / (base::Files::temporaryPrefix(file) + "a1b2c3");
    const std::filesystem::path stateFiles = folder / (base::Files::temporaryPrefix(folder / "state.json") + "a1b2c3");
    files->put(cutOff, R"({"twins": [)");
    files->put(stateFiles, "{");
    const DisplayTwins twins(file, files);
    EXPECT_FALSE(files->contents(cutOff));
    EXPECT_TRUE(files->contents(stateFiles)) << "another file's are not ours to remove";
}

TEST(X11DisplayTwins, AFolderWhereTheFileShouldBeRemembersNothing)
{
    auto files = std::make_shared<base::MemoryFiles>();
    ASSERT_TRUE(files->createFolders(file));
    EXPECT_TRUE(DisplayTwins(file, files).edids().empty());
}

TEST(X11DisplayTwins, NewTwinsAreWrittenAndReadByTheNextRun)
{
    auto files = std::make_shared<base::MemoryFiles>();
    DisplayTwins twins(file, files);
    ASSERT_TRUE(twins.remember({ "edid:DEL:A0B1:1001" }));
    EXPECT_EQ(files->contents(file), "{\n  \"twins\": [\n    \"edid:DEL:A0B1:1001\"\n  ],\n  \"version\": 1\n}\n");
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
    EXPECT_EQ(files->contents(file), earlier);
}

TEST(X11DisplayTwins, AFailedWriteKeepsThemForThisRunAndIsTriedAgain)
{
    auto files = std::make_shared<base::MemoryFiles>();
    DisplayTwins twins(file, files);
    files->refuseRenames(1);
    EXPECT_FALSE(twins.remember({ "edid:DEL:A0B1:1001" }));
    EXPECT_EQ(twins.edids(), (std::set<std::string> { "edid:DEL:A0B1:1001" }));
    EXPECT_FALSE(files->contents(file));

    ASSERT_TRUE(twins.remember({}));
    EXPECT_EQ(DisplayTwins(file, files).edids(), twins.edids());
}

TEST(X11DisplayTwins, WithoutAFileTheyAreRememberedForThisRunOnly)
{
    DisplayTwins twins;
    ASSERT_TRUE(twins.remember({ "edid:DEL:A0B1:1001" }));
    EXPECT_EQ(twins.edids(), (std::set<std::string> { "edid:DEL:A0B1:1001" }));
}

} // namespace
