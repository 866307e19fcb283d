/*
 * Checks the log lines of one scan and of the running totals over many. ScanStats describes a
 * single scan and prints optional parts only when they apply; ScanTotals adds such records up and
 * works out the average when it prints.
 */
#include "BrantleCore/Scan/ScanStats.h"

#include <gtest/gtest.h>

using base::ProcessId;
using brantle::ScanStats;
using brantle::ScanTotals;

TEST(ScanStats, LineNamesOnlyWhatHappened)
{
    struct Row {
        const char* name;
        ScanStats stats;
        const char* line;
    };
    // Fields a row does not name keep their defaults, and the expected lines show those as zeros.
    // The first five figures are always printed, while time-outs, skips and the full mark appear
    // only when set. Slow names are separated by spaces inside parentheses, so a name that is
    // empty or holds a space or a quote is put in quotes, with inner quotes and backslashes
    // escaped.
    const Row rows[] = {
        { "a quiet scan", { .windows = 12, .apps = 5, .fullApps = 2, .axReads = 30, .milliseconds = 41 },
            "scan: 12 windows, 5 apps, 41 ms, 30 AX reads, 2 apps read" },
        { "time-outs with the slow applications",
            { .windows = 3,
                .apps = 4,
                .fullApps = 4,
                .axReads = 20,
                .timedOut = 2,
                .milliseconds = 1200,
                .slowApps = { "org.mail", "org.notes" },
                .slowPIDs = { ProcessId { 1 }, ProcessId { 2 } } },
            "scan: 3 windows, 4 apps, 1200 ms, 20 AX reads, 4 apps read, 2 timed out (org.mail org.notes)" },
        { "time-outs without names", { .timedOut = 1 },
            "scan: 0 windows, 0 apps, 0 ms, 0 AX reads, 0 apps read, 1 timed out" },
        { "skipped and forced", { .windows = 1, .apps = 2, .backedOff = 1, .forced = true },
            "scan: 1 windows, 2 apps, 0 ms, 0 AX reads, 0 apps read, 1 skipped (not answering), full" },
        { "names without a time-out count are left out", { .slowApps = { "org.mail" } },
            "scan: 0 windows, 0 apps, 0 ms, 0 AX reads, 0 apps read" },
        // Regression: "a b" and "c" read the same as "a" and "b c".
        { "names that would blur the list are quoted",
            { .timedOut = 4, .slowApps = { "org.my app", "c", "say \"hi\"", "a\\b)", "" } },
            "scan: 0 windows, 0 apps, 0 ms, 0 AX reads, 0 apps read, 4 timed out "
            "(\"org.my app\" c \"say \\\"hi\\\"\" \"a\\\\b)\" \"\")" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.stats.line(), row.line);
    }
}

TEST(ScanStats, SlowApplicationsCompareAsUnicodeTextsInOrder)
{
    // The first spelling has one code point for the accented letter, the second a plain e followed
    // by a combining accent. The bytes differ, but as Unicode text they are equal.
    const ScanStats composed { .slowApps = { "org.caf\xC3\xA9", "org.mail" } };
    const ScanStats decomposed { .slowApps = { "org.cafe\xCC\x81", "org.mail" } };
    const ScanStats reordered { .slowApps = { "org.mail", "org.caf\xC3\xA9" } };
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, reordered);
}

TEST(ScanTotals, AddsScansAndAveragesInWholeMilliseconds)
{
    ScanTotals totals;
    // With no scans the average is 0, so the division by the count has to be avoided.
    EXPECT_EQ(totals.line(), "scans: 0, avg 0 ms, slowest 0 ms, 0 AX reads, 0 timeouts");

    totals.add({ .axReads = 10, .timedOut = 1, .milliseconds = 40 });
    totals.add({ .axReads = 5, .milliseconds = 120 });
    totals.add({ .axReads = 1, .milliseconds = 5 });
    // 10 + 5 + 1 = 16 reads and 40 + 120 + 5 = 165 ms over 3 scans, with 120 as the slowest; 165 /
    // 3 gives the 55 below.
    EXPECT_EQ(totals, (ScanTotals { 3, 16, 165, 120, 1 }));
    EXPECT_EQ(totals.line(), "scans: 3, avg 55 ms, slowest 120 ms, 16 AX reads, 1 timeouts");

    // The sum becomes 167, and 167 / 4 = 41.75 prints as 41, where rounding would give 42.
    totals.add({ .milliseconds = 2 });
    EXPECT_EQ(totals.line(), "scans: 4, avg 41 ms, slowest 120 ms, 16 AX reads, 1 timeouts") << "167 / 4 truncated";
}
