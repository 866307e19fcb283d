/*
 * Checks how localized text is chosen and filled in: placeholder formatting, number style by
 * locale, matching of language codes to folders, and lookup through real folders on disk. The
 * format and matching tests are pure calls driven by tables of rows. The lookup tests use a
 * fixture that writes language folders under a temporary root, then configures TolvaL10n with them
 * and asks for strings. Configuration and override language are static state shared by the whole
 * process, so the fixture resets them around each test.
 */
#include "TolvaL10n/TolvaL10n.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tolva::FormatArgument;
using tolva::TolvaL10n;

namespace {

// The locale defaults to en_US, so a row that names none expects commas between groups of digits.
std::string formatted(const char* format, std::vector<FormatArgument> arguments, const char* locale = "en_US")
{
    return tolva::formatText(format, arguments, icu::Locale(locale));
}

// A resource folder of its own per test, with language folders the test adds.
class Translations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's in place, so it needs a writable buffer, and
        // m_root may be taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "tolva-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        TolvaL10n::setOverrideLanguage(std::nullopt);
    }
    void TearDown() override
    {
        // Both settings outlive the fixture, so they are cleared before the folder they point into
        // is deleted. The error code keeps a failed removal from throwing.
        TolvaL10n::setOverrideLanguage(std::nullopt);
        TolvaL10n::configure({});
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path base() const { return m_root / "l10n"; }

    void language(const std::string& folder, const std::string& table)
    {
        // Creating a folder that already exists is no error, so a test can add several languages
        // under the same base.
        fs::create_directories(base() / (folder + ".lproj"));
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // table is complete on disk before a lookup reads it.
        std::ofstream(base() / (folder + ".lproj") / "Localizable.strings") << table;
    }

    void configure(std::vector<std::string> preferred, std::optional<std::string> locale = "en_US")
    {
        // The first folder is never created, so each test that configures this way also checks
        // that the search passes over a missing one. The fixed locale keeps numbers independent of
        // the machine.
        TolvaL10n::configure({ { m_root / "missing", base() }, std::move(preferred), std::move(locale) });
    }

private:
    fs::path m_root;
};

} // namespace

TEST(TolvaFormat, FillsPlaceholdersInOrderOrByPosition)
{
    struct Row {
        const char* name;
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    // Plain placeholders take arguments in turn and positions count from 1. In "%d %ld %i %u
    // %2$lld" with 1 and 2, the first two forms use up both arguments, %i and %u write nothing,
    // and the position still reaches the 2, which leaves three spaces in a row. An integer is
    // grouped only through an integer form: 12345 given to %@ stays without a comma.
    const std::vector<Row> rows = {
        { "a count", "%lld windows", { 3 }, "3 windows" },
        { "a text", "Quit %@", { "Brantle" }, "Quit Brantle" },
        { "positional texts", "%1$@, %2$@", { "DELL", "left half" }, "DELL, left half" },
        { "positions reordered", "%2$@ vor %1$@", { "A", "B" }, "B vor A" },
        { "positional mixed kinds", "Last restore: %1$@, %2$lld placed, %3$lld skipped", { "9:41", 4, 0 },
            "Last restore: 9:41, 4 placed, 0 skipped" },
        { "one argument used twice", "%1$@ and %1$@", { "x" }, "x and x" },
        { "percent sign", "100%% of %lld", { 2 }, "100% of 2" },
        { "other integer forms", "%d %ld %i %u %2$lld", { 1, 2 }, "1 2   2" },
        { "negative count", "%lld", { -5 }, "-5" },
        { "largest unsigned", "%llu", { 18446744073709551615ull }, "18,446,744,073,709,551,615" },
        { "an integer for a text is written plainly", "%@", { 12345 }, "12345" },
        { "a text for an integer is written as it is", "%lld apps", { "many" }, "many apps" },
        { "missing arguments write nothing", "%@ and %2$lld", {}, " and " },
        { "extra arguments are ignored", "%@", { "a", "b" }, "a" },
        { "unknown forms stand as written", "%5d %s %", { 1 }, "%5d %s %" },
        { "position zero is not a position", "%0$@", { "a" }, "%0$@" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatted(row.format, row.arguments), row.expected);
    }
}

// Counts are written the way the user's locale writes numbers, as the
// platform's localized formats do: grouped, and in the locale's own digits.
TEST(TolvaFormat, TheLocaleWritesTheNumbers)
{
    struct Row {
        const char* locale;
        std::int64_t count;
        const char* expected;
    };
    // Grouping starts at the fourth digit. French separates groups with U+202F, the bytes E2 80
    // AF; its literal is split because the digits 234 would otherwise be read as part of the hex
    // escape. Egyptian Arabic writes 12 as U+0661 U+0662.
    const Row rows[] = {
        { "en_US", 3, "3 windows" },
        { "en_US", 999, "999 windows" },
        { "en_US", 1234, "1,234 windows" },
        { "en_US", 1234567, "1,234,567 windows" },
        { "de_DE", 1234, "1.234 windows" },
        { "fr_FR", 1234,
            "1\xE2\x80\xAF"
            "234 windows" },
        { "ar_EG", 12, "\xD9\xA1\xD9\xA2 windows" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.count));
        EXPECT_EQ(formatted("%lld windows", { row.count }, row.locale), row.expected);
    }
}

