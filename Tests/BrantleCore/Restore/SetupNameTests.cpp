/*
 * Checks how a list of display names becomes one label: blanks and tabs are trimmed from the ends,
 * empty names dropped, and repeats counted where the name first appears.
 */
#include "BrantleCore/Restore/SetupName.h"

#include <gtest/gtest.h>

using brantle::SetupName;

TEST(SetupName, CountsRepeatedNamesAtTheirFirstPlace)
{
    struct Row {
        const char* name;
        std::vector<std::string> displays;
        const char* expected;
    };
    // For example, " Studio\t" trims to the earlier "Studio", so the label starts with "2x
    // Studio". Names match by canonical equivalence but with case respected, and the label shows
    // the spelling met first.
    const Row rows[] = {
        { "no displays", {}, "no display" },
        { "only blank names", { " ", "\t", "" }, "no display" },
        { "one display", { "A" }, "A" },
        { "two of a kind", { "A", "A" }, "2x A" },
        { "stray blanks around a repeated name", { "Studio", "Built-in", " Studio\t" }, "2x Studio + Built-in" },
        { "blank names are dropped", { "Built-in", "  ", "Studio" }, "Built-in + Studio" },
        { "inner blanks are kept", { "LG  Ultra" }, "LG  Ultra" },
        { "line breaks are not trimmed", { "A\n" }, "A\n" },
        { "ten of a kind", std::vector<std::string>(10, "S"), "10x S" },
        { "canonically equal names count as one", { "\u00c9cran", "E\u0301cran" }, "2x \u00c9cran" },
        { "case differs", { "Studio", "studio" }, "Studio + studio" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SetupName::name(row.displays), row.expected);
    }
}
