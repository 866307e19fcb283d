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
