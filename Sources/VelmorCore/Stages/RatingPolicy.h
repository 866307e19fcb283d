#pragma once
// When the stage product may ask the user to rate it: only a user who switched
// stages on enough calendar days, long enough after the first launch, and at
// most once per product version. The caller owns and stores the usage record
// and passes the time and its time zone; calendar days are Gregorian days in
// that zone.

#include "Base/Date.h"
#include "Base/Json.h"
#include "Base/Result.h"

#include <unicode/timezone.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

struct RatingPolicy {
    static constexpr int minUsedDays = 20;
    static constexpr int minDaysSinceFirstLaunch = 20;
    static constexpr double secondsPerDay = 86400;

    // "2024-03-07": year, month and day of the date in the zone. Stamps of one
    // zone sort as text in date order.
    static std::string dayStamp(base::Date date, const icu::TimeZone& zone);
};

struct RatingUsage {
    std::optional<base::Date> firstLaunch;
    int usedDays = 0; // distinct days with a stage switch
    std::optional<std::string> lastUsedDay; // day stamp of the last day counted
    std::optional<std::string> lastAskedVersion;

    void noteLaunch(base::Date now);
    // True when the switch counted a new day. A day that is not later than the
    // last one counted (the clock or the zone moved back) counts nothing.
    bool noteStageSwitch(base::Date now, const icu::TimeZone& zone);
    bool shouldAsk(base::Date now, std::string_view version) const;
    void noteAsked(std::string_view version) { lastAskedVersion = std::string(version); }

    // {"firstLaunch", "usedDays", "lastUsedDay", "lastAskedVersion"}; absent
    // values are left out, and only "usedDays" is required when reading.
    base::json::Value toJson() const;
    static base::Result<RatingUsage> fromJson(const base::json::Value& value);

    friend bool operator==(const RatingUsage&, const RatingUsage&) = default;
};

} // namespace velmor
