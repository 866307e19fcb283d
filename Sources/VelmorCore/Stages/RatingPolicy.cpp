#include "VelmorCore/Stages/RatingPolicy.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cstdio>

namespace velmor {

using base::Date;
namespace json = base::json;

std::string RatingPolicy::dayStamp(Date date, const icu::TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, icu::Locale::getRoot(), status);
    calendar.setTime((date.secondsSinceReference + base::unixToReferenceOffset) * 1000.0, status);
    const int32_t year = calendar.get(UCAL_YEAR, status);
    const int32_t month = calendar.get(UCAL_MONTH, status) + 1;
    const int32_t day = calendar.get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return {};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d", year, month, day);
    return stamp;
}

void RatingUsage::noteLaunch(Date now)
{
    if (!firstLaunch)
        firstLaunch = now;
}

bool RatingUsage::noteStageSwitch(Date now, const icu::TimeZone& zone)
{
    noteLaunch(now);
    std::string day = RatingPolicy::dayStamp(now, zone);
    if (lastUsedDay && !(*lastUsedDay < day))
        return false;
    lastUsedDay = std::move(day);
    ++usedDays;
    return true;
}

bool RatingUsage::shouldAsk(Date now, std::string_view version) const
{
    return !version.empty() && lastAskedVersion != version && usedDays >= RatingPolicy::minUsedDays && firstLaunch
        && now - *firstLaunch >= RatingPolicy::minDaysSinceFirstLaunch * RatingPolicy::secondsPerDay;
}

json::Value RatingUsage::toJson() const
{
    json::Value out = json::Value::object();
    if (firstLaunch)
        out["firstLaunch"] = json::encode(*firstLaunch);
    out["usedDays"] = usedDays;
    if (lastUsedDay)
        out["lastUsedDay"] = *lastUsedDay;
    if (lastAskedVersion)
        out["lastAskedVersion"] = *lastAskedVersion;
    return out;
}

base::Result<RatingUsage> RatingUsage::fromJson(const json::Value& value)
{
    return json::decode([&] {
        RatingUsage usage;
        usage.usedDays = json::asInteger<int>(json::required(value, "usedDays"));
        if (const json::Value* v = json::optional(value, "firstLaunch"))
            usage.firstLaunch = json::asDate(*v);
        if (const json::Value* v = json::optional(value, "lastUsedDay"))
            usage.lastUsedDay = json::asString(*v);
        if (const json::Value* v = json::optional(value, "lastAskedVersion"))
            usage.lastAskedVersion = json::asString(*v);
        return usage;
    });
}

} // namespace velmor