TEST(TolvaLanguages, FolderNamesTriedForACode)
{
    using Names = std::array<std::string, 3>;
    // The order is part of the result: the code as given, then in lower case, then with
    // underscores and its case kept. A code without a region or capitals fills the three places
    // with the same name.
    EXPECT_EQ(TolvaL10n::folderCandidates("pt-BR"), (Names { "pt-BR", "pt-br", "pt_BR" }));
    EXPECT_EQ(TolvaL10n::folderCandidates("zh-Hant"), (Names { "zh-Hant", "zh-hant", "zh_Hant" }));
    EXPECT_EQ(TolvaL10n::folderCandidates("de"), (Names { "de", "de", "de" }));
}

TEST(TolvaLanguages, PreferredLocalizationServesTheEarliestLanguage)
{
    struct Row {
        const char* name;
        std::vector<std::string> available;
        std::vector<std::string> preferred;
        std::optional<std::string> expected;
    };
    // The answer is the folder's own spelling, so "pt-br" yields "pt_BR". Codes are shortened from
    // the right: zh-Hant-TW finds zh-Hant and never zh-Hans. When shortening finds nothing,
    // another region of the language will do, as pt-BR for pt-PT. Languages compare as whole
    // parts, so "e" does not match "en".
    const std::vector<Row> rows = {
        { "exact code", { "de", "en" }, { "de", "en" }, "de" },
        { "earliest preferred wins over folder order", { "de", "en" }, { "en", "de" }, "en" },
        { "region dropped", { "de", "en" }, { "de-CH" }, "de" },
        { "case and separator aside", { "pt_BR", "en" }, { "pt-br" }, "pt_BR" },
        { "script kept before region", { "zh-Hans", "zh-Hant" }, { "zh-Hant-TW" }, "zh-Hant" },
        { "same language, other region", { "en", "pt-BR" }, { "pt-PT" }, "pt-BR" },
        { "first preferred has no folder", { "en", "fr" }, { "ja", "fr" }, "fr" },
        { "nothing matches", { "en" }, { "ja" }, std::nullopt },
        { "no folders", {}, { "en" }, std::nullopt },
        { "a language is not its prefix", { "en" }, { "e" }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TolvaL10n::preferredLocalization(row.available, row.preferred), row.expected);
    }
}

TEST(TolvaLanguages, EighteenLanguagesOnlyArabicRightToLeft)
{
    // Fatal, so that front() is not called on an empty list.
    ASSERT_EQ(TolvaL10n::languages().size(), 18u);
    EXPECT_EQ(TolvaL10n::languages().front(), "en");
    for (const std::string& code : TolvaL10n::languages()) {
        SCOPED_TRACE(code);
        // Compares both ways: Arabic must be right to left, and each other language must not be.
        EXPECT_EQ(icu::Locale(code.c_str()).isRightToLeft(), code == "ar");
    }
}

TEST_F(Translations, WithoutAResourceFolderEveryLookupReturnsItsKey)
{
    TolvaL10n::configure({ { "/nonexistent/l10n" }, { "de" }, "en_US" });
    EXPECT_EQ(TolvaL10n::base(), std::nullopt);
    EXPECT_EQ(TolvaL10n::string("Restore is waiting"), "Restore is waiting");
    // The key itself serves as the format, so counts are still filled in when there is no table.
    EXPECT_EQ(TolvaL10n::format("%lld windows", 3), "3 windows");
    // German was preferred, but with no folder to serve it the language reported is English.
    EXPECT_EQ(TolvaL10n::language(), "en");
    EXPECT_FALSE(TolvaL10n::isRightToLeft());
    TolvaL10n::setOverrideLanguage("de");
    EXPECT_EQ(TolvaL10n::bundle(), std::nullopt);
    EXPECT_EQ(TolvaL10n::string("Restore is waiting"), "Restore is waiting");
}

