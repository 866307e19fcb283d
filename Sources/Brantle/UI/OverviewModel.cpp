/*
 * Joins the organizer's list with the latest scan into the piles the panel shows, and keeps the
 * pictures that arrive afterwards. The static piles() does the joining before a model exists; its
 * result is then passed to the constructor. The piles stay as they were given, while
 * setThumbnail() adds pictures and signals each one.
 */
#include "Brantle/UI/OverviewModel.h"

#include "Brantle/UI/Planner/AreaNames.h"
#include "TolvaL10n/TolvaL10n.h"

#include <utility>

namespace brantle {

std::vector<OverviewModel::Pile> OverviewModel::piles(const Organizer::Piles& listed, const ScannedWindows& scan,
    const DisplaySetup& setup, platform::Workspace& workspace)
{
    std::vector<Pile> piles;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Organizer::Pile& entry = listed[i];
        // Numbered first: the number is the area's index in the plan, which
        // the empty piles before it still take up.
        if (entry.windows.empty())
            continue;
        // With an empty pile at position 0 and a filled one at 1, the filled one comes first in
        // the result but keeps index 1.
        Pile pile { static_cast<std::int64_t>(i), entry.area, AreaNames::title(entry.area, workspace),
            AreaNames::place(entry.area, setup), {} };
        for (const base::WindowId id : entry.windows) {
            // A window missing from the scan stays in its pile, with no application and no frame,
            // and gets the untitled text below.
            Window window { id, {}, {}, std::nullopt };
            if (const auto found = scan.find(id); found != scan.end()) {
                window.app = found->second.window.bundleID();
                window.title = found->second.signature.title;
                window.frame = found->second.frame;
            }
            if (window.title.empty())
                window.title = tolva::TolvaL10n::string("Untitled window");
            pile.windows.push_back(std::move(window));
        }
        piles.push_back(std::move(pile));
    }
    return piles;
}

OverviewModel::OverviewModel(std::vector<Pile> piles, bool liveAllowed, QObject* parent)
    : QObject(parent)
    , m_piles(std::move(piles))
    , m_liveAllowed(liveAllowed)
{
}

const OverviewModel::Thumbnail* OverviewModel::thumbnail(base::WindowId id) const
{
    // The pointer leads into the map: storing other windows' pictures leaves it valid, but a new
    // picture for the same id overwrites what it points to.
    const auto found = m_thumbnails.find(id);
    return found == m_thumbnails.end() ? nullptr : &found->second;
}

void OverviewModel::setThumbnail(base::WindowId id, Thumbnail thumbnail)
{
    // Stored before the signal, so a listener that looks the picture up at once finds the new one.
    m_thumbnails[id] = std::move(thumbnail);
    Q_EMIT thumbnailsChanged();
}

} // namespace brantle
