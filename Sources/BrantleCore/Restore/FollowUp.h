#pragma once
// Follows a restore for ten minutes: which windows it already knew, and where
// the windows it could not move because they sat on another Space belong, so
// that the restore controller can place late windows and move an other-Space
// window once its Space is shown. Frames are screen points, top-left origin.

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brantle {

struct FollowUp {
    // How long after a restore late windows are placed.
    static constexpr double lateWindow = 600.0;
    // How long the controller keeps retrying a late window that found no place.
    static constexpr double lateSettle = 10.0;

    // Configuration key of the displays of the restore being followed.
    std::string config;
    std::optional<base::Date> until;
    // Windows the restore knew, and windows already tried.
    std::set<base::WindowId> seen;
    std::map<base::WindowId, base::Rect> otherSpace;

    // Starts a new period, replacing whatever was followed.
    void begin(std::string config, std::set<base::WindowId> known, std::map<base::WindowId, base::Rect> otherSpace,
        base::Date now);
    bool isOpen(base::Date now, const std::string& config) const;
    // The ids not seen yet, ascending (an id given twice comes back twice); empty
    // unless the follow-up is open for `config`.
    std::vector<base::WindowId> newcomers(
        const std::vector<base::WindowId>& ids, base::Date now, const std::string& config) const;
    void markTried(const std::vector<base::WindowId>& ids);
    // The other-Space targets of the windows now listed, taken out of the record.
    // The period does not matter; another configuration drops every target.
    std::map<base::WindowId, base::Rect> spaceShown(const std::set<base::WindowId>& listed, const std::string& config);
    // Keeps only the other-Space targets of the windows in `except`.
    void forget(const std::set<base::WindowId>& except);
    void end() { *this = FollowUp(); }

    // The configuration keys compare as Unicode texts.
    friend bool operator==(const FollowUp& a, const FollowUp& b);
};

} // namespace brantle
