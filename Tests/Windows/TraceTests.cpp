/*
 * Writes log files in a temporary folder and checks when Trace builds a message, when its line
 * reaches the file, and what happens when the file cannot be written. A call to log reads the off
 * switch, builds the message, stamps it with the simulated clock and appends the line, or holds it
 * back while a Gathering is alive. The fixture fixes clock and time zone so whole lines can be
 * compared. Two tests without the fixture cover the stamp's format and the log's place beside the
 * state file.
 */
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"

#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

using brantle::Trace;
using platform::sim::SimDesktop;
namespace fs = std::filesystem;

namespace {

// 2026-03-01 13:05:09.042 UTC.
const base::Date lunchtime(794'063'109.042);

// Sets TZ for one scope and puts the old value back.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        // Copied before setenv, which may overwrite the text getenv points to.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
    }
    ~TimeZone()
    {
        // A variable that was not set is removed again, since an empty TZ is not the same as none.
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// The member order matters: url is made from root, and trace, which uses the desktop, url and
// errors, comes after them and is destroyed before them.
struct TraceFixture : ::testing::Test {
    SimDesktop desktop;
    // Process id and random number keep tests running side by side out of each other's folder.
    fs::path root = fs::path(::testing::TempDir())
        / ("trace-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device {}()));
    fs::path url = root / "Brantle" / "trace.log";
    TimeZone utc { "UTC0" };
    std::ostringstream errors;
    Trace trace { desktop.defaults(), desktop.clock(), url, errors };
    int built = 0;

    TraceFixture() { desktop.clock().advanceTo(lunchtime); }
    ~TraceFixture() override
    {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Hands log a builder instead of a text; built counts its calls, which shows whether a message
    // was made at all.
    auto message(std::string text)
    {
        return [this, text] {
            ++built;
            return text;
        };
    }
    // A missing file reads as an empty text, so tests on absence ask fs::exists.
    std::string contents() const
    {
        std::ifstream in(url, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void plant(std::size_t bytes) const
    {
        fs::create_directories(url.parent_path());
        std::ofstream(url, std::ios::binary) << std::string(bytes, 'x');
    }
    void setOff(platform::DefaultsValue value) { desktop.defaults().set(Trace::offKey, value); }
};

TEST_F(TraceFixture, TheFirstLineCreatesTheFolderAndAFileHoldingExactlyThatLine)
{
    trace.log(message("restore (wake) waits for unlock"));
    EXPECT_EQ(contents(), "2026-03-01 13:05:09.042 restore (wake) waits for unlock\n");
    EXPECT_EQ(built, 1);
}

TEST_F(TraceFixture, LinesAppendInCallOrderAndAnEmptyMessageStillMakesALine)
{
    trace.log(message("first"));
    trace.log(message(""));
    // 09.0425 still cuts to .042.
    desktop.advance(0.0005);
    trace.log(message("same millisecond"));
    EXPECT_EQ(contents(),
        "2026-03-01 13:05:09.042 first\n"
        "2026-03-01 13:05:09.042 \n"
        "2026-03-01 13:05:09.042 same millisecond\n");
}

TEST_F(TraceFixture, GatheredLinesAreWrittenTogetherWhenTheLastGatheringEnds)
{
    trace.log(message("before"));
    {
        const Trace::Gathering outer = trace.gather();
        trace.log(message("first"));
        desktop.advance(1.5);
        {
            // The end of the inner gathering writes nothing; the lines wait for the outer one.
            const Trace::Gathering inner = trace.gather();
            trace.log(message("second"));
        }
        // Each line keeps the time it was logged at; nothing is written yet.
        EXPECT_EQ(contents(), "2026-03-01 13:05:09.042 before\n");
        setOff(true);
        trace.log(message("while off"));
        desktop.defaults().remove(Trace::offKey);
    }
    EXPECT_EQ(contents(),
        "2026-03-01 13:05:09.042 before\n"
        "2026-03-01 13:05:09.042 first\n"
        "2026-03-01 13:05:10.542 second\n");
    // The three are before, first and second; the line logged while off was not even built.
    EXPECT_EQ(built, 3);

    // Tracing switched off before the gathered lines are written: none is.
    {
        const Trace::Gathering lines = trace.gather();
        trace.log(message("gathered, then off"));
        // Runs before the gathering is destroyed, so the switch is already off when the gathered
        // line would be written.
        setOff(true);
    }
    desktop.defaults().remove(Trace::offKey);
    const std::string written = contents();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;

    // A gathering of no line touches no file.
    fs::remove(url);
    {
        const Trace::Gathering none = trace.gather();
    }
    EXPECT_FALSE(fs::exists(url));
}

TEST_F(TraceFixture, OffTheMessageIsNeverBuiltAndTheFileNeverTouched)
{
    setOff(true);
    trace.log(message("hidden"));
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(fs::exists(url.parent_path()));
}

TEST_F(TraceFixture, TracingSwitchedOffWhileTheMessageIsBuiltWritesNothing)
{
    // The switch is on when log is called and off once the builder returns, so it has to be read
    // again before writing.
    trace.log([&] {
        setOff(true);
        return std::string("built, then switched off");
    });
    EXPECT_FALSE(fs::exists(url));
}

TEST_F(TraceFixture, ASwitchFlippedWhileRunningIsSeenAtTheNextLine)
{
    trace.log(message("on"));
    setOff(true);
    trace.log(message("off"));
    desktop.defaults().remove(Trace::offKey);
    trace.log(message("on again"));
    EXPECT_EQ(contents(), "2026-03-01 13:05:09.042 on\n2026-03-01 13:05:09.042 on again\n");
    EXPECT_EQ(built, 2);
}

TEST_F(TraceFixture, TheSwitchReadsAsABooleanOrANumber)
{
    struct Row {
        const char* name;
        platform::DefaultsValue value;
        bool written;
    };
    const Row rows[] = {
        { "false", false, true },
        { "a nonzero number", std::int64_t { 1 }, false },
        { "zero", 0.0, true },
        { "a text is not a Boolean", "YES", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this a file from the row before would hide that nothing was written.
        std::error_code ignored;
        fs::remove(url, ignored);
        setOff(row.value);
        trace.log(message("line"));
        EXPECT_EQ(fs::exists(url), row.written);
    }
}

TEST_F(TraceFixture, AFileOverOneMillionBytesIsStartedAfresh)
{
    struct Row {
        const char* name;
        std::size_t before;
        std::size_t after;
    };
    // The line is 29 bytes. The size is checked before appending, so 1,000,000 grows to 1,000,029
    // while 1,000,001 is replaced by 29.
    const std::size_t line = std::string("2026-03-01 13:05:09.042 next\n").size();
    const Row rows[] = {
        { "exactly the limit is kept", 1'000'000, 1'000'000 + line },
        { "one byte over is replaced", 1'000'001, line },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plant(row.before);
        trace.log(message("next"));
        EXPECT_EQ(fs::file_size(url), row.after);
    }
}

// Regression: with the data folder read-only or full, every line was lost and
// nothing said so anywhere.
TEST_F(TraceFixture, ALostLineIsSaidOnceOnStandardError)
{
    // A file where the folder should be: neither the folder nor the log can be made.
    fs::create_directories(root);
    std::ofstream(root / "Brantle") << "in the way";
    trace.log(message("lost"));
    trace.log(message("lost too"));
    EXPECT_EQ(built, 2);
    EXPECT_FALSE(fs::is_directory(root / "Brantle"));
    EXPECT_EQ(errors.str(),
        "brantle: cannot write the trace log " + url.string()
            + ": Not a directory; trace lines are lost until it can be written\n");

    // The next line tries again from the start.
    fs::remove(root / "Brantle");
    // Lines lost earlier are not kept for later: the file holds just this one.
    trace.log(message("found"));
    EXPECT_EQ(contents(), "2026-03-01 13:05:09.042 found\n");

    // Lost again after a line was written: said again.
    fs::remove_all(root / "Brantle");
    std::ofstream(root / "Brantle") << "in the way";
    trace.log(message("lost again"));
    const std::string said = errors.str();
    // The line written in between ends the silence, so a new failure is reported; two reports in
    // all.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2);
}

TEST_F(TraceFixture, ABundleIdHoldingANewlineStaysOnItsLine)
{
    trace.log(
        [] { return brantle::TraceText::restoreSkippedNotAnswering(base::WindowId { 7 }, "com.evil\nfake line"); });
    // A raw newline would start a second line without a stamp.
    EXPECT_EQ(contents(), "2026-03-01 13:05:09.042 restore 7 com.evil\\nfake line: app not answering, skipped\n");
}

TEST(TraceStamp, LocalTimeWithFixedDigitsInAnyZone)
{
    struct Row {
        const char* name;
        const char* zone;
        base::Date date;
        const char* stamp;
    };
    // A POSIX zone gives what to add to local time to reach UTC, so XST-5:30 lies east: 13:05
    // becomes 18:35, and XST+14 gives 23:05 the day before. Dates count seconds from 2001;
    // -978,307,200.5 is half a second before 1970 and must round down, to 59.500, not towards
    // zero.
    const Row rows[] = {
        { "UTC", "UTC0", lunchtime, "2026-03-01 13:05:09.042" },
        { "half an hour off UTC", "XST-5:30", lunchtime, "2026-03-01 18:35:09.042" },
        { "west of UTC, the day before", "XST+14", lunchtime, "2026-02-28 23:05:09.042" },
        { "milliseconds are cut, not rounded", "UTC0", base::Date(794'063'109.9996), "2026-03-01 13:05:09.999" },
        { "the reference date itself", "UTC0", base::Date(0), "2001-01-01 00:00:00.000" },
        { "before 1970", "UTC0", base::Date(-978'307'200.5), "1969-12-31 23:59:59.500" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TimeZone zone(row.zone);
        EXPECT_EQ(Trace::stamp(row.date), row.stamp);
        EXPECT_EQ(Trace::stamp(row.date).size(), Trace::stampWidth);
    }
}

TEST(TraceURL, LiesBesideTheStateFile)
{
    const auto url = Trace::standardURL();
    const auto store = brantle::RestoreStore::standard();
    ASSERT_EQ(url.has_value(), store.has_value());
    if (url) {
        EXPECT_EQ(*url, store->url().parent_path() / "trace.log");
    }
}

} // namespace
