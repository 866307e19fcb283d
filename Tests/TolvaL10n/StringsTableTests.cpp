/*
 * Feeds small string tables to the parser as literal text and compares what comes back, then runs
 * content checks on the shipped English table. Most of the cases are rows of a local table: a loop
 * parses each row's text, names the row in the trace and compares either a looked-up value or a
 * piece of the error message. A result is checked with ok() before its table or its error is
 * touched. The last two tests read the real file from the source folder, so editing a shipped text
 * can fail them.
 */
#include "TolvaL10n/StringsTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using tolva::StringsTable;

namespace {

// The text as UTF-16 with a byte-order mark; the text is ASCII or the few
// non-ASCII characters the tests use, given as UTF-16 units in `units`.
std::string utf16(const std::u16string& units, bool bigEndian)
{
    // Neither mark contains a zero byte, so building the string from a plain literal keeps both
    // bytes. The zeros that ASCII text brings are appended one by one below.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Each unit becomes two bytes: U+00E9 gives 00 E9 in big-endian order and E9 00 in
    // little-endian order.
    for (char16_t u : units) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

TEST(StringsTable, ReadsEntriesCommentsAndEscapes)
{
    struct Row {
        const char* name;
        std::string text;
        const char* key;
        // Empty means the key is absent, which is different from a key whose value is an empty
        // text.
        std::optional<std::string> value;
    };
    // Raw literals hand their backslashes to the parser; in ordinary literals the compiler
    // resolves them first. The pair D83D DE00 must be joined into U+1F600, hence the four bytes F0
    // 9F 98 80, while D83D alone gives EF BF BD. The literals broken before "e" are split because
    // \x9F would otherwise take that letter as a further hex digit.
    const Row rows[] = {
        { "plain entry", R"("Restore Now" = "Jetzt wiederherstellen";)", "Restore Now", "Jetzt wiederherstellen" },
        { "block and line comments around entries",
            "/* header\n spanning lines */\n\"a\" /* inside */ = // to the end\n \"b\";\n// trailing", "a", "b" },
        { "a comment marker inside quotes is text", R"("x" = "http://a /* b */";)", "x", "http://a /* b */" },
        { "quote and backslash escapes", R"("say \"hi\"" = "back\\slash \'q\'";)", "say \"hi\"", "back\\slash 'q'" },
        { "line break and tab escapes", R"("k" = "one\ntwo\tthree\r";)", "k", "one\ntwo\tthree\r" },
        { "\\U escape", R"("k" = "caf\U00e9";)", "k", "caf\xC3\xA9" },
        { "lower-case \\u escape", R"("k" = "\u00FC";)", "k", "\xC3\xBC" },
        { "surrogate pair as two escapes", R"("k" = "\UD83D\UDE00!";)", "k", "\xF0\x9F\x98\x80!" },
        { "lone surrogate becomes a replacement character", R"("k" = "\UD83Dx";)", "k", "\xEF\xBF\xBDx" },
        { "an unknown escape stands for its character", R"("k" = "\q";)", "k", "q" },
        { "UTF-8 text as it is",
            "\"Gr\xC3\xBC\xC3\x9F"
            "e\" = \"\xE2\x86\x92\";",
            "Gr\xC3\xBC\xC3\x9F"
            "e",
            "\xE2\x86\x92" },
        { "UTF-8 byte-order mark", "\xEF\xBB\xBF\"k\" = \"v\";", "k", "v" },
        { "a later entry wins", R"("k" = "old"; "k" = "new";)", "k", "new" },
        { "a key that is missing", R"("k" = "v";)", "other", std::nullopt },
        { "an empty file", "", "k", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto table = StringsTable::parse(row.text);
        // A fatal check, because the next line reaches into the table. The first row that does not
        // parse ends the whole test, so later rows are not tried.
        ASSERT_TRUE(table.ok()) << table.error();
        EXPECT_EQ(table->value(row.key), row.value);
    }
}

TEST(StringsTable, ReadsUtf16WithEitherByteOrder)
{
    const std::u16string text = u"/* UTF-16 */\n\"Settings...\" = \"R\u00E9glages\u2026\";\n";
    for (bool bigEndian : { false, true }) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        const auto table = StringsTable::parse(utf16(text, bigEndian));
        ASSERT_TRUE(table.ok()) << table.error();
        // The expected text is UTF-8 whichever byte order came in: U+00E9 is C3 A9 and U+2026 is
        // E2 80 A6.
        EXPECT_EQ(table->value("Settings..."), "R\xC3\xA9glages\xE2\x80\xA6");
    }
}

TEST(StringsTable, MalformedFilesAreErrorsNamingTheLine)
{
    struct Row {
        const char* name;
        std::string text;
        const char* line;
    };
    const Row rows[] = {
        { "missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n", "line 3" },
        { "missing equals sign", "\n\"a\" \"b\";", "line 2" },
        { "unquoted key", "a = \"b\";", "line 1" },
        { "quote not closed", "\"a\" = \"b;\n", "line 2" },
        { "comment not closed", "\"a\" = \"b\"; /* open", "line 1" },
        { "short \\U escape", "\"a\" = \"\\U12\";", "line 1" },
        { "UTF-16 with an odd byte count", std::string("\xFF\xFE\"\0a", 5), "UTF-16" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto table = StringsTable::parse(row.text);
        ASSERT_FALSE(table.ok());
        EXPECT_NE(table.error().find(row.line), std::string::npos) << table.error();
    }
}

TEST(StringsTable, AFileThatCannotBeOpenedIsAnError)
{
    EXPECT_FALSE(StringsTable::read("/nonexistent/en.lproj/Localizable.strings").ok());
}

TEST(StringsTable, ShippedTablesReadAndSpeakOfLinux)
{
    const auto table = StringsTable::read(std::string(BRANTLE_L10N_SOURCE_FOLDER) + "/en.lproj/Localizable.strings");
    ASSERT_TRUE(table.ok()) << table.error();
    // Without this an empty table would pass the loop below with nothing checked.
    ASSERT_FALSE(table->entries().empty());
    for (const auto& [key, value] : table->entries()) {
        SCOPED_TRACE(key);
        // Only values are searched, and by exact case. Keys may keep such words, as the key looked
        // up after the loop does.
        for (const char* word : { "Mac", "macOS", "System Settings", "Login Items", "~/Library", "Space", "Command" })
            EXPECT_EQ(value.find(word), std::string::npos) << value;
    }
    EXPECT_EQ(table->value("When displays change or the Mac wakes"), "When displays change or the computer wakes");
}

TEST(StringsTable, RegressionShownTextsGaveTheSiblingTwoNamesAndAGridMapBrantleLacks)
{
    // The product that restores windows itself is Mirelle wherever the user
    // reads of it (the trace says "paused: Mirelle is running"), and the
    // program looks its texts up by that very wording, so that a search for a
    // sentence the user reads finds the code that shows it; a grid map of
    // another product is nothing Brantle has. No text of the table, key or
    // value, names the sibling or that product otherwise.
    const auto table = StringsTable::read(std::string(BRANTLE_L10N_SOURCE_FOLDER) + "/en.lproj/Localizable.strings");
    ASSERT_TRUE(table.ok()) << table.error();
    for (const auto& [key, value] : table->entries()) {
        SCOPED_TRACE(key);
        // Keys are searched as well as values, since a lookup that finds no translation shows the
        // key itself.
        for (const char* name : { "Kelvane", "Ostrand", "grid map" }) {
            EXPECT_EQ(key.find(name), std::string::npos) << key;
            EXPECT_EQ(value.find(name), std::string::npos) << value;
        }
    }
}