TEST_F(Translations, LooksUpThePreferredLanguageThenEnglishThenTheKey)
{
    // One key is only here, one is in both tables and a third is in neither. The English values
    // differ from their keys, so each result shows which step of the lookup gave it.
    language("en", R"("Open Login Items Settings" = "Open Autostart Folder"; "Hello" = "Hello!";)");
    language("de", R"("Hello" = "Hallo"; "%lld windows" = "%lld Fenster";)");
    configure({ "de-AT", "en" }, "de_DE");
    EXPECT_EQ(TolvaL10n::base(), base());
    EXPECT_EQ(TolvaL10n::language(), "de");
    EXPECT_EQ(TolvaL10n::string("Hello"), "Hallo");
    EXPECT_EQ(TolvaL10n::string("Open Login Items Settings"), "Open Autostart Folder");
    EXPECT_EQ(TolvaL10n::string("Restore is waiting"), "Restore is waiting");
    // Words come from the German table and the separator from the de_DE locale; the two are
    // configured separately.
    EXPECT_EQ(TolvaL10n::format("%lld windows", 1500), "1.500 Fenster");
}

TEST_F(Translations, NoPreferredLanguageMeansEnglish)
{
    language("en", R"("Hello" = "Hello!";)");
    language("de", R"("Hello" = "Hallo";)");
    configure({ "ja" });
    EXPECT_EQ(TolvaL10n::language(), "en");
    EXPECT_EQ(TolvaL10n::string("Hello"), "Hello!");
}

TEST_F(Translations, ATableThatDoesNotReadGivesTheKeys)
{
    language("en", R"("Hello" = "Hello!")"); // no semicolon
    configure({ "en" });
    // The key has no exclamation mark, so this result shows that nothing was taken from the table,
    // not even the entry before the fault.
    EXPECT_EQ(TolvaL10n::string("Hello"), "Hello");
}

TEST_F(Translations, OverrideFindsTheUnderscoredFolder)
{
    language("en", R"("Hello" = "Hello!";)");
    language("pt_BR", R"("Hello" = "Ol\U00e1";)");
    configure({ "en" });
    TolvaL10n::setOverrideLanguage("pt-BR");
    // There is no "pt-BR" folder; the underscored spelling, the last candidate, finds it.
    EXPECT_EQ(TolvaL10n::languageBundle("pt-BR"), base() / "pt_BR.lproj");
    EXPECT_EQ(TolvaL10n::bundle(), base() / "pt_BR.lproj");
    EXPECT_EQ(TolvaL10n::string("Hello"), "Ol\xC3\xA1");
    // The language keeps the hyphen of the override, while ICU names the same locale with an
    // underscore. The locale follows the override too, not the configured en_US.
    EXPECT_EQ(TolvaL10n::language(), "pt-BR");
    EXPECT_EQ(std::string(TolvaL10n::locale().getName()), "pt_BR");
}

TEST_F(Translations, OverrideWithoutAFolderKeepsTheBaseButTakesTheCode)
{
    language("en", R"("Hello" = "Hello!";)");
    configure({ "en" });
    TolvaL10n::setOverrideLanguage("xx");
    // With no folder for the code, the bundle is the base folder itself, not the English one
    // inside it. That is why the lookup below gives the plain key and not "Hello!".
    EXPECT_EQ(TolvaL10n::bundle(), base());
    EXPECT_EQ(TolvaL10n::language(), "xx");
    EXPECT_EQ(std::string(TolvaL10n::locale().getLanguage()), "xx");
    EXPECT_EQ(TolvaL10n::string("Hello"), "Hello");

    // Clearing the override brings back the configured locale and the English text, while the
    // bundle remains the base folder.
    TolvaL10n::setOverrideLanguage(std::nullopt);
    EXPECT_EQ(TolvaL10n::bundle(), base());
    EXPECT_EQ(std::string(TolvaL10n::locale().getName()), "en_US");
    EXPECT_EQ(TolvaL10n::string("Hello"), "Hello!");
}

TEST_F(Translations, RightToLeftFollowsTheLookupLanguage)
{
    // Empty tables are enough, because direction depends on which language is chosen and not on
    // its entries.
    language("en", "");
    language("ar", "");
    // The locale stays en_US here, so the direction cannot come from it. The overrides below then
    // take precedence over the preferred language, in both directions.
    configure({ "ar" });
    EXPECT_TRUE(TolvaL10n::isRightToLeft());
    TolvaL10n::setOverrideLanguage("en");
    EXPECT_FALSE(TolvaL10n::isRightToLeft());
    TolvaL10n::setOverrideLanguage("ar");
    EXPECT_TRUE(TolvaL10n::isRightToLeft());
}
