/*
 * Exercises the launch check, which renders a view to a PNG named after the language and writes a
 * short report to a stream. The fixture builds a small tree of translation folders and points the
 * shared localization lookups at it before each of its tests; a test may then override the
 * language before calling run. The folder count and the report line are also checked directly,
 * without the fixture.
 */
#include "Brantle/App/Launch/LaunchCheck.h"

#include "Support/TemporaryFolder.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QImage>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using namespace brantle;
using tolva::TolvaL10n;

namespace {

// A resource folder of our own with the given translation folders, the lookups
// configured over it for the test, and put back afterwards.
class LaunchCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three folders, hence lproj=3 in the reports. Only the German one holds a string; the
        // other two files are empty.
        for (const char* code : { "en", "de", "ar" })
            TemporaryFolder::write(base() / (std::string(code) + ".lproj") / "Localizable.strings",
                std::string(code) == "de" ? "\"Settings...\" = \"Einstellungen...\";\n" : "");
        // A plain file beside the folders, which must not raise the count to 4.
        TemporaryFolder::write(base() / "README", "not a translation");
        TolvaL10n::configure({ { base() }, { "en" }, "en_US" });
    }
    void TearDown() override
    {
        // The override and the configuration outlive the fixture object, so leaving either set
        // would change the language seen by later tests.
        TolvaL10n::setOverrideLanguage(std::nullopt);
        TolvaL10n::configure({});
    }

    fs::path base() const { return resources.path() / "l10n"; }

    // A small stand-in for the onboarding view: a fixed-width column of text.
    static std::unique_ptr<QWidget> view()
    {
        auto widget = std::make_unique<QWidget>();
        // The layout belongs to the widget, and adding the label to it makes the widget the
        // label's parent, so the returned pointer frees all three.
        auto* layout = new QVBoxLayout(widget.get());
        auto* label = new QLabel(QStringLiteral("Welcome to Brantle"));
        label->setObjectName(QStringLiteral("title"));
        layout->addWidget(label);
        widget->setFixedWidth(200);
        return widget;
    }

    // Kept apart from the output folder, so that pictures never land among the translation folders
    // being counted.
    TemporaryFolder resources;
    TemporaryFolder output;
};

TEST_F(LaunchCheckTest, ReportsTheLanguageTheCountAndTheSamples)
{
    std::ostringstream err;
    LaunchCheck::run(output.path() / "a" / "b", view, err);
    // The English file is empty, so the sample shows the key "Settings..." itself.
    EXPECT_EQ(err.str(),
        "launch_check app=Brantle language=en lproj=3 rtl=false sample=Settings...|3 windows\n"
        "launch_check ok\n");
    // The folder was made with its parents.
    const QImage picture(QString::fromStdString((output.path() / "a" / "b" / "brantle-en.png").string()));
    // QImage is null for a missing file as well as an unreadable one, so this covers both.
    ASSERT_FALSE(picture.isNull());
    // The view is fixed at 200 wide; a higher pixel density may make the picture wider, but never
    // narrower.
    EXPECT_GE(picture.width(), 200);
}

TEST_F(LaunchCheckTest, ARightToLeftLanguageIsReportedAndRenderedMirrored)
{
    TolvaL10n::setOverrideLanguage("ar");
    std::ostringstream err;
    LaunchCheck::run(output.path(), view, err);
    EXPECT_NE(err.str().find(" language=ar lproj=3 rtl=true "), std::string::npos) << err.str();
    EXPECT_TRUE(fs::exists(output.path() / "brantle-ar.png"));

    QWidget mirrored;
    ASSERT_TRUE(LaunchCheck::render(mirrored, true, output.path() / "x.png"));
    // The direction is read from the widget after the call, so render has to set it on the widget
    // and leave it set.
    EXPECT_EQ(mirrored.layoutDirection(), Qt::RightToLeft);
}

TEST_F(LaunchCheckTest, ThePictureIsNamedOnlyAfterOurOwnTranslationFolders)
{
    struct Row {
        const char* name;
        const char* language;
        const char* picture;
    };
    // The result becomes part of a file name, so it is taken from the folder names, or is en, and
    // is not the given text. That is why DE comes back as de, and why de-CH gives en although a de
    // folder exists: the region is not cut off to find a match.
    const Row rows[] = {
        { "a folder we have", "de", "de" },
        { "a language we lack", "fr", "en" },
        { "a region of a folder's language finds no folder of its own", "de-CH", "en" },
        { "a path in the language never reaches the file name", "../../../tmp/evil", "en" },
        { "the folder's own spelling wins over the code's case", "DE", "de" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LaunchCheck::pictureLanguage(row.language, base()), row.picture);
    }
    // Without a resource folder there is nothing to match, so even de falls back to en.
    EXPECT_EQ(LaunchCheck::pictureLanguage("de", std::nullopt), "en");

    // The same rule through a whole run, with the language coming from the override instead of an
    // argument.
    TolvaL10n::setOverrideLanguage("../evil");
    std::ostringstream err;
    LaunchCheck::run(output.path() / "pics", view, err);
    EXPECT_TRUE(fs::exists(output.path() / "pics" / "brantle-en.png"));
    EXPECT_FALSE(fs::exists(output.path() / "evil.png"));
}

TEST_F(LaunchCheckTest, AFolderThatCannotBeMadeLeavesOutThePictureButStillSaysOk)
{
    // A regular file in the place of a parent folder makes creating the folder below it fail,
    // whatever rights the user running the test has.
    TemporaryFolder::write(output.path() / "file", "x");
    std::ostringstream err;
    LaunchCheck::run(output.path() / "file" / "below", view, err);
    EXPECT_TRUE(err.str().ends_with("launch_check ok\n"));
    EXPECT_FALSE(fs::exists(output.path() / "file" / "below"));
}

TEST(LaunchCheckCount, OnlyLprojEntriesCountAndAMissingFolderCountsNone)
{
    TemporaryFolder folder;
    TemporaryFolder::write(folder.path() / "en.lproj" / "x", "");
    TemporaryFolder::write(folder.path() / "notes.txt", "");
    TemporaryFolder::write(folder.path() / "pt-BR.lproj" / "x", "");
    // Two of the three entries end in .lproj; the region in pt-BR makes no difference.
    EXPECT_EQ(LaunchCheck::localizationCount(folder.path()), 2);
    EXPECT_EQ(LaunchCheck::localizationCount(folder.path() / "missing"), 0);
    EXPECT_EQ(LaunchCheck::localizationCount(std::nullopt), 0);
}

TEST(LaunchCheckLine, NamesEveryField)
{
    // Right-to-left text must pass through unchanged, in the order the fields are given, with a
    // bar between the two samples.
    EXPECT_EQ(LaunchCheck::reportLine({ "he", 12, true, "הגדרות...", "3 חלונות" }),
        "launch_check app=Brantle language=he lproj=12 rtl=true sample=הגדרות...|3 חלונות");
}

} // namespace
