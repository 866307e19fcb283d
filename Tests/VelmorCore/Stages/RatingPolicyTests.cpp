/*
 * Checks when a user is asked for a rating. Stage switches are noted with a time and a zone,
 * turned into local day stamps and counted once per day; shouldAsk() then weighs the day count,
 * the time since the first launch and the version last asked for. The same usage record is also
 * written to JSON and read back.
 */
#include "VelmorCore/Stages/RatingPolicy.h"

#include <gtest/gtest.h>

#include <memory>

using base::Date;
using velmor::RatingPolicy;
using velmor::RatingUsage;

namespace {

// ICU hands over ownership of the new zone, so it goes straight into a unique_ptr. An unknown id
// gives a zone that acts like GMT, not null.
std::unique_ptr<icu::TimeZone> zone(const char* id)
{
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(id));
}

const auto newYork = zone("America/New_York");
const auto berlin = zone("Europe/Berlin");
// 2024-03-08 04:59 UTC: 23:59 on 7 March in New York.
const Date lateEvening(731566740);
constexpr double day = 86400;

} // namespace

TEST(RatingPolicy, DayStampsAreLocalCalendarDays)
{
    EXPECT_EQ(RatingPolicy::dayStamp(lateEvening, *newYork), "2024-03-07");
    // Two minutes on it is 00:01 in New York, so the stamp moves to the next day. In Berlin it is
    // already 05:59 on 8 March at the earlier time.
    EXPECT_EQ(RatingPolicy::dayStamp(lateEvening + 120, *newYork), "2024-03-08");
    EXPECT_EQ(RatingPolicy::dayStamp(lateEvening, *berlin), "2024-03-08");
    // Dates count seconds from the start of 2001 in UTC.
    EXPECT_EQ(RatingPolicy::dayStamp(Date(0), *zone("UTC")), "2001-01-01");
}

TEST(RatingUsage, CountsEachLocalDayOnce)
{
    RatingUsage usage;
    // The result tells whether a new day was counted. This first call, at 22:59 local time, also
    // sets the first launch, which later calls leave alone.
    EXPECT_TRUE(usage.noteStageSwitch(lateEvening - 3600, *newYork));
    EXPECT_EQ(usage.firstLaunch, lateEvening - 3600);
    EXPECT_FALSE(usage.noteStageSwitch(lateEvening, *newYork)); // same day, 23:59
    EXPECT_TRUE(usage.noteStageSwitch(lateEvening + 120, *newYork)); // 00:01 the next day
    EXPECT_EQ(usage.usedDays, 2);
    EXPECT_EQ(usage.lastUsedDay, "2024-03-08");
    EXPECT_EQ(usage.firstLaunch, lateEvening - 3600);
}

TEST(RatingUsage, ADayBeforeTheLastOneCountsNothing)
{
    RatingUsage usage;
    // 00:30 on 8 March in Berlin, then an hour later in New York: 19:30 on 7 March.
    EXPECT_TRUE(usage.noteStageSwitch(Date(731547000), *berlin));
    // An hour has passed, but the local day went back from 8 to 7 March. Keeping the stored day
    // matters: if it went back too, 8 March could be counted a second time.
    EXPECT_FALSE(usage.noteStageSwitch(Date(731550600), *newYork));
    EXPECT_EQ(usage.usedDays, 1);
    EXPECT_EQ(usage.lastUsedDay, "2024-03-08");
}

TEST(RatingUsage, AsksAfterTwentyDaysOfUseAndTwentyDaysSinceTheFirstLaunch)
{
    const Date first(1000);
    // Exactly at the limit of used days and never asked, so the rows that use it depend on the
    // time and the version.
    const RatingUsage enough { first, 20, "2024-03-07", std::nullopt };
    struct Row {
        const char* name;
        RatingUsage usage;
        Date now;
        const char* version;
        bool ask;
    };
    // Both limits have to be met, and 20 * 86400 seconds after the first launch is just enough.
    // The version asked for blocks only an equal one, so 1.9 does not stop 2.0.
    const Row rows[] = {
        { "enough days, too soon after the first launch", enough, first + 15 * day, "2.0", false },
        { "just before twenty days", enough, first + 20 * day - 0.5, "2.0", false },
        { "exactly twenty days", enough, first + 20 * day, "2.0", true },
        { "nineteen days of use", { first, 19, std::nullopt, std::nullopt }, first + 40 * day, "2.0", false },
        { "no first launch", { std::nullopt, 30, std::nullopt, std::nullopt }, first + 40 * day, "2.0", false },
        { "asked for this version", { first, 30, std::nullopt, "2.0" }, first + 40 * day, "2.0", false },
        { "asked for an older version", { first, 30, std::nullopt, "1.9" }, first + 40 * day, "2.0", true },
        { "versions compare case-sensitively", { first, 30, std::nullopt, "2.0b" }, first + 40 * day, "2.0B", true },
        { "an empty version never asks", enough, first + 40 * day, "", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.usage.shouldAsk(row.now, row.version), row.ask);
    }
    RatingUsage asked = enough;
    // Noting the question blocks version 2.0 and leaves 2.1 open, with the same usage otherwise.
    asked.noteAsked("2.0");
    EXPECT_FALSE(asked.shouldAsk(first + 40 * day, "2.0"));
    EXPECT_TRUE(asked.shouldAsk(first + 40 * day, "2.1"));
}

TEST(RatingUsage, CodedForm)
{
    const RatingUsage full { Date(12.5), 7, "2024-03-07", "2.0" };
    EXPECT_EQ(full.toJson(),
        base::json::Value::parse(
            R"({"firstLaunch": 12.5, "usedDays": 7, "lastUsedDay": "2024-03-07", "lastAskedVersion": "2.0"})"));
    EXPECT_EQ(RatingUsage::fromJson(full.toJson()).value(), full);
    // Unset fields are left out, not written as null, while the day count is written even at 0.
    EXPECT_EQ(RatingUsage().toJson(), base::json::Value::parse(R"({"usedDays": 0})"));

    // The day count is the one field that must be present; the others read as unset when missing.
    const auto minimal = RatingUsage::fromJson(base::json::Value::parse(R"({"usedDays": 3})"));
    ASSERT_TRUE(minimal.ok());
    EXPECT_EQ(minimal.value(), (RatingUsage { std::nullopt, 3, std::nullopt, std::nullopt }));

    // The first text lacks the day count, the next three have a field of the wrong type, and the
    // last is no object. A fraction is refused, not rounded.
    for (const char* bad : { R"({"firstLaunch": 1})", R"({"usedDays": "3"})", R"({"usedDays": 2.5})",
             R"({"usedDays": 1, "lastUsedDay": 5})", "[]" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(RatingUsage::fromJson(base::json::Value::parse(bad)).ok());
    }
}
