/*
 * Checks the version text, the choice of translation folders and the line shown while a restore
 * waits. Most tests run a table of rows, and SCOPED_TRACE names the row that failed. The
 * translation setup is shared by the whole process, so the tests that read translated text set it
 * themselves first.
 */
#include "Brantle/App/Names/AppVersion.h"
#include "Brantle/App/Restore/RestoreWait.h"
#include "Platform/Qt/QtBundle.h"
#include "TolvaL10n/TolvaL10n.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using platform::qt::QtBundle;

TEST(AppVersion, ShortVersionBuildAndLabel)
{
    struct Row {
        const char* name;
        std::map<std::string, std::string, std::less<>> info;
        const char* expected;
    };
    // The rows cover each part missing in turn: "dev" replaces an absent version, "?" an absent
    // build number, and a label is added after two spaces only when there is one.
    const Row rows[] = {
        { "version and commit", { { "CFBundleShortVersionString", "1.4" }, { "CFBundleVersion", "57" } }, "1.4 (57)" },
        { "with a build label",
            { { "CFBundleShortVersionString", "1.4" }, { "CFBundleVersion", "57" }, { "BrantleBuild", "nightly" } },
            "1.4 (57)  nightly" },
        { "not from a git checkout", { { "CFBundleShortVersionString", "0.1.0" } }, "0.1.0 (?)" },
        { "nothing known", {}, "dev (?)" },
        { "a label alone", { { "BrantleBuild", "x" } }, "dev (?)  x" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(brantle::AppVersion::text(QtBundle({ "org.brantle.Test", row.info, {} })), row.expected);
    }
}

TEST(AppVersion, ThisBuildNamesItsVersion)
{
    // Built without arguments, the bundle describes the running test program, so the expected
    // version has to change together with the build's own.
    const QtBundle bundle;
    EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "0.1.0");
    EXPECT_EQ(bundle.infoString("BrantleBuild"), std::nullopt);
    EXPECT_FALSE(bundle.identifier().empty());
}

TEST(QtBundle, TranslationsNextToTheProgramThenTheBuildTreeThenTheInstallPrefix)
{
    const fs::path build = "/src/build";
    const fs::path fromProgram = "../share/brantle/l10n";
    const fs::path buildFolder = "/src/build/share/brantle/l10n";
    const fs::path installed = "/usr/local/share/brantle/l10n";
    struct Row {
        const char* name;
        std::optional<fs::path> program;
        std::vector<fs::path> expected;
    };
    // The program's relative folder starts from the directory that holds the program:
    // /opt/brantle/bin and "../share" give /opt/brantle/share. The build folder is added only for
    // a program inside the build tree. /src/build2 shares the leading characters of /src/build, so
    // a plain text prefix test would fail that row.
    const Row rows[] = {
        { "installed program", fs::path("/opt/brantle/bin/brantle"), { "/opt/brantle/share/brantle/l10n", installed } },
        { "program in the build tree", fs::path("/src/build/Sources/Brantle/brantle"),
            { "/src/build/Sources/share/brantle/l10n", buildFolder, installed } },
        { "a sibling of the build tree is not in it", fs::path("/src/build2/brantle"),
            { "/src/share/brantle/l10n", installed } },
        { "program unknown", std::nullopt, { installed } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QtBundle::translationFolders(row.program, build, fromProgram, buildFolder, installed), row.expected);
    }
}

TEST(QtBundle, ThisProgramFindsTheBuildTreesEnglishTable)
{
    const QtBundle bundle;
    tolva::TolvaL10n::configure({ bundle.resourceFolders(), { "en" }, "en_US" });
    // The expected text differs from the key, so the test passes only when the table was really
    // found and read; a fallback to the key would fail.
    EXPECT_EQ(tolva::TolvaL10n::string("Open Login Items Settings"), "Open Autostart Folder");
    // Clears the shared setup so that tests run later do not see this table.
    tolva::TolvaL10n::configure({});
}

TEST(RestoreWait, NamesWhatTheRestoreWaitsFor)
{
    tolva::TolvaL10n::configure({});
    struct Row {
        const char* what;
        const char* line;
    };
    // Each known reason has its own line, and anything else gets the general one. "Wake" shows
    // that the match is case-sensitive.
    const Row rows[] = {
        { "your session", "Restore waits for your session" },
        { "wake", "Restore waits for wake" },
        { "unlock", "Restore waits for unlock" },
        { "the screen saver to end", "Restore waits for the screen saver to end" },
        { "Wake", "Restore is waiting" },
        { "?", "Restore is waiting" },
        { "", "Restore is waiting" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(brantle::RestoreWait::line(row.what), row.line);
    }
}
