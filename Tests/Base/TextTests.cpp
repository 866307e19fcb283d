#include "Base/Text.h"

#include <gtest/gtest.h>

namespace text = base::text;

TEST(Text, CanonicallyEquivalentTextsAreEqual)
{
    const std::string composed = "caf\xC3\xA9";     // é as one code point
    const std::string decomposed = "cafe\xCC\x81";  // e + combining acute
    EXPECT_TRUE(text::canonicallyEqual(composed, decomposed));
    EXPECT_EQ(text::canonicalHash(composed), text::canonicalHash(decomposed));
    EXPECT_FALSE(text::canonicallyEqual("cafe", composed));
}

TEST(Text, InvalidUtf8IsComparedByItsBytes)
{
    // Latin-1 names (as some X11 clients set them) must not all become one text.
    const std::string e = "caf\xE9", a = "caf\xE0";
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

TEST(Text, CollapsesEveryKindOfWhiteSpace)
{
    EXPECT_EQ(text::collapseWhitespace("  a \t\n b\xC2\xA0\xE2\x80\x83 c  "), "a b c"); // NBSP, em space
    EXPECT_EQ(text::collapseWhitespace(" \n "), "");
}

TEST(Text, RegexUsesIcuSemantics)
{
    const text::Regex digits("\\(\\d+\\)");
    EXPECT_EQ(digits.replaceAll(std::string_view("Inbox (12) x (\xD9\xA3)")), "Inbox  x "); // Arabic-Indic 3 is a digit
    const text::Regex end("a$");
    EXPECT_TRUE(end.find(std::string_view("xa\n"))); // "$" matches before a final line break
    EXPECT_FALSE(end.find(std::string_view("xa\nb")));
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
