#pragma once
// The overview over the organize controller on a simulated desktop: one
// 1440 x 900 display, applications whose windows are pictured in known
// colours, and the panel placed on the display's visible frame. Pictures of
// views go to the build folder's "pictures", each checked as it is saved.

// Before any Qt header: a core header names a variable `slots`, Qt's keyword.
#include "App/Organize/OrganizerFixture.h"

#include "Brantle/UI/OverviewModel.h"
#include "Brantle/UI/OverviewPanel.h"
#include "Brantle/UI/OverviewView.h"
#include "Support/ViewChecks.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

namespace overview_test {

using namespace organizer_test;

// A window's colour in its pictures, opaque.
inline constexpr std::uint32_t red = 0xFFD03030;
inline constexpr std::uint32_t green = 0xFF30B050;
inline constexpr std::uint32_t blue = 0xFF3060D0;

// Saves a picture of the widget at its current size as "<name>.png" in the
// build folder's "pictures", and checks that it is painted with every text
// whole.
inline QImage savePicture(QWidget& widget, const QString& name)
{
    widget.ensurePolished();
    QCoreApplication::sendPostedEvents();
    return view_checks::savePicture(widget, QStringLiteral(BRANTLE_UI_PICTURES), name);
}

class OverviewWorld : public OrganizerWorld {
public:
    ~OverviewWorld()
    {
        overview.reset();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A window of `pid` pictured in `colour`.
    SimWindowId coloured(ProcessId pid, const std::string& title, Rect frame, std::uint32_t colour)
    {
        const SimWindowId id = window(pid, title, frame);
        desktop.windowKnobs(id).colour = colour;
        return id;
    }

    // The panel over the organizer, on the built-in display's visible frame.
    brantle::OverviewPanel& makeOverview()
    {
        const platform::Platform services = desktop.platform();
        overview = std::make_unique<brantle::OverviewPanel>(organizer,
            brantle::OverviewPanel::Services { services.screens, services.capture, services.workspace,
                [] { return std::optional<QRect>(QRect(0, 25, 1440, 875)); } });
        return *overview;
    }

    // Opens the overview and lets the captures run.
    brantle::OverviewPanel& openOverview()
    {
        if (!overview)
            makeOverview();
        overview->show();
        desktop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        return *overview;
    }

    std::unique_ptr<brantle::OverviewPanel> overview;
};

} // namespace overview_test
