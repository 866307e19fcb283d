/*
 * Fixes how text is compared, folded, trimmed, split, matched and counted once it goes beyond
 * ASCII. Input comes as UTF-8 bytes, as UTF-16 or as ICU strings, and toUnicode and toUtf8 cross
 * between UTF-8 and ICU. Hex escapes spell out exact bytes, so a test can also use sequences that
 * are not valid UTF-8; comparing, normalising and trimming must leave such bytes as they are.
 */
#include "Base/Text.h"

#include <gtest/gtest.h>

namespace text = base::text;

TEST(Text, CanonicallyEquivalentTextsAreEqual)
{
    const std::string composed = "caf\xC3\xA9"; // é as one code point
    const std::string decomposed = "cafe\xCC\x81"; // e + combining acute
    EXPECT_TRUE(text::canonicallyEqual(composed, decomposed));
    // Texts that compare equal must hash equal, or a hash container would treat the two spellings
    // as different keys.
    EXPECT_EQ(text::canonicalHash(composed), text::canonicalHash(decomposed));
    EXPECT_FALSE(text::canonicallyEqual("cafe", composed));
}

TEST(Text, InvalidUtf8IsComparedByItsBytes)
{
    // Latin-1 names (as some X11 clients set them) must not all become one text.
    const std::string e = "caf\xE9", a = "caf\xE0";
    // Decoding both with a replacement character for the bad byte would make them the same text.
    EXPECT_FALSE(text::canonicallyEqual(e, a));
    EXPECT_TRUE(text::canonicallyEqual(e, std::string(e)));
    EXPECT_NE(text::canonicalHash(e), text::canonicalHash(a));
    EXPECT_EQ(text::nfc(e), e);
}

