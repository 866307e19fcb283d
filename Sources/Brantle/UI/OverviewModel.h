#pragma once
// What the overview panel shows: the piles of the organizer's list (each
// numbered by its place in that list, then the piles without windows left
// out) with their windows as the latest scan knows them, and the live
// thumbnails, which arrive one by one while the panel is open.
//
// A model is made for every presentation and owned by the panel's content,
// which is deleted when the panel closes; the thumbnail capture holds it
// weakly and drops pictures that arrive after it is gone. Main thread only.
//
// Frames are top-left coordinates relative to the primary display, in points.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QImage>
#include <QObject>

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "BrantleCore/Organize/OrganizeTypes.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Workspace;
}

namespace brantle {

class OverviewModel final : public QObject {
    Q_OBJECT

public:
    struct Window {
        base::WindowId id {};
        std::string app; // empty when the window is not in the window list
        std::string title; // "Untitled window" when it has none
        std::optional<base::Rect> frame;

        friend bool operator==(const Window&, const Window&) = default;
    };

    struct Pile {
        // The area's index in the organizer's list; what `Organizer::bring` takes.
        std::int64_t index = 0;
        OrganizeArea area;
        std::string title; // the area's title: its application's name, or the shared area's text
        std::string place; // "display, slot"; empty when the display is not attached
        std::vector<Window> windows; // the front window first

        friend bool operator==(const Pile&, const Pile&) = default;
    };

    // A picture of a window and the size it stands for.
    struct Thumbnail {
        QImage image;
        base::Size points;
    };

    // The organizer's list numbered from 0, piles without windows left out,
    // each window looked up in `scan`; places are named on `setup`, titles by
    // `workspace` (texts come from the strings tables).
    static std::vector<Pile> piles(const Organizer::Piles& listed, const ScannedWindows& scan,
        const DisplaySetup& setup, platform::Workspace& workspace);

    OverviewModel(std::vector<Pile> piles, bool liveAllowed, QObject* parent = nullptr);

    const std::vector<Pile>& piles() const { return m_piles; }
    // Screen capture was allowed when the model was made.
    bool liveAllowed() const { return m_liveAllowed; }
    const std::map<base::WindowId, Thumbnail>& thumbnails() const { return m_thumbnails; }
    const Thumbnail* thumbnail(base::WindowId id) const;

    void setThumbnail(base::WindowId id, Thumbnail thumbnail);

Q_SIGNALS:
    void thumbnailsChanged();

private:
    std::vector<Pile> m_piles;
    bool m_liveAllowed = false;
    std::map<base::WindowId, Thumbnail> m_thumbnails;
};

} // namespace brantle