TEST(Text, LowercasingIgnoresTheUsersLanguage)
{
    // Root-locale mapping: "I" becomes "i", never the dotless Turkish form.
    EXPECT_EQ(text::lowercased("INBOX"), "inbox");
    EXPECT_EQ(text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9"); // ÉTÉ
}

TEST(Text, ComparesIgnoringCaseByFolding)
{
    EXPECT_TRUE(text::equalIgnoringCase("Mail", "MAIL"));
    EXPECT_TRUE(text::equalIgnoringCase("Stra\u00DFe", "STRASSE")); // ß folds to ss
    EXPECT_TRUE(text::equalIgnoringCase("CAF\xC3\x89", "cafe\xCC\x81")); // composed and decomposed
    EXPECT_FALSE(text::equalIgnoringCase("Mail", "Mail "));
}

TEST(Text, CollapsesEveryKindOfWhiteSpace)
{
    EXPECT_EQ(text::collapseWhitespace("  a \t\n b\xC2\xA0\xE2\x80\x83 c  "), "a b c"); // NBSP, em space
    EXPECT_EQ(text::collapseWhitespace(" \n "), "");
    // The leading run disappears, and the line separator between the letters turns into one plain
    // space.
    EXPECT_EQ(text::collapseWhitespace("\v\f\r\xC2\x85x\xE2\x80\xA8y"), "x y"); // VT, FF, NEL, line separator
    EXPECT_EQ(text::collapseWhitespace("\xF0\x9F\x98\x80 \xE2\x80\x8B"),
        "\xF0\x9F\x98\x80 \xE2\x80\x8B"); // zero width space is no blank
    EXPECT_EQ(text::collapseWhitespace("a" + std::string(100'000, ' ') + "b"), "a b");
}

TEST(Text, SplitsAtEverySeparatorAndJoinsBack)
{
    struct Row {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> pieces;
    };
    // The search goes from left to right and takes the first full match: in ",,, " that is the
    // third comma with the blank, which leaves ",," and an empty piece. Empty pieces are kept, so
    // joining gives back the exact text.
    const Row rows[] = {
        { "no separator", u"abc", { u"abc" } },
        { "empty text", u"", { u"" } },
        { "separators at both ends", u", a, , b, ", { u"", u"a", u"", u"b", u"" } },
        { "overlapping candidates", u",,, ", { u",,", u"" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pieces = text::split(std::u16string_view(row.text), u", ");
        EXPECT_EQ(std::vector<std::u16string>(pieces.begin(), pieces.end()), row.pieces);
        EXPECT_EQ(text::units(text::join(pieces, u", ")), row.text);

        // ICU counts lengths in int32_t, hence the cast.
        const icu::UnicodeString unicode(row.text.data(), static_cast<int32_t>(row.text.size()));
        const auto copies = text::split(unicode, icu::UnicodeString(u", "));
        ASSERT_EQ(copies.size(), row.pieces.size());
        EXPECT_EQ(text::join(copies, icu::UnicodeString(u", ")), unicode);
    }
}

TEST(Text, RegexUsesIcuSemantics)
{
    const text::Regex digits("\\(\\d+\\)");
    // Only the bracketed numbers go; the blanks on both sides of "(12)" stay, which leaves two in
    // a row.
    EXPECT_EQ(digits.replaceAll(std::string_view("Inbox (12) x (\xD9\xA3)")), "Inbox  x "); // Arabic-Indic 3 is a digit
    const text::Regex end("a$");
    EXPECT_TRUE(end.find(std::string_view("xa\n"))); // "$" matches before a final line break
    EXPECT_FALSE(end.find(std::string_view("xa\nb")));
}

TEST(Text, RegexFirstMatchAndItsGroups)
{
    const text::Regex repo("([a-z]+)/([a-z]+)(x)?");
    const auto match = repo.firstMatch(text::toUnicode("see ann/widgets and bob/tools"));
    ASSERT_TRUE(match.has_value());
    // Entry 0 is the whole match, followed by the three groups. A group that took no part still
    // has its entry, so indexes stay fixed.
    ASSERT_EQ(match->size(), 4u);
    EXPECT_EQ(text::toUtf8((*match)[0]), "ann/widgets");
    EXPECT_EQ(text::toUtf8((*match)[2]), "widgets");
    EXPECT_EQ(text::toUtf8((*match)[3]), ""); // took no part
    EXPECT_FALSE(repo.firstMatch(text::toUnicode("no slash")).has_value());

    const text::Regex paren("\\s*\\([^)]*\\)");
    // The pattern also takes the blanks before the bracket, so no double blank remains, and the
    // second bracket is left alone.
    EXPECT_EQ(text::toUtf8(paren.replaceFirst(text::toUnicode("a (1) b (2)"))), "a b (2)");
    EXPECT_EQ(text::toUtf8(paren.replaceFirst(text::toUnicode("none"))), "none");
}

TEST(Text, CharactersAreGraphemeClusters)
{
    struct Row {
        const char* name;
        const char* text;
        std::size_t count;
    };
    // The count is of what a reader sees as one character: the flag is two code points in eight
    // bytes but counts once, and "a", the line break pair and "b" make three.
    const Row rows[] = {
        { "ascii", "ab c", 4 },
        { "empty", "", 0 },
        { "letter with a combining mark",
            "e\xCC\x8B"
            "x",
            2 },
        { "carriage return and line feed are one", "a\r\nb", 3 },
        { "flag of two regional indicators", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::characters(text::toUnicode(row.text)).size(), row.count);
    }
}

TEST(Text, CompareIgnoringCaseKeepsReadingOrder)
{
    auto cmp = [](const char* a, const char* b) {
        return text::compareIgnoringCase(text::toUnicode(a), text::toUnicode(b));
    };
    // Only the sign of the result carries meaning, so the checks compare with 0.
    EXPECT_EQ(cmp("App", "app"), 0);
    EXPECT_LT(cmp("apple", "Banana"), 0); // not code-point order, where "B" sorts first
    EXPECT_GT(cmp("zoo", "Apple"), 0);
}

TEST(Text, TrimsEachSetFromBothEnds)
{
    using text::Trim;
    const std::string nbsp = "\xC2\xA0", lineSeparator = "\xE2\x80\xA8", nel = "\xC2\x85";
    struct Row {
        const char* name;
        std::string text;
        Trim set;
        std::string expected;
    };
    // Each set contains the one before: spacesAndTabs, then whitespace with the other space
    // separators such as the no-break space, then whitespaceAndNewlines with the line breaks. A
    // byte that is not valid UTF-8 belongs to none of them, so trimming stops there: E2 80 begins
    // a three-byte sequence but lacks its last byte, and it stays together with the blank before
    // it.
    const Row rows[] = {
        { "blanks and tabs, every set", " \t a b \t ", Trim::spacesAndTabs, "a b" },
        { "a line break stays for whitespace", "\n leaf \n", Trim::whitespace, "\n leaf \n" },
        { "a line break goes with newlines", "\r\n leaf \n", Trim::whitespaceAndNewlines, "leaf" },
        { "no-break space is a space separator", nbsp + "x" + nbsp, Trim::whitespace, "x" },
        { "no-break space is no blank", nbsp + "x", Trim::spacesAndTabs, nbsp + "x" },
        { "line separator and next line", lineSeparator + "x" + nel, Trim::whitespaceAndNewlines, "x" },
        { "line separator is no space separator", lineSeparator + "x", Trim::whitespace, lineSeparator + "x" },
        { "only white space", " \t ", Trim::whitespace, "" },
        { "inner white space stays", "a \n b", Trim::whitespaceAndNewlines, "a \n b" },
        { "a stray byte ends the trim", " \xE9 ", Trim::whitespace, "\xE9" },
        { "a cut sequence at the end stays", "x \xE2\x80", Trim::whitespace, "x \xE2\x80" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::trimmed(row.text, row.set), row.expected);
    }
}
